#include "model/SolverCore.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "model/Stage.h"

namespace jamgrid::detail {

namespace {

// A slot must keep the remainder of a key and at least five bits of distance from home.
constexpr int kMinMetaBits = 5;

int AxisOf(Int3 dir) { return dir.x ? 0 : dir.y ? 1 : 2; }

}  // namespace

Search::Search(const StageData& data) {
  Stage stage(data);
  n_ = static_cast<int>(stage.blocks.size());
  base_ = stage.HASH_BASE;
  target_ = stage.targetBlockIndex;
  len_.resize(n_);
  lineLen_.resize(n_);

  // The lines that blocks slide on, numbered in order of first use: axis and the other two
  // coordinates name a line.
  auto lineKey = [](int axis, Int3 c) { return axis * 36 + (axis == 0 ? c.y + 6 * c.z : axis == 1 ? c.x + 6 * c.z : c.x + 6 * c.y); };
  std::vector<int> lineOf(3 * 36, -1);
  std::vector<int> lineLengths;
  for (int i = 0; i < n_; ++i) {
    const int axis = AxisOf(stage.blockMovableDirection[i]);
    len_[i] = static_cast<int>(stage.blocks[i].positions.size());
    lineLen_[i] = stage.size[axis];
    if (lineLen_[i] == len_[i]) continue;
    int& line = lineOf[lineKey(axis, stage.blocks[i].positions[0])];
    if (line < 0) {
      line = static_cast<int>(lineLengths.size());
      lineLengths.push_back(lineLen_[i]);
    }
  }
  auto setBit = [](LineBits& bits, int bit) { bits[bit >> 6] |= uint64_t{1} << (bit & 63); };
  // A cell is marked in every sliding line through it.
  auto markCell = [&](LineBits& bits, Int3 c) {
    for (int axis = 0; axis < 3; ++axis) {
      const int line = lineOf[lineKey(axis, c)];
      if (line >= 0) setBit(bits, 8 * line + c[axis]);
    }
  };
  for (size_t line = 0; line < lineLengths.size(); ++line) {
    for (int t = lineLengths[line]; t < 8; ++t) setBit(fixedLines_, static_cast<int>(8 * line) + t);
  }

  uint64_t pow = 1, largest = 0;
  for (int i = 0; i < n_; ++i) {
    const auto& cells = stage.blocks[i].positions;
    const int axis = AxisOf(stage.blockMovableDirection[i]);
    if (lineLen_[i] == len_[i]) {
      for (const Int3& c : cells) markCell(fixedLines_, c);
    } else {
      Mover m;
      m.block = i;
      m.len = len_[i];
      const int line = lineOf[lineKey(axis, cells[0])];
      m.word = (8 * line) >> 6;
      m.shift = (8 * line) & 63;
      m.masks = static_cast<int>(masks_.size());
      m.pow = pow;
      for (int p = 0; p + len_[i] <= lineLen_[i]; ++p) {
        LineBits bits{};
        for (int t = p; t < p + len_[i]; ++t) {
          Int3 c = cells[0];
          if (axis == 0) c.x = t; else if (axis == 1) c.y = t; else c.z = t;
          markCell(bits, c);
        }
        masks_.push_back(bits);
      }
      movers_.push_back(m);
      maxMoves_ += lineLen_[i] - len_[i];
    }
    largest += static_cast<uint64_t>(lineLen_[i] - len_[i]) * pow;  // below base^blocks < 2^64
    pow *= static_cast<uint64_t>(base_);
  }
  batchNext_.resize(kBatch + 2 * kMaxSlide);
  batchMixed_.resize(kBatch);
  // No board exceeds the largest, every block at its far end, so keys need no more bits than that;
  // at least 32, so that a table never has as many homes as there are keys.
  keyBits_ = std::max(32, static_cast<int>(std::bit_width(largest)));
  mix_ = KeyMixer(keyBits_);
  layerStart_ = {0, 1};
  const uint64_t start = stage.GetStateHash();
  Rebuild(0);
  switch (entryBits_) {
    case 16: Discover<uint16_t>(start, mix_(start)); break;
    case 32: Discover<uint32_t>(start, mix_(start)); break;
    default: Discover<uint64_t>(start, mix_(start)); break;
  }
}

void Search::Push(uint64_t board) {
  if ((count_ & (kChunkSize - 1)) == 0) chunks_.push_back(std::make_unique<uint64_t[]>(kChunkSize));
  chunks_.back()[count_ & (kChunkSize - 1)] = board;
  ++count_;
}

void Search::Rebuild(size_t from) {
  const size_t boards = count_ - from;
  int bits = 10;
  while ((size_t{1} << bits) < boards * 2) ++bits;  // start at most half full
  const int remBits = keyBits_ - bits;
  const int entryBits = remBits + kMinMetaBits <= 16 ? 16 : remBits + kMinMetaBits <= 32 ? 32 : 64;
  if (entryBits != entryBits_) {
    // Only one table lives at a time.
    table16_.Release();
    table32_.Release();
    table64_.Release();
    entryBits_ = entryBits;
  }
  switch (entryBits_) {
    case 16: RebuildWith<uint16_t>(from, bits); break;
    case 32: RebuildWith<uint32_t>(from, bits); break;
    default: RebuildWith<uint64_t>(from, bits); break;
  }
}

template <typename E>
void Search::RebuildWith(size_t from, int bits) {
  BoardTable<E>& table = Table<E>();
  constexpr size_t kAhead = 16;  // inserts in flight, as in DiscoverBatch
  for (;; ++bits) {
    table.Reset(keyBits_, bits);
    size_t i = from;
    for (; i < count_; ++i) {
      if (i + kAhead < count_) __builtin_prefetch(table.HomeSlot(mix_(QueueAt(i + kAhead))));
      if (table.Insert(mix_(QueueAt(i))) == BoardTable<E>::Result::Full) break;
    }
    if (i == count_) return;
  }
}

template <typename E>
void Search::Grow() {
  BoardTable<E>& table = Table<E>();
  BoardTable<E> bigger;
  for (int bits = table.homeBits() + 1;; ++bits) {
    bigger.Reset(keyBits_, bits);
    bool fits = true;
    table.ForEach([&](uint64_t h) { fits = fits && bigger.Insert(h) != BoardTable<E>::Result::Full; });
    if (fits) break;
  }
  table.Release();
  table.Swap(bigger);
}

template <typename E>
bool Search::Discover(uint64_t board, uint64_t h) {
  BoardTable<E>& table = Table<E>();
  for (;;) {
    const auto r = table.Insert(h);
    if (r == BoardTable<E>::Result::Present) return false;
    if (r == BoardTable<E>::Result::Added) break;
    Grow<E>();
  }
  Push(board);
  ++stats_.seen;
  // Robin Hood order keeps lookups short even when nearly full, and a full table costs memory.
  if (table.count() * 20 > table.homes() * 19) Grow<E>();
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

int Search::Neighbours(uint64_t s, const int* digits, uint64_t* out) const {
  LineBits lines = fixedLines_;
  for (const Mover& m : movers_) {
    const LineBits& bits = masks_[static_cast<size_t>(m.masks + digits[m.block])];
    for (size_t w = 0; w < lines.size(); ++w) lines[w] |= bits[w];
  }
  // Each block writes all the slides it could make and keeps as many as there are free cells, so
  // the number of free cells decides no branch.
  int made = 0;
  for (const Mover& m : movers_) {
    const int p = digits[m.block];
    const unsigned line = static_cast<unsigned>(lines[m.word] >> m.shift) & 0xFFu;
    const int ahead = std::countr_zero(line >> (p + m.len));
    const int behind = p - std::bit_width(line & ((1u << p) - 1));
    uint64_t to = s;
    for (int k = 0; k < kMaxSlide; ++k) out[made + k] = to += m.pow;
    made += ahead;
    to = s;
    for (int k = 0; k < kMaxSlide; ++k) out[made + k] = to -= m.pow;
    made += behind;
  }
  return made;
}

template <typename E>
void Search::DiscoverBatch(size_t made) {
  BoardTable<E>& table = Table<E>();
  // Lookups run a fixed distance behind the prefetches of their slots, so that a steady number of
  // cache misses is in flight. (Visiting a large table region by region was tried: the sort cost
  // more than the misses it saved.)
  constexpr size_t kAhead = 16;
  for (size_t k = 0; k < made; ++k) batchMixed_[k] = mix_(batchNext_[k]);
  for (size_t k = 0; k < made; ++k) {
    if (k + kAhead < made) __builtin_prefetch(table.HomeSlot(batchMixed_[k + kAhead]));
    Discover<E>(batchNext_[k], batchMixed_[k]);
  }
}

template <int B, typename E>
uint64_t Search::ExpandImpl(uint64_t maxExpansions) {
  int digits[64];
  uint64_t expanded = 0;
  while (head_ < count_) {
    if (head_ == layerStart_.back()) {
      // A new layer starts: the one two back can no longer be reached, so it leaves the table.
      layerStart_.push_back(count_);
      Rebuild(layerStart_[layerStart_.size() - 3]);
      if (entryBits_ != BoardTable<E>::kEntryBits) return expanded;
    }
    // Boards are expanded in batches within one layer: first every neighbour of the batch is
    // produced, then all are looked up in order, so the cache misses of the lookups overlap.
    // Discovery order is unchanged: the batch's boards were all found before this layer began.
    const size_t layerEnd = layerStart_.back();
    size_t made = 0;
    Status ended = Status::Running;
    while (head_ < layerEnd && expanded < maxExpansions && made + static_cast<size_t>(maxMoves_) <= kBatch) {
      const size_t index = head_;
      const uint64_t s = QueueAt(index);
      if (joinTest_ && joinTest_(s)) {
        endIndex_ = index;
        ended = Status::Joined;
        break;
      }
      if constexpr (B > 0) Decode<B>(s, digits); else DecodeSlow(s, digits);
      if (target_ >= 0 && digits[target_] + len_[target_] == lineLen_[target_]) {
        endIndex_ = index;
        ended = Status::Finished;
        break;
      }
      ++head_;
      made += static_cast<size_t>(Neighbours(s, digits, batchNext_.data() + made));
      ++stats_.expanded;
      ++expanded;
    }
    DiscoverBatch<E>(made);
    if (ended != Status::Running) {
      status_ = ended;
      return expanded;
    }
    if (expanded >= maxExpansions) return expanded;
  }
  status_ = Status::Exhausted;
  return expanded;
}

template <typename E>
uint64_t Search::ExpandWith(uint64_t maxExpansions) {
  switch (base_) {
    case 2: return ExpandImpl<2, E>(maxExpansions);
    case 3: return ExpandImpl<3, E>(maxExpansions);
    case 4: return ExpandImpl<4, E>(maxExpansions);
    case 5: return ExpandImpl<5, E>(maxExpansions);
    default: return ExpandImpl<0, E>(maxExpansions);
  }
}

Search::Status Search::Expand(uint64_t maxExpansions) {
  uint64_t done = 0;
  while (status_ == Status::Running && done < maxExpansions) {
    switch (entryBits_) {
      case 16: done += ExpandWith<uint16_t>(maxExpansions - done); break;
      case 32: done += ExpandWith<uint32_t>(maxExpansions - done); break;
      default: done += ExpandWith<uint64_t>(maxExpansions - done); break;
    }
  }
  return status_;
}

std::vector<Move> Search::PathToEnd() const {
  std::vector<Move> path;
  if (count_ == 0) return path;
  size_t index = endIndex_;
  size_t layer = static_cast<size_t>(std::upper_bound(layerStart_.begin(), layerStart_.end(), index) - layerStart_.begin()) - 1;
  std::vector<int> child(n_), parent(n_);
  std::vector<uint64_t> near(static_cast<size_t>(maxMoves_) + 2 * kMaxSlide);
  while (layer > 0) {
    // The board this one was first reached from: the earliest discovered neighbour one layer up.
    const uint64_t board = QueueAt(index);
    DecodeSlow(board, child.data());
    const int count = Neighbours(board, child.data(), near.data());
    std::sort(near.begin(), near.begin() + count);
    size_t found = layerStart_[layer];
    for (size_t i = layerStart_[layer - 1]; i < layerStart_[layer]; ++i) {
      if (std::binary_search(near.begin(), near.begin() + count, QueueAt(i))) {
        found = i;
        break;
      }
    }
    if (found == layerStart_[layer]) break;  // cannot happen: every board was reached from one
    DecodeSlow(QueueAt(found), parent.data());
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
         table16_.bytes() + table32_.bytes() + table64_.bytes() + masks_.capacity() * sizeof(LineBits) +
         (batchNext_.capacity() + batchMixed_.capacity()) * sizeof(uint64_t);
}

}  // namespace jamgrid::detail
