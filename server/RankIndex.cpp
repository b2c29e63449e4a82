/*
 * Keeps a board sorted in blocks of items that point into the entries map, so a rank is the
 * entries in earlier blocks plus a position within one block. A lookup goes from id to stored key,
 * then to a block through lastOf, then to a rank through the Fenwick tree in counts. Every change
 * to a block has to be carried into lastOf and counts, either in place or by Rebuild when the
 * number of blocks changes.
 */
#include "RankIndex.h"

#include <algorithm>

namespace jamgrid::server {

namespace {
// A block is split in two once it holds twice this many entries: small enough that an insert
// moves a few kilobytes, large enough that a million entries make only a few thousand blocks.
constexpr size_t BLOCK = 256;
}  // namespace

bool RankIndex::Before(const Item& a, const Item& b) {
  if (a.key != b.key) return a.key < b.key;
  if (a.tie != b.tie) return a.tie < b.tie;
  return a.entry != b.entry && a.entry->first < b.entry->first;
}

// Needs at least one block: with lastOf empty, size() - 1 would wrap around. An item past every
// bound belongs in the last block.
size_t RankIndex::BlockOf(const Item& item) const {
  const auto it = std::lower_bound(lastOf.begin(), lastOf.end(), item, Before);
  const size_t b = static_cast<size_t>(it - lastOf.begin());
  return b == lastOf.size() ? lastOf.size() - 1 : b;
}

size_t RankIndex::EntriesBefore(size_t block) const {
  size_t sum = 0;
  // Clearing the lowest set bit walks the prefix: for block 6, counts[6] covers blocks 4 and 5,
  // and counts[4] covers 0 to 3.
  for (size_t i = block; i > 0; i &= i - 1) sum += static_cast<size_t>(counts[i]);
  return sum;
}

void RankIndex::Rebuild() {
  lastOf.clear();
  counts.assign(blocks.size() + 1, 0);
  for (size_t b = 0; b < blocks.size(); ++b) {
    lastOf.push_back(blocks[b].back());
    counts[b + 1] += static_cast<int64_t>(blocks[b].size());
    // Adding the lowest set bit gives the Fenwick parent (6 + 2 = 8), so one pass fills the tree.
    const size_t parent = (b + 1) + ((b + 1) & (~(b + 1) + 1));
    if (parent < counts.size()) counts[parent] += counts[b + 1];
  }
}

void RankIndex::Insert(const Item& item) {
  if (blocks.empty()) {
    blocks.push_back({item});
    Rebuild();
    return;
  }
  const size_t b = BlockOf(item);
  std::vector<Item>& block = blocks[b];
  const auto at = std::upper_bound(block.begin(), block.end(), item, Before);
  const bool last = at == block.end();
  block.insert(at, item);
  if (block.size() > 2 * BLOCK) {
    std::vector<Item> upper(block.begin() + BLOCK, block.end());
    block.resize(BLOCK);
    // At 513 entries the lower block keeps 256 and the upper takes 257. This insert invalidates
    // the reference `block`.
    blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(upper));
    Rebuild();
    return;
  }
  if (last) lastOf[b] = item;
  for (size_t i = b + 1; i < counts.size(); i += i & (~i + 1)) ++counts[i];
}

void RankIndex::Erase(const Item& item) {
  const size_t b = BlockOf(item);
  std::vector<Item>& block = blocks[b];
  const auto at = std::lower_bound(block.begin(), block.end(), item, Before);
  if (at == block.end() || at->entry != item.entry) return;  // not indexed: nothing to move
  block.erase(at);
  if (block.empty()) {
    blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(b));
    Rebuild();
    return;
  }
  lastOf[b] = block.back();
  for (size_t i = b + 1; i < counts.size(); i += i & (~i + 1)) --counts[i];
}

void RankIndex::Put(const std::string& id, const Value& value) {
  auto [it, inserted] = entries.try_emplace(id, value);
  if (!inserted) {
    // The old place is found by the old key, so the erase must come before the value is
    // overwritten.
    Erase(Item{it->second.key, it->second.tie, &*it});
    it->second = value;
  }
  Insert(Item{value.key, value.tie, &*it});
}

void RankIndex::Clear() {
  blocks.clear();
  lastOf.clear();
  counts.clear();
  entries.clear();
}

std::optional<RankIndex::Found> RankIndex::Find(const std::string& id) const {
  const auto it = entries.find(id);
  if (it == entries.end()) return std::nullopt;
  const Item item{it->second.key, it->second.tie, &*it};
  const size_t b = BlockOf(item);
  const std::vector<Item>& block = blocks[b];
  const auto at = std::lower_bound(block.begin(), block.end(), item, Before);
  const size_t rank = EntriesBefore(b) + static_cast<size_t>(at - block.begin()) + 1;
  return Found{static_cast<int64_t>(rank), it->second};
}

std::vector<RankIndex::Row> RankIndex::Range(int64_t start, int64_t count) const {
  std::vector<Row> out;
  const int64_t size = static_cast<int64_t>(entries.size());
  if (start < 1 || count < 1 || start > size) return out;
  const int64_t wanted = std::min(count, size - start + 1);
  out.reserve(static_cast<size_t>(wanted));
  // The block holding rank `start`: descend the Fenwick tree by the entries left to skip.
  size_t block = 0;
  int64_t skip = start - 1;
  size_t step = 1;
  while (step * 2 < counts.size()) step *= 2;
  // With block sizes 300, 200 and 400 and start 506, skip is 505: step 2 passes 500 entries, step
  // 1 fails, leaving block 2 and offset 5.
  for (; step > 0; step /= 2) {
    if (block + step < counts.size() && counts[block + step] <= skip) {
      block += step;
      skip -= counts[block];
    }
  }
  size_t offset = static_cast<size_t>(skip);
  for (; block < blocks.size() && static_cast<int64_t>(out.size()) < wanted; ++block, offset = 0) {
    const std::vector<Item>& items = blocks[block];
    for (size_t i = offset; i < items.size() && static_cast<int64_t>(out.size()) < wanted; ++i) {
      out.push_back(Row{&items[i].entry->first, &items[i].entry->second});
    }
  }
  return out;
}

}  // namespace jamgrid::server
