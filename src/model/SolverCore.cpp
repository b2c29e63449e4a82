// The search itself: its start, the expansion of boards layer by layer (on the caller or spread
// over the crew) and the lookups of their neighbours. Its table is SearchTable.cpp's, the boards
// going in and out SearchBoards.cpp's.
#include "model/SolverCore.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <system_error>

#include "model/LineLayout.h"
#include "model/MoveGenerator.h"
#include "model/SearchCrew.h"
#include "model/Stage.h"

namespace jamgrid::detail {

Search::~Search() = default;

Search::Search(const StageData& data, uint64_t maxBoards, Parallel parallel)
    : layout_(Stage(data)), maxBoards_(std::max<uint64_t>(maxBoards, 1)), parallel_(parallel) {
  // Past a few threads the caller's lookups bound the gain, and the others would only wait.
  parallel_.threads = std::clamp(parallel_.threads, 1, SearchParallel::kMostThreads);
  parallel_.from = std::max<size_t>(parallel_.from, 1);
  parallel_.batch = std::max<size_t>(parallel_.batch, 1);
  Stage stage(data);
  // Keys: the movers' digits in radixes of their own places, the first mover lowest.
  uint64_t place = 1;
  for (const LineLayout::Mover& l : layout_.movers) {
    Mover m;
    static_cast<LineLayout::Mover&>(m) = l;
    m.radix = static_cast<uint64_t>(layout_.lineLen[l.block] - l.len + 1);
    m.magic = ((uint64_t{1} << kMagicShift) + m.radix - 1) / m.radix;
    m.place = place;
    for (int k = 0; k < kMaxSlide; ++k) m.steps[k] = place * static_cast<uint64_t>(k + 1);
    movers_.push_back(m);
    place *= m.radix;  // at most base^blocks, below 2^64
  }
  // Pieces of digits whose places span less than 2^29, so that a digit comes from a multiply.
  for (size_t first = 0; first < movers_.size();) {
    Piece piece{1, static_cast<int>(first), static_cast<int>(first)};
    while (static_cast<size_t>(piece.last) < movers_.size() && piece.span * movers_[piece.last].radix < (uint64_t{1} << 29))
      piece.span *= movers_[piece.last++].radix;
    pieces_.push_back(piece);
    first = static_cast<size_t>(piece.last);
  }
  liveMovers_ = AllMovers(movers_.size());
  batchNext_.resize(kBatch + 2 * kMaxSlide);
  batchMixed_.resize(kBatch);
  batchBy_.resize(kBatch + 2 * kMaxSlide);
  keyBits_ = std::max(1, static_cast<int>(std::bit_width(place - 1)));
  mix_ = KeyMixer(keyBits_);
  layerStart_ = {0, 1};
  uint64_t start = 0;
  KeyOf(stage.GetStateHash(), start);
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

void Search::Push(uint64_t board) {
  if ((count_ & (kChunkSize - 1)) == 0) chunks_.push_back(std::make_unique_for_overwrite<uint64_t[]>(kChunkSize));
  chunks_.back()[count_ & (kChunkSize - 1)] = board;
  ++count_;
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

void Search::DecodeKey(uint64_t key, int* digits) const {
  const Mover* movers = movers_.data();
  const size_t pieces = pieces_.size();
  for (size_t p = 0; p < pieces; ++p) {
    const Piece& piece = pieces_[p];
    uint64_t n = key;  // the last piece is all that is left
    if (p + 1 < pieces) {
      const uint64_t q = key / piece.span;
      n = key - q * piece.span;
      key = q;
    }
    for (int i = piece.first; i < piece.last; ++i) {
      const uint64_t d = (n * movers[i].magic) >> kMagicShift;  // n / radix, exactly below 2^29
      digits[movers[i].block] = static_cast<int>(n - d * movers[i].radix);
      n = d;
    }
  }
}

void Search::DecodeLines(uint64_t key, int* digits, LineBits& lines) const {
  DecodeKey(key, digits);
  LinesOf(digits, lines);
}

void Search::LinesOf(const int* digits, LineBits& lines) const {
  LinesAt(layout_, movers_.data(), movers_.size(), digits, lines);
}

int Search::Neighbours(uint64_t s, const int* digits, const LineBits& lines, uint64_t skip, uint64_t* __restrict out,
                       uint8_t* __restrict by) const {
  // Each block writes all the slides it could make and keeps as many as there are free cells, so
  // the number of free cells decides no branch.
  int made = 0;
  ForEachMoverSlides(movers_.data(), ~skip & liveMovers_, digits, lines, [&](int i, const Mover& m, Slides slides) {
    // A capture keeps no __restrict: say again that the writes touch nothing the movers hold.
    uint64_t* __restrict const outHere = out;
    uint8_t* __restrict const byHere = by;
    const uint64_t mover = 0x0101010101010101ull * static_cast<uint64_t>(i);
    static_assert(2 * kMaxSlide == sizeof(mover));
    std::memcpy(byHere + made, &mover, sizeof(mover));
    for (int k = 0; k < kMaxSlide; ++k) outHere[made + k] = s + m.steps[k];
    made += slides.ahead;
    std::memcpy(byHere + made, &mover, sizeof(mover));
    for (int k = 0; k < kMaxSlide; ++k) outHere[made + k] = s - m.steps[k];
    made += slides.behind;
  });
  return made;
}

template <typename E>
bool Search::DiscoverBatch(const uint64_t* next, const uint8_t* by, size_t made) {
  BoardTable<E>& table = Table<E>();
  // Lookups run a fixed distance behind the prefetches of their slots, so that a steady number of
  // cache misses is in flight. (Visiting a large table region by region was tried: the sort cost
  // more than the misses it saved.)
  constexpr size_t kAhead = 32;
  for (size_t done = 0; done < made; done += kBatch) {
    const size_t n = std::min(kBatch, made - done);
    const uint64_t* nextHere = next + done;
    const uint8_t* byHere = by + done;
    for (size_t k = 0; k < n; ++k) batchMixed_[k] = mix_(nextHere[k]);
    for (size_t k = 0; k < n; ++k) {
      if (k + kAhead < n) {
        const E* home = table.HomeSlot(batchMixed_[k + kAhead]);
        __builtin_prefetch(home);
        // Wide slots: the near slots may end on the next cache line.
        if constexpr (sizeof(E) == 8) __builtin_prefetch(home + BoardTable<E>::kNear - 1);
      }
      // Most neighbours are known already: those need only their near slots compared.
      const uint64_t bit = moverBit_[byHere[k]];
      if (table.MergeIfNear(batchMixed_[k], bit)) continue;
      if (Discover<E>(nextHere[k], batchMixed_[k], byHere[k]) && EndsSearch(nextHere[k], byHere[k])) return true;
      if (overflow_) return true;
    }
  }
  return false;
}

bool Search::EndsSearch(uint64_t board, int by) {
  if (HasJoins() && IsJoin(board)) {
    joinFound_ = true;
    joinIndex_ = count_ - 1;
    return true;
  }
  if (by == layout_.targetMover && static_cast<int>((board / movers_[static_cast<size_t>(by)].place) %
                                                    movers_[static_cast<size_t>(by)].radix) == layout_.targetGoal) {
    goalFound_ = true;
    goalIndex_ = count_ - 1;
    return true;
  }
  return false;
}

bool Search::SpreadNow(size_t left) {
  // The start board is tested for the goal and the join boards when it is expanded, the others
  // when found (no board after it can be solved when expanded: the first solved board found by
  // another block's slide would have a solved board before it); only the latter are spread.
  if (parallel_.threads < 2 || head_ == 0 || left < parallel_.from) return false;
  if (!crew_) {
    try {
      crew_ = std::make_unique<Crew>(parallel_.threads - 1);
    } catch (const std::system_error&) {
      parallel_.threads = 1;  // no threads to be had: the search runs on alone, as it would anyway
      return false;
    }
    // Several runs a thread, taken by whoever is free, so that a thread the machine holds back
    // holds up little.
    const size_t shares = 4 * static_cast<size_t>(crew_->size());
    for (size_t i = 0; i < shares; ++i) shares_.push_back(std::make_unique<Share>());
  }
  return true;
}

template <int B, typename E>
void Search::ExpandShare(Share& share, size_t from, size_t to) {
  const BoardTable<E>& table = Table<E>();
  int digits[64] = {};  // blocks that cannot slide stay at 0
  LineBits lines;
  constexpr size_t kAhead = 8;
  share.made = 0;
  for (size_t index = from; index < to; ++index) {
    const size_t room = share.made + static_cast<size_t>(layout_.maxMoves) + 2 * kMaxSlide;
    if (share.next.size() < room) {
      share.next.resize(std::max(room, 2 * share.next.size()));
      share.by.resize(share.next.size());
    }
    const uint64_t s = QueueAt(index);
    if (index + kAhead < to) __builtin_prefetch(table.HomeSlot(mix_(QueueAt(index + kAhead))));
    DecodeLines(s, digits, lines);
    const uint64_t skip = maskBits_ ? table.PayloadOf(mix_(s)) >> tagBits_ : 0;
    share.made += static_cast<size_t>(
        Neighbours(s, digits, lines, skip, share.next.data() + share.made, share.by.data() + share.made));
  }
}

template <int B, typename E>
void Search::ExpandSpread(size_t boards) {
  const size_t first = head_;
  const size_t shares = shares_.size();
  const size_t per = (boards + shares - 1) / shares;
  crew_->ForEach(shares, [&](size_t at) {
    ExpandShare<B, E>(*shares_[at], first + std::min(boards, at * per), first + std::min(boards, (at + 1) * per));
  });
  head_ += boards;
  stats_.expanded += boards;
  // In discovery order, the caller alone looks them up and enters the new ones.
  for (const auto& share : shares_) {
    if (DiscoverBatch<E>(share->next.data(), share->by.data(), share->made)) return;
  }
}

template <int B, typename E>
uint64_t Search::ExpandImpl(uint64_t maxExpansions) {
  int digits[64] = {};  // blocks that cannot slide stay at 0
  LineBits lines;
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
    const size_t left = static_cast<size_t>(std::min<uint64_t>(layerEnd - head_, maxExpansions - expanded));
    if (SpreadNow(left)) {
      // A large layer: a batch of boards for each thread.
      const size_t boards = std::min(left, parallel_.batch);
      ExpandSpread<B, E>(boards);
      expanded += boards;
    } else {
      while (head_ < layerEnd && expanded < maxExpansions && made + static_cast<size_t>(layout_.maxMoves) <= kBatch) {
        const size_t index = head_;
        const uint64_t s = QueueAt(index);
        if (index + kAhead < layerEnd) __builtin_prefetch(table.HomeSlot(mix_(QueueAt(index + kAhead))));
        // Every later board was tested when it was found.
        if (index == 0 && HasJoins() && IsJoin(s)) {
          endIndex_ = index;
          ended = Status::Joined;
          break;
        }
        DecodeLines(s, digits, lines);
        if (layout_.target >= 0 && digits[layout_.target] + layout_.len[layout_.target] == layout_.lineLen[layout_.target]) {
          endIndex_ = index;
          ended = Status::Finished;
          break;
        }
        ++head_;
        const uint64_t skip = maskBits_ ? table.PayloadOf(mix_(s)) >> tagBits_ : 0;
        made += static_cast<size_t>(Neighbours(s, digits, lines, skip, batchNext_.data() + made, batchBy_.data() + made));
        ++stats_.expanded;
        ++expanded;
      }
      DiscoverBatch<E>(batchNext_.data(), batchBy_.data(), made);
    }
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
  return ExpandImpl<0, E>(maxExpansions);
}

Search::Status Search::Expand(uint64_t maxExpansions) {
  uint64_t done = 0;
  while (status_ == Status::Running && done < maxExpansions) {
    WithSlot(entryBits_, [&](auto slot) { done += ExpandWith<decltype(slot)>(maxExpansions - done); });
  }
  return status_;
}

}  // namespace jamgrid::detail
