#include "model/SolverCore.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "model/Stage.h"

namespace jamgrid::detail {

namespace {

int AxisOf(Int3 dir) { return dir.x ? 0 : dir.y ? 1 : 2; }

}  // namespace

Search::Search(const StageData& data, uint64_t maxBoards) : maxBoards_(std::max<uint64_t>(maxBoards, 1)) {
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
      for (int k = 0; k < kMaxSlide; ++k) m.steps[k] = pow * static_cast<uint64_t>(k + 1);
      for (int p = 0; p + len_[i] <= lineLen_[i]; ++p) {
        LineBits bits{};
        for (int t = p; t < p + len_[i]; ++t) {
          Int3 c = cells[0];
          if (axis == 0) c.x = t; else if (axis == 1) c.y = t; else c.z = t;
          markCell(bits, c);
        }
        masks_.push_back(bits);
      }
      if (i == target_) {
        targetMover_ = static_cast<int>(movers_.size());
        targetPow_ = pow;
        targetGoal_ = lineLen_[i] - len_[i];
      }
      movers_.push_back(m);
      maxMoves_ += lineLen_[i] - len_[i];
    }
    largest += static_cast<uint64_t>(lineLen_[i] - len_[i]) * pow;  // below base^blocks < 2^64
    pow *= static_cast<uint64_t>(base_);
  }
  liveMovers_ = movers_.size() >= 64 ? ~uint64_t{0} : (uint64_t{1} << movers_.size()) - 1;
  batchNext_.resize(kBatch + 2 * kMaxSlide);
  batchMixed_.resize(kBatch);
  batchBy_.resize(kBatch + 2 * kMaxSlide);
  // No board exceeds the largest, every block at its far end, so keys need no more bits than that.
  keyBits_ = std::max(1, static_cast<int>(std::bit_width(largest)));
  mix_ = KeyMixer(keyBits_);
  layerStart_ = {0, 1};
  const uint64_t start = stage.GetStateHash();
  // With a bit for every mover, a board never looks up a board of the layer before its own: that
  // board's slides of the block were all looked up by an earlier board, which set the bit. Then
  // the table needs only the layer being expanded and the next; without, the one before too.
  const int movers = static_cast<int>(movers_.size());
  if (BoardTable<uint64_t>::PayloadRoom(keyBits_, std::min(kMinHomeBits, keyBits_)) >= 1 + movers) {
    window_ = 2;
    tagBits_ = 1;
  } else {
    window_ = 3;
    tagBits_ = 2;
  }
  tag_ = 0;
  NewLayer(tag_);
  WithSlot(entryBits_, [&](auto slot) { Discover<decltype(slot)>(start, mix_(start), -1); });
  tag_ = 1;  // the start board's neighbours
}

void Search::SetJoinBoards(const std::vector<uint64_t>& boards) {
  joinZero_ = false;
  joinSet_.clear();
  size_t slots = 16;
  while (slots < 4 * boards.size()) slots *= 2;
  joinSet_.assign(slots, 0);
  joinShift_ = 64 - std::countr_zero(slots);
  for (uint64_t b : boards) {
    if (b == 0) {
      joinZero_ = true;
      continue;
    }
    size_t i = (b * 0x9E3779B97F4A7C15ull) >> joinShift_;
    while (joinSet_[i] != 0 && joinSet_[i] != b) i = (i + 1) & (slots - 1);
    joinSet_[i] = b;
  }
}

void Search::Push(uint64_t board) {
  if ((count_ & (kChunkSize - 1)) == 0) chunks_.push_back(std::make_unique<uint64_t[]>(kChunkSize));
  chunks_.back()[count_ & (kChunkSize - 1)] = board;
  ++count_;
}

void Search::SetMaskBits(int bits) {
  maskBits_ = bits;
  moverBit_.fill(0);
  for (int m = 0; m < maskBits_; ++m) moverBit_[static_cast<size_t>(m)] = uint64_t{1} << (tagBits_ + m);
}

