#include "model/SolverCore.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <numeric>
#include <system_error>
#include <thread>

#include "model/LineLayout.h"
#include "model/Stage.h"

namespace jamgrid::detail {

// Helper threads that run one job at a time together with the caller. Between jobs they sleep in
// a futex wait (after a short spin), so an idle crew costs nothing.
class Search::Crew {
 public:
  explicit Crew(int helpers) : helpers_(helpers) {
    threads_.reserve(static_cast<size_t>(helpers));
    for (int i = 0; i < helpers; ++i) threads_.emplace_back([this, i] { Serve(i + 1); });
  }
  ~Crew() {
    stop_.store(true);
    round_.fetch_add(1);
    round_.notify_all();
    // threads_ is the last member: its threads are joined before anything they use goes.
  }
  int size() const { return helpers_ + 1; }

  // Runs job(0) .. job(n - 1), each once, on the caller and the helpers, whoever is free first,
  // so that a thread the machine holds back holds up little; returns when all are done.
  void ForEach(size_t n, const std::function<void(size_t)>& job) {
    std::atomic<size_t> next{0};
    Run([&](int) {
      for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < n;) job(i);
    });
  }

  // Runs job(0) on the caller and job(1..helpers) on the helpers; returns when all are done, and
  // rethrows the first exception any of them threw.
  void Run(const std::function<void(int)>& job) {
    job_ = &job;
    error_ = nullptr;
    left_.store(static_cast<uint32_t>(helpers_));
    round_.fetch_add(1);
    round_.notify_all();
    try {
      job(0);
    } catch (...) {
      Keep(std::current_exception());
    }
    for (uint32_t n; (n = left_.load()) != 0;) left_.wait(n);
    if (error_) std::rethrow_exception(error_);
  }

 private:
  void Serve(int id) {
    uint32_t seen = 0;
    for (;;) {
      round_.wait(seen);
      seen = round_.load();
      if (stop_.load()) return;
      try {
        (*job_)(id);
      } catch (...) {
        Keep(std::current_exception());
      }
      if (left_.fetch_sub(1) == 1) left_.notify_one();
    }
  }
  void Keep(std::exception_ptr e) {
    std::lock_guard<std::mutex> lock(errorMutex_);
    if (!error_) error_ = e;
  }

  const int helpers_;
  const std::function<void(int)>* job_ = nullptr;
  std::atomic<uint32_t> round_{0};
  std::atomic<uint32_t> left_{0};
  std::atomic<bool> stop_{false};
  std::mutex errorMutex_;
  std::exception_ptr error_;
  std::vector<std::jthread> threads_;
};

// One run of a spread batch: the neighbours of its boards, in discovery order, with their movers.
struct Search::Share {
  std::vector<uint64_t> next;
  std::vector<uint8_t> by;
  size_t made = 0;

  size_t bytes() const { return next.capacity() * sizeof(uint64_t) + by.capacity(); }
};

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
  liveMovers_ = movers_.size() >= 64 ? ~uint64_t{0} : (uint64_t{1} << movers_.size()) - 1;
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

void Search::SetJoinBoards(const std::vector<uint64_t>& boards) {
  joinZero_ = false;
  joinSet_.clear();
  size_t slots = 16;
  while (slots < 4 * boards.size()) slots *= 2;
  joinSet_.assign(slots, 0);
  joinShift_ = 64 - std::countr_zero(slots);
  for (const uint64_t board : boards) {
    uint64_t b = 0;
    if (!KeyOf(board, b)) continue;  // not a board of this stage: never reached
    if (b == 0) {
      joinZero_ = true;
      continue;
    }
    size_t i = (b * 0x9E3779B97F4A7C15ull) >> joinShift_;
    while (joinSet_[i] != 0 && joinSet_[i] != b) i = (i + 1) & (slots - 1);
    joinSet_[i] = b;
  }
}

bool Search::KeyOf(uint64_t board, uint64_t& key) const {
  std::vector<int> digits(static_cast<size_t>(layout_.blocks) + 1);
  const uint64_t base = static_cast<uint64_t>(layout_.base);
  uint64_t rest = board;
  for (int i = 0; i < layout_.blocks; ++i) {
    const uint64_t q = base ? rest / base : 0;
    digits[static_cast<size_t>(i)] = static_cast<int>(rest - q * base);
    rest = q;
  }
  if (rest != 0) return false;
  key = 0;
  size_t m = 0;
  for (int i = 0; i < layout_.blocks; ++i) {
    const int d = digits[static_cast<size_t>(i)];
    if (m < movers_.size() && movers_[m].block == i) {
      if (static_cast<uint64_t>(d) >= movers_[m].radix) return false;
      key += static_cast<uint64_t>(d) * movers_[m].place;
      ++m;
    } else if (d != 0) {
      return false;  // a block that cannot slide stands at its only place
    }
  }
  return true;
}

uint64_t Search::BoardOf(uint64_t key) const {
  int digits[64] = {};
  DecodeKey(key, digits);
  uint64_t board = 0;
  for (const Mover& m : movers_) board += static_cast<uint64_t>(digits[m.block]) * m.pow;
  return board;
}

void Search::Push(uint64_t board) {
  if ((count_ & (kChunkSize - 1)) == 0) chunks_.push_back(std::make_unique_for_overwrite<uint64_t[]>(kChunkSize));
  chunks_.back()[count_ & (kChunkSize - 1)] = board;
  ++count_;
}

void Search::SetMaskBits(int bits) {
  maskBits_ = bits;
  moverBit_.fill(0);
  for (int m = 0; m < maskBits_; ++m) moverBit_[static_cast<size_t>(m)] = uint64_t{1} << (tagBits_ + m);
}

