#include "model/SolverCore.h"

#include <algorithm>
#include <cstdlib>

#include "model/Stage.h"

namespace jamgrid::detail {

namespace {
constexpr uint32_t kNoParent = 0xFFFFFFFFu;
constexpr uint64_t kHashMul = 0x9E3779B97F4A7C15ull;
}  // namespace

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
  table_.assign(1024, 0);
  tableMask_ = 1023;
  tableShift_ = 64 - 10;
  Discover(stage.GetStateHash(), kNoParent);
}

uint32_t Search::Find(uint64_t board) const {
  uint32_t slot = static_cast<uint32_t>((board * kHashMul) >> tableShift_);
  for (;;) {
    const uint32_t v = table_[slot];
    if (v == 0 || queue_[v - 1] == board) return v;
    slot = (slot + 1) & tableMask_;
  }
}

void Search::Grow() {
  const size_t cap = table_.size() * 2;
  table_.assign(cap, 0);
  tableMask_ = static_cast<uint32_t>(cap - 1);
  --tableShift_;
  for (size_t i = 0; i < queue_.size(); ++i) {
    uint32_t slot = static_cast<uint32_t>((queue_[i] * kHashMul) >> tableShift_);
    while (table_[slot]) slot = (slot + 1) & tableMask_;
    table_[slot] = static_cast<uint32_t>(i + 1);
  }
}

bool Search::Discover(uint64_t board, uint32_t parent) {
  uint32_t slot = static_cast<uint32_t>((board * kHashMul) >> tableShift_);
  for (;;) {
    const uint32_t v = table_[slot];
    if (v == 0) break;
    if (queue_[v - 1] == board) return false;
    slot = (slot + 1) & tableMask_;
  }
  queue_.push_back(board);
  parent_.push_back(parent);
  table_[slot] = static_cast<uint32_t>(queue_.size());
  ++stats_.seen;
  // Linear probing stays quick up to about 70% full.
  if (queue_.size() * 10 > table_.size() * 7) Grow();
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
  while (head_ < queue_.size()) {
    const size_t index = head_++;
    const uint64_t s = queue_[index];
    if (joinTest_ && joinTest_(s)) {
      endIndex_ = index;
      return status_ = Status::Joined;
    }
    if constexpr (B > 0) Decode<B>(s, digits); else DecodeSlow(s, digits);
    if (target_ >= 0 && digits[target_] + blocks_[target_].len == blocks_[target_].lineLen) {
      endIndex_ = index;
      return status_ = Status::Finished;
    }
    Mask occ{};
    for (int i = 0; i < n_; ++i) {
      const Mask& m = masks_[static_cast<size_t>(i) * 6 + digits[i]];
      occ[0] |= m[0]; occ[1] |= m[1]; occ[2] |= m[2]; occ[3] |= m[3];
    }
    auto isFree = [&occ](uint8_t bit) { return !((occ[bit >> 6] >> (bit & 63)) & 1u); };
    const uint32_t parent = static_cast<uint32_t>(index);
    for (int i = 0; i < n_; ++i) {
      const BlockInfo& b = blocks_[i];
      const int p = digits[i];
      for (int t = p + b.len; t < b.lineLen && isFree(b.cellBit[t]); ++t)
        Discover(s + static_cast<uint64_t>(t - p - b.len + 1) * b.pow, parent);
      for (int t = p - 1; t >= 0 && isFree(b.cellBit[t]); --t)
        Discover(s - static_cast<uint64_t>(p - t) * b.pow, parent);
    }
    ++stats_.expanded;
    if (++expanded >= maxExpansions) return status_ = Status::Running;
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

std::vector<Move> Search::PathTo(uint64_t board) const {
  std::vector<Move> path;
  uint32_t v = Find(board);
  if (v == 0) return path;
  int child[64], parent[64];
  for (uint32_t index = v - 1; parent_[index] != kNoParent; index = parent_[index]) {
    DecodeSlow(queue_[index], child);
    DecodeSlow(queue_[parent_[index]], parent);
    for (int i = 0; i < n_; ++i) {
      if (child[i] != parent[i]) {
        path.emplace_back(i, child[i] - parent[i]);
        break;
      }
    }
  }
  std::reverse(path.begin(), path.end());
  return path;
}

size_t Search::MemoryBytes() const {
  return queue_.capacity() * sizeof(uint64_t) + parent_.capacity() * sizeof(uint32_t) +
         table_.capacity() * sizeof(uint32_t) + masks_.capacity() * sizeof(Mask);
}

}  // namespace jamgrid::detail
