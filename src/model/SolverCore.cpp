#include "model/SolverCore.h"

#include <algorithm>
#include <cstdlib>

#include "model/Stage.h"

namespace jamgrid::detail {

Search::Search(const StageData& data) {
  Stage stage(data);
  n_ = static_cast<int>(stage.blocks.size());
  base_ = stage.HASH_BASE;
  target_ = stage.targetBlockIndex;
  blocks_.resize(n_);
  masks_.assign(static_cast<size_t>(n_) * 6, Mask{});
  uint64_t pow = 1;
  for (int i = 0; i < n_; ++i) {
    const auto& cells = stage.blocks[i].positions;
    const Int3 dir = stage.blockMovableDirection[i];
    const int axis = dir.x ? 0 : dir.y ? 1 : 2;
    BlockInfo& b = blocks_[i];
    b.len = static_cast<int>(cells.size());
    b.lineLen = stage.size[axis];
    b.pow = pow;
    pow *= static_cast<uint64_t>(base_);
    for (int t = 0; t < b.lineLen; ++t) {
      Int3 c = cells[0];
      if (axis == 0) c.x = t; else if (axis == 1) c.y = t; else c.z = t;
      b.cellBit[t] = static_cast<uint8_t>(CellSet::Bit(c));
    }
    for (int p = 0; p + b.len <= b.lineLen; ++p) {
      Mask& m = masks_[static_cast<size_t>(i) * 6 + p];
      for (int t = p; t < p + b.len; ++t) m[b.cellBit[t] >> 6] |= uint64_t{1} << (b.cellBit[t] & 63);
    }
  }
  int neighbours = 0;
  for (const BlockInfo& b : blocks_) neighbours += b.lineLen - b.len;
  batchNext_.resize(kBatch * static_cast<size_t>(neighbours));
  layerStart_ = {0, 1};
  Rebuild(0);
  Discover(stage.GetStateHash());
}

void Search::Push(uint64_t board) {
  if ((count_ & (kChunkSize - 1)) == 0) chunks_.push_back(std::make_unique<uint64_t[]>(kChunkSize));
  chunks_.back()[count_ & (kChunkSize - 1)] = board;
  ++count_;
}

void Search::Insert(uint64_t board) {
  uint32_t slot = Slot(board);
  while (table_[slot] != kEmpty) slot = (slot + 1) & tableMask_;
  table_[slot] = board;
  ++tableCount_;
}

void Search::Rebuild(size_t from) {
  const size_t boards = count_ - from;
  int bits = 10;
  while ((size_t{1} << bits) < boards * 2) ++bits;  // start at most half full
  if (table_.size() == (size_t{1} << bits)) {
    std::fill(table_.begin(), table_.end(), kEmpty);
  } else {
    table_.assign(0, kEmpty);
    table_.shrink_to_fit();  // free the old table before the new one is made
    table_.assign(size_t{1} << bits, kEmpty);
  }
  tableMask_ = static_cast<uint32_t>(table_.size() - 1);
  tableShift_ = 64 - bits;
  tableCount_ = 0;
  for (size_t i = from; i < count_; ++i) Insert(QueueAt(i));
}

bool Search::Discover(uint64_t board) {
  uint32_t slot = Slot(board);
  for (;;) {
    const uint64_t v = table_[slot];
    if (v == kEmpty) break;
    if (v == board) return false;
    slot = (slot + 1) & tableMask_;
  }
  table_[slot] = board;
  ++tableCount_;
  Push(board);
  ++stats_.seen;
  // Linear probing stays quick up to about 70% full.
  if (tableCount_ * 10 > table_.size() * 7) Rebuild(layerStart_[layerStart_.size() >= 3 ? layerStart_.size() - 3 : 0]);
  return true;
}

template <int B>
void Search::Decode(uint64_t s, int* digits) const {
  for (int i = 0; i < n_; ++i) {
    const uint64_t q = s / B;
    digits[i] = static_cast<int>(s - q * B);
    s = q;
  }
}

void Search::DecodeSlow(uint64_t s, int* digits) const {
  const uint64_t base = static_cast<uint64_t>(base_);
  for (int i = 0; i < n_; ++i) {
    const uint64_t q = base ? s / base : 0;
    digits[i] = static_cast<int>(s - q * base);
    s = q;
  }
}

template <int B>
Search::Status Search::ExpandImpl(uint64_t maxExpansions) {
  int digits[64];
  uint64_t expanded = 0;
  while (head_ < count_) {
    if (head_ == layerStart_.back()) {
      // A new layer starts: the one two back can no longer be reached, so it leaves the table.
      layerStart_.push_back(count_);
      Rebuild(layerStart_[layerStart_.size() - 3]);
    }
    // Boards are expanded in batches within one layer: first every neighbour of the batch is
    // produced and its table slot prefetched, then all are looked up in order, so the cache
    // misses of the lookups overlap. Discovery order is unchanged: the batch's boards were all
    // found before this layer began.
    const size_t batch = std::min<size_t>({kBatch, layerStart_.back() - head_, maxExpansions - expanded});
    size_t made = 0;
    Status ended = Status::Running;
    for (size_t j = 0; j < batch; ++j) {
      const size_t index = head_;
      const uint64_t s = QueueAt(index);
      if (joinTest_ && joinTest_(s)) {
        endIndex_ = index;
        ended = Status::Joined;
        break;
      }
      if constexpr (B > 0) Decode<B>(s, digits); else DecodeSlow(s, digits);
      if (target_ >= 0 && digits[target_] + blocks_[target_].len == blocks_[target_].lineLen) {
        endIndex_ = index;
        ended = Status::Finished;
        break;
      }
      ++head_;
      Mask occ{};
      for (int i = 0; i < n_; ++i) {
        const Mask& m = masks_[static_cast<size_t>(i) * 6 + digits[i]];
        occ[0] |= m[0]; occ[1] |= m[1]; occ[2] |= m[2]; occ[3] |= m[3];
      }
      auto isFree = [&occ](uint8_t bit) { return !((occ[bit >> 6] >> (bit & 63)) & 1u); };
      uint64_t* next = batchNext_.data();
      for (int i = 0; i < n_; ++i) {
        const BlockInfo& b = blocks_[i];
        const int p = digits[i];
        for (int t = p + b.len; t < b.lineLen && isFree(b.cellBit[t]); ++t) {
          const uint64_t to = s + static_cast<uint64_t>(t - p - b.len + 1) * b.pow;
          __builtin_prefetch(&table_[Slot(to)]);
          next[made++] = to;
        }
        for (int t = p - 1; t >= 0 && isFree(b.cellBit[t]); --t) {
          const uint64_t to = s - static_cast<uint64_t>(p - t) * b.pow;
          __builtin_prefetch(&table_[Slot(to)]);
          next[made++] = to;
        }
      }
      ++stats_.expanded;
      ++expanded;
    }
    for (size_t k = 0; k < made; ++k) Discover(batchNext_[k]);
    if (ended != Status::Running) return status_ = ended;
    if (expanded >= maxExpansions) return status_ = Status::Running;
  }
  return status_ = Status::Exhausted;
}

Search::Status Search::Expand(uint64_t maxExpansions) {
  if (status_ != Status::Running) return status_;
  switch (base_) {
    case 2: return ExpandImpl<2>(maxExpansions);
    case 3: return ExpandImpl<3>(maxExpansions);
    case 4: return ExpandImpl<4>(maxExpansions);
    case 5: return ExpandImpl<5>(maxExpansions);
    default: return ExpandImpl<0>(maxExpansions);
  }
}

int Search::Neighbours(uint64_t s, uint64_t* out) const {
  int digits[64];
  DecodeSlow(s, digits);
  Mask occ{};
  for (int i = 0; i < n_; ++i) {
    const Mask& m = masks_[static_cast<size_t>(i) * 6 + digits[i]];
    occ[0] |= m[0]; occ[1] |= m[1]; occ[2] |= m[2]; occ[3] |= m[3];
  }
  auto isFree = [&occ](uint8_t bit) { return !((occ[bit >> 6] >> (bit & 63)) & 1u); };
  int count = 0;
  for (int i = 0; i < n_; ++i) {
    const BlockInfo& b = blocks_[i];
    const int p = digits[i];
    for (int t = p + b.len; t < b.lineLen && isFree(b.cellBit[t]); ++t)
      out[count++] = s + static_cast<uint64_t>(t - p - b.len + 1) * b.pow;
    for (int t = p - 1; t >= 0 && isFree(b.cellBit[t]); --t) out[count++] = s - static_cast<uint64_t>(p - t) * b.pow;
  }
  return count;
}

std::vector<Move> Search::PathToEnd() const {
  std::vector<Move> path;
  if (count_ == 0) return path;
  size_t index = endIndex_;
  size_t layer = static_cast<size_t>(std::upper_bound(layerStart_.begin(), layerStart_.end(), index) - layerStart_.begin()) - 1;
  int child[64], parent[64];
  uint64_t near[64 * 4];
  while (layer > 0) {
    // The board this one was first reached from: the earliest discovered neighbour one layer up.
    const uint64_t board = QueueAt(index);
    const int count = Neighbours(board, near);
    std::sort(near, near + count);
    size_t found = layerStart_[layer];
    for (size_t i = layerStart_[layer - 1]; i < layerStart_[layer]; ++i) {
      if (std::binary_search(near, near + count, QueueAt(i))) {
        found = i;
        break;
      }
    }
    if (found == layerStart_[layer]) break;  // cannot happen: every board was reached from one
    DecodeSlow(board, child);
    DecodeSlow(QueueAt(found), parent);
    for (int i = 0; i < n_; ++i) {
      if (child[i] != parent[i]) {
        path.emplace_back(i, child[i] - parent[i]);
        break;
      }
    }
    index = found;
    --layer;
  }
  std::reverse(path.begin(), path.end());
  return path;
}

size_t Search::MemoryBytes() const {
  return chunks_.size() * kChunkSize * sizeof(uint64_t) + layerStart_.capacity() * sizeof(size_t) +
         table_.capacity() * sizeof(uint64_t) + masks_.capacity() * sizeof(Mask);
}

}  // namespace jamgrid::detail