void Search::NewLayer(int tag) {
  if (entryBits_ != 0) WithSlot(entryBits_, [&](auto slot) { DropTag<decltype(slot)>(tag); });  // 0: no table yet
  const size_t boards = table16_.count() + table32_.count() + table64_.count();
  int bits = std::min(kMinHomeBits, keyBits_);
  while (bits < keyBits_ && (size_t{1} << bits) < boards * 2) ++bits;  // start at most half full
  // The smallest slot that keeps every mover's bit; failing that (never with a window of two
  // layers), the widest, with the bits of as many movers as fit.
  const int movers = static_cast<int>(movers_.size());
  const int want = tagBits_ + movers;
  int entryBits = 64;
  int maskBits = std::min(movers, BoardTable<uint64_t>::PayloadRoom(keyBits_, bits) - tagBits_);
  if (BoardTable<uint16_t>::PayloadRoom(keyBits_, bits) >= want) {
    entryBits = 16;
    maskBits = movers;
  } else if (BoardTable<uint32_t>::PayloadRoom(keyBits_, bits) >= want) {
    entryBits = 32;
    maskBits = movers;
  }
  int homeBits = -1;
  if (entryBits_ != 0) WithSlot(entryBits_, [&](auto slot) { homeBits = Table<decltype(slot)>().homeBits(); });
  if (entryBits == entryBits_ && bits == homeBits && maskBits == maskBits_) return;
  const int from = entryBits_ != 0 ? entryBits_ : entryBits;  // the first table: nothing to move
  entryBits_ = entryBits;
  WithSlot(from, [&](auto f) { WithSlot(entryBits, [&](auto t) { Transfer<decltype(f), decltype(t)>(bits, maskBits); }); });
}

template <typename E>
void Search::DropTag(int tag) {
  const uint64_t tagMask = (uint64_t{1} << tagBits_) - 1;
  const uint64_t drop = static_cast<uint64_t>(tag);
  Table<E>().RemoveIf([&](uint64_t payload) { return (payload & tagMask) == drop; });
}

template <typename From, typename To>
void Search::Transfer(int bits, int maskBits) {
  BoardTable<From>& from = Table<From>();
  BoardTable<To> to;
  // A mover whose bit no longer fits is only never skipped.
  const uint64_t keep = (uint64_t{1} << (tagBits_ + maskBits)) - 1;
  for (;; ++bits) {
    to.Reset(keyBits_, bits, tagBits_ + maskBits);
    bool fits = true;
    from.ForEach([&](uint64_t h, uint64_t payload) { fits = fits && to.Insert(h, payload & keep) != BoardTable<To>::Result::Full; });
    if (fits) break;
  }
  from.Release();
  Table<To>().Swap(to);
  SetMaskBits(maskBits);
}

template <typename E>
void Search::Grow() {
  BoardTable<E>& table = Table<E>();
  BoardTable<E> bigger;
  for (int bits = table.homeBits() + 1;; ++bits) {
    bigger.Reset(keyBits_, bits, table.payloadBits());
    bool fits = true;
    table.ForEach([&](uint64_t h, uint64_t payload) { fits = fits && bigger.Insert(h, payload) != BoardTable<E>::Result::Full; });
    if (fits) break;
  }
  table.Release();
  table.Swap(bigger);
}