void Search::NewLayer(int tag) {
  // The layer that leaves the table: the one `window_` layers back, whose boards all carry `tag`.
  const size_t layers = layerStart_.size() - 1;  // complete ones, and the one now being found
  const bool dropping = entryBits_ != 0 && layers >= static_cast<size_t>(window_);  // 0: no table yet
  const size_t leaving = dropping ? layerStart_[layers - window_ + 1] - layerStart_[layers - window_] : 0;
  const size_t boards = table16_.count() + table32_.count() + table64_.count() - leaving;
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
  if (entryBits == entryBits_ && bits == homeBits && maskBits == maskBits_) {
    if (dropping) WithSlot(entryBits_, [&](auto slot) { DropTag<decltype(slot)>(tag); });
    return;
  }
  // A new table: the leaving layer is left out as the rest moves, in the same pass.
  const int from = entryBits_ != 0 ? entryBits_ : entryBits;  // the first table: nothing to move
  entryBits_ = entryBits;
  WithSlot(from, [&](auto f) {
    WithSlot(entryBits, [&](auto t) { Transfer<decltype(f), decltype(t)>(bits, maskBits, dropping ? tag : -1); });
  });
}

template <typename E>
void Search::DropTag(int tag) {
  const uint64_t tagMask = (uint64_t{1} << tagBits_) - 1;
  const uint64_t drop = static_cast<uint64_t>(tag);
  auto dropped = [&](uint64_t payload) { return (payload & tagMask) == drop; };
  BoardTable<E>& table = Table<E>();
  // A search that has spread its layers drops the old one by ranges, on all its threads.
  const size_t ranges = crew_ ? 4 * static_cast<size_t>(crew_->size()) : 1;
  if (!crew_ || table.slots() < 64 * ranges) {
    table.RemoveIf(dropped);
    return;
  }
  std::vector<size_t> gone(ranges);
  crew_->ForEach(ranges, [&](size_t i) {
    gone[i] = table.RemoveIfIn(i * table.slots() / ranges, (i + 1) * table.slots() / ranges, dropped);
  });
  for (size_t i = 1; i < ranges; ++i) table.CloseSeam(i * table.slots() / ranges);
  table.Dropped(std::accumulate(gone.begin(), gone.end(), size_t{0}));
}

template <typename From, typename To>
void Search::Transfer(int bits, int maskBits, int dropTag) {
  BoardTable<From>& from = Table<From>();
  BoardTable<To> to;
  // A mover whose bit no longer fits is only never skipped.
  const uint64_t keep = (uint64_t{1} << (tagBits_ + maskBits)) - 1;
  const uint64_t tagMask = (uint64_t{1} << tagBits_) - 1;
  const uint64_t drop = dropTag < 0 ? ~uint64_t{0} : static_cast<uint64_t>(dropTag);
  for (;; ++bits) {
    to.Reset(keyBits_, bits, tagBits_ + maskBits);
    bool fits = true;
    from.ForEach([&](uint64_t h, uint64_t payload) {
      if ((payload & tagMask) == drop) return;
      fits = fits && to.Insert(h, payload & keep) != BoardTable<To>::Result::Full;
    });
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
  lines = layout_.fixedLines;
  for (const Mover& m : movers_) {
    const LineBits& bits = layout_.masks[static_cast<size_t>(m.masks + digits[m.block])];
    for (size_t w = 0; w < lines.size(); ++w) lines[w] |= bits[w];
  }
}

int Search::Neighbours(uint64_t s, const int* digits, const LineBits& lines, uint64_t skip, uint64_t* __restrict out,
                       uint8_t* __restrict by) const {
  const Mover* movers = movers_.data();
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

std::vector<Move> Search::PathToEnd() const {
  std::vector<Move> path;
  if (count_ == 0) return path;
  size_t index = endIndex_;
  size_t layer = static_cast<size_t>(std::upper_bound(layerStart_.begin(), layerStart_.end(), index) - layerStart_.begin()) - 1;
  std::vector<int> child(layout_.blocks), parent(layout_.blocks);
  std::vector<uint64_t> near(static_cast<size_t>(layout_.maxMoves) + 2 * kMaxSlide);
  std::vector<uint8_t> by(near.size());
  while (layer > 0) {
    // The board this one was first reached from: the earliest discovered neighbour one layer up.
    const uint64_t board = QueueAt(index);
    DecodeKey(board, child.data());
    LineBits lines;
    LinesOf(child.data(), lines);
    const int count = Neighbours(board, child.data(), lines, 0, near.data(), by.data());
    std::sort(near.begin(), near.begin() + count);
    size_t found = layerStart_[layer];
    for (size_t i = layerStart_[layer - 1]; i < layerStart_[layer]; ++i) {
      if (std::binary_search(near.begin(), near.begin() + count, QueueAt(i))) {
        found = i;
        break;
      }
    }
    if (found == layerStart_[layer]) break;  // cannot happen: every board was reached from one
    DecodeKey(QueueAt(found), parent.data());
    for (int i = 0; i < layout_.blocks; ++i) {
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
  size_t lanes = 0;
  for (const auto& share : shares_) lanes += share->bytes();
  return chunks_.size() * kChunkSize * sizeof(uint64_t) + layerStart_.capacity() * sizeof(size_t) +
         table16_.bytes() + table32_.bytes() + table64_.bytes() + layout_.masks.capacity() * sizeof(LineBits) +
         (batchNext_.capacity() + batchMixed_.capacity()) * sizeof(uint64_t) + batchBy_.capacity() + lanes;
}

}  // namespace jamgrid::detail