template <typename E>
bool Search::Discover(uint64_t board, uint64_t h, int by) {
  BoardTable<E>& table = Table<E>();
  // A board reached by a slide of a mover needs none of that mover's slides.
  const uint64_t bit = by < 0 ? 0 : moverBit_[static_cast<size_t>(by)];
  if (count_ >= maxBoards_) {
    // Only a new board costs room; one already kept still merges its bit.
    if (table.Contains(h)) {
      table.Insert(h, 0, bit);
      return false;
    }
    overflow_ = true;
    return false;
  }
  for (;;) {
    const auto r = table.Insert(h, static_cast<uint64_t>(tag_) | bit, bit);
    if (r == BoardTable<E>::Result::Present) return false;
    if (r == BoardTable<E>::Result::Added) break;
    Grow<E>();
  }
  Push(board);
  ++stats_.seen;
  // Robin Hood order keeps lookups short even when nearly full, and a full table costs memory.
  // A table with a home for every key is never crowded: each key sits at its own home.
  if (table.homeBits() < keyBits_ && table.count() * 20 > table.homes() * 19) Grow<E>();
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

int Search::Neighbours(uint64_t s, const int* digits, uint64_t skip, uint64_t* __restrict out,
                       uint8_t* __restrict by) const {
  const Mover* movers = movers_.data();
  const size_t count = movers_.size();
  LineBits lines = fixedLines_;
  for (size_t i = 0; i < count; ++i) {
    const LineBits& bits = masks_[static_cast<size_t>(movers[i].masks + digits[movers[i].block])];
    for (size_t w = 0; w < lines.size(); ++w) lines[w] |= bits[w];
  }
  // Each block writes all the slides it could make and keeps as many as there are free cells, so
  // the number of free cells decides no branch.
  int made = 0;
  for (uint64_t live = ~skip & liveMovers_; live; live &= live - 1) {
    const int i = std::countr_zero(live);
    const Mover& m = movers[i];
    const int p = digits[m.block];
    const unsigned line = static_cast<unsigned>(lines[static_cast<size_t>(m.word)] >> m.shift) & 0xFFu;
    const int ahead = std::countr_zero(line >> (p + m.len));
    const int behind = p - std::bit_width(line & ((1u << p) - 1));
    const uint64_t mover = 0x0101010101010101ull * static_cast<uint64_t>(i);
    static_assert(2 * kMaxSlide == sizeof(mover));
    std::memcpy(by + made, &mover, sizeof(mover));
    for (int k = 0; k < kMaxSlide; ++k) out[made + k] = s + m.steps[k];
    made += ahead;
    std::memcpy(by + made, &mover, sizeof(mover));
    for (int k = 0; k < kMaxSlide; ++k) out[made + k] = s - m.steps[k];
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
    if (k + kAhead < made) {
      const E* home = table.HomeSlot(batchMixed_[k + kAhead]);
      __builtin_prefetch(home);
      // Wide slots: a key sits a few slots past its home, often on the next cache line.
      if constexpr (sizeof(E) == 8) __builtin_prefetch(home + 8);
    }
    // Most neighbours are known already: those need only their near slots compared.
    const uint64_t bit = moverBit_[batchBy_[k]];
    if (table.MergeIfNear(batchMixed_[k], bit)) continue;
    if (Discover<E>(batchNext_[k], batchMixed_[k], batchBy_[k])) {
      if (HasJoins() && IsJoin(batchNext_[k])) {
        joinFound_ = true;
        joinIndex_ = count_ - 1;
        return;
      }
      if (batchBy_[k] == targetMover_ &&
          static_cast<int>((batchNext_[k] / targetPow_) % static_cast<uint64_t>(base_)) == targetGoal_) {
        goalFound_ = true;
        goalIndex_ = count_ - 1;
        return;
      }
    }
    if (overflow_) return;
  }
}

template <int B, typename E>
uint64_t Search::ExpandImpl(uint64_t maxExpansions) {
  int digits[64];
  uint64_t expanded = 0;
  const BoardTable<E>& table = Table<E>();
  constexpr size_t kAhead = 8;  // boards whose own slots are fetched ahead of their expansion
  while (head_ < count_) {
    if (head_ == layerStart_.back()) {
      // A new layer starts: the one that can no longer be reached leaves the table.
      layerStart_.push_back(count_);
      tag_ = static_cast<int>((layerStart_.size() - 1) % static_cast<size_t>(window_));
      NewLayer(tag_);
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
      if (index + kAhead < layerEnd) __builtin_prefetch(table.HomeSlot(mix_(QueueAt(index + kAhead))));
      // Every later board was tested when it was found.
      if (index == 0 && HasJoins() && IsJoin(s)) {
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
      const uint64_t skip = maskBits_ ? table.PayloadOf(mix_(s)) >> tagBits_ : 0;
      made += static_cast<size_t>(Neighbours(s, digits, skip, batchNext_.data() + made, batchBy_.data() + made));
      ++stats_.expanded;
      ++expanded;
    }
    DiscoverBatch<E>(made);
    if (joinFound_ && ended == Status::Running) {
      endIndex_ = joinIndex_;
      ended = Status::Joined;
    } else if (goalFound_ && ended == Status::Running) {
      endIndex_ = goalIndex_;
      ended = Status::Finished;
    } else if (overflow_ && ended == Status::Running) {
      ended = Status::TooLarge;
    }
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
    WithSlot(entryBits_, [&](auto slot) { done += ExpandWith<decltype(slot)>(maxExpansions - done); });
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
  std::vector<uint8_t> by(near.size());
  while (layer > 0) {
    // The board this one was first reached from: the earliest discovered neighbour one layer up.
    const uint64_t board = QueueAt(index);
    DecodeSlow(board, child.data());
    const int count = Neighbours(board, child.data(), 0, near.data(), by.data());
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
         (batchNext_.capacity() + batchMixed_.capacity()) * sizeof(uint64_t) + batchBy_.capacity();
}

}  // namespace jamgrid::detail
