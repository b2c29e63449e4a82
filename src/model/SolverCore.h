#pragma once
// The breadth-first search behind both solver entry points. Inside, a board is a key: the digits
// of the blocks that slide, each in a radix of its own places (5 for a block of 2 on a line of 6),
// which takes far fewer bits than the board-state number with a digit of the box's base for every
// block; with fewer bits, table slots keep every block's skip bit (below) and a window of two
// layers. A key is decoded into digits and the occupancy of the lines its blocks slide on, so an
// expansion allocates nothing and takes no branch per free cell. Boards go in and out as numbers.
// No parent links are kept: the board a board was first reached from is always the earliest
// discovered of its neighbours one layer closer to the start, so paths are rebuilt from layers.
// The boards one block's slides reach from a board, with that board, are all one move apart: once
// the first of them has been expanded, all of them have been seen. Each board carries a bit per
// block that says so, and its expansion skips those blocks, which saves most lookups.
// Discovery order, and so the first shortest solution found, is exactly that of a plain search with
// a FIFO queue, a "from" map and moves in the fixed move order.
// A large layer may be spread over threads, batch by batch, with the same discovery order: the
// threads expand contiguous runs of the batch, each board with the blocks to skip as they stand
// then, and the caller alone looks their neighbours up in order. The lookups are the larger part
// of the work, so spreading gains less than the threads, but it costs little beside them: each
// board is expanded once either way, and the skip bits read before the batch's merges only cost
// a few more lookups (the bits a board of the layer before gave are there when the layer starts).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "model/BoardTable.h"
#include "model/LineLayout.h"
#include "model/StageData.h"
#include "model/StageSolver.h"

namespace jamgrid::detail {

// How a large search spreads over threads. The default runs on the caller alone; helper threads
// start with the first batch that is spread and stay until the search is gone.
struct SearchParallel {
  // More threads than this are not started: with the caller's lookups the larger part of a
  // batch's work, they would only wait (measured: 4 threads took 1.2 to 1.4 times one thread's
  // CPU for 0.8 to 1 times its time; 8 took 1.5 times for no more).
  static constexpr int kMostThreads = 4;
  int threads = 1;
  // A batch is spread when its layer has at least this many boards left to expand; on smaller
  // layers (searches of a few hundred thousand boards) waking the threads cost more than they saved.
  size_t from = size_t{1} << 17;
  // Boards in a spread batch, whatever the number of threads: enough that waking the threads and
  // waiting for the slowest is cheap, few enough that the lists of new boards stay small.
  size_t batch = 16 * 1024;
};

class Search {
 public:
  // TooLarge: finding another board would keep more than the bound allows.
  enum class Status { Running, Finished, Joined, Exhausted, TooLarge };

  using Parallel = SearchParallel;

  // `data` must be a valid stage (ValidateStage). The search keeps at most `maxBoards` boards.
  explicit Search(const StageData& data, uint64_t maxBoards = ~uint64_t{0}, Parallel parallel = {});
  ~Search();
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;

  // Dequeues and expands boards until `maxExpansions` boards were expanded or the search ended.
  Status Expand(uint64_t maxExpansions);
  Status status() const { return status_; }
  // The finishing or joining board.
  uint64_t EndBoard() const { return BoardOf(QueueAt(endIndex_)); }
  // Moves from the start board to the finishing or joining board.
  std::vector<Move> PathToEnd() const;
  const SolveStats& Stats() const { return stats_; }
  // These boards end the search as "joined". Like the goal, they are tested when found: the first
  // board found that joins or finishes is the first a FIFO queue would hand out, and on one board
  // joining wins, as it is tested first at dequeue.
  void SetJoinBoards(const std::vector<uint64_t>& boards);

  size_t MemoryBytes() const;

 private:
  // The occupancy of the lines that blocks slide on, a byte per line: bit t is the line's cell t.
  // Bits past a line's end are set, so a run of free cells always stops.
  using LineBits = LineLayout::LineBits;
  // A block that can slide, with the changes of its slides to the board number at hand.
  struct Mover : LineLayout::Mover {
    // The furthest a block slides in one move: a line of 6 less a block of 2.
    static constexpr int kMaxSlide = 4;
    uint64_t steps[kMaxSlide] = {};  // place times 1, 2, 3, 4: the change of a slide by that much
    uint64_t radix = 1;  // its places
    uint64_t place = 1;  // the value of its digit in a key
    uint64_t magic = 0;  // (n * magic) >> kMagicShift is n / radix for n below 2^29
  };
  static constexpr int kMagicShift = 35;
  // A run of movers whose digits take less than 2^29 together.
  struct Piece {
    uint64_t span;
    int first, last;
  };
  std::vector<Piece> pieces_;
  static constexpr int kMaxSlide = Mover::kMaxSlide;

  // A board's key from its number; false when the number is no board of this stage.
  bool KeyOf(uint64_t board, uint64_t& key) const;
  uint64_t BoardOf(uint64_t key) const;
  // The digits of the movers (the others stay as they are) and the occupancy of the lines.
  void DecodeKey(uint64_t key, int* digits) const;
  void DecodeLines(uint64_t key, int* digits, LineBits& lines) const;
  void LinesOf(const int* digits, LineBits& lines) const;
  // Writes the boards one move from `s` (with these digits and lines) to `out`, in the fixed move
  // order, and the index of the mover of each to `by`, leaving out the movers whose bit is set in
  // `skip`; returns how many. `out` and `by` need room for 2 * kMaxSlide more than that.
  int Neighbours(uint64_t s, const int* digits, const LineBits& lines, uint64_t skip, uint64_t* out, uint8_t* by) const;

  // Runs the search with the table of E-sized slots until the budget is spent, the search ended
  // or the layer start chose another slot size; returns the boards expanded.
  template <typename E>
  uint64_t ExpandWith(uint64_t maxExpansions);
  template <int B, typename E>
  uint64_t ExpandImpl(uint64_t maxExpansions);

  template <typename E>
  BoardTable<E>& Table() {
    if constexpr (sizeof(E) == 2) return table16_;
    else if constexpr (sizeof(E) == 4) return table32_;
    else return table64_;
  }
  template <typename E>
  const BoardTable<E>& Table() const {
    return const_cast<Search*>(this)->Table<E>();
  }
  // Calls f with a value of the slot type of `bits` (16, 32 or 64).
  template <typename F>
  static void WithSlot(int bits, F&& f) {
    switch (bits) {
      case 16: f(uint16_t{}); break;
      case 32: f(uint32_t{}); break;
      default: f(uint64_t{}); break;
    }
  }
  // Enters a board reached by a slide of mover `by`, with its mixed key; returns true when it was
  // new (and enqueues it).
  template <typename E>
  bool Discover(uint64_t board, uint64_t h, int by);
  // Looks up these neighbours in order, merging their movers' bits into the boards that are there
  // and entering the others; true when one of them ended the search (or the bound was reached).
  template <typename E>
  bool DiscoverBatch(const uint64_t* next, const uint8_t* by, size_t made);
  // Tests a board just entered for the join boards and the goal; true when it ends the search.
  bool EndsSearch(uint64_t board, int by);
  // One batch of `boards` boards of the current layer spread over the threads (see the top).
  struct Share;
  class Crew;
  template <int B, typename E>
  void ExpandSpread(size_t boards);
  template <int B, typename E>
  void ExpandShare(Share& share, size_t from, size_t to);
  // Whether the batch starting now is spread; starts the threads the first time.
  bool SpreadNow(size_t left);
  // At the start of a layer: drops the layer that can no longer be reached, then moves the rest
  // to a table sized for them with the smallest slot that holds them and their bits.
  void NewLayer(int tag);
  template <typename E>
  void DropTag(int tag);
  // Moves the keys to a table of the To-sized slots with 2^homeBits homes (or more, if they do
  // not fit), leaving out those of the layer tagged `dropTag` (none when negative).
  template <typename From, typename To>
  void Transfer(int homeBits, int maskBits, int dropTag);
  // Doubles the table's homes, keeping its keys and its slot size.
  template <typename E>
  void Grow();
  // The bits of the board's payload that say which movers it can skip.
  void SetMaskBits(int bits);
  uint64_t QueueAt(size_t i) const { return chunks_[i >> kChunkBits][i & (kChunkSize - 1)]; }
  void Push(uint64_t board);

  LineLayout layout_;  // first: the constructor reads it
  std::vector<Mover> movers_;  // the layout's, in block order, with their slide steps
  uint64_t liveMovers_ = 0;    // a bit per mover

  // Every discovered board in discovery order, in fixed-size chunks so that growing never copies;
  // small ones (32 KB), so that a small search takes little memory.
  static constexpr int kChunkBits = 12;
  static constexpr size_t kChunkSize = size_t{1} << kChunkBits;
  std::vector<std::unique_ptr<uint64_t[]>> chunks_;
  size_t count_ = 0;
  // layerStart_[d]: queue index of the first board d moves from the start.
  std::vector<size_t> layerStart_;
  // Moves can always be undone, so a board of layer d only neighbours layers d - 1, d and d + 1:
  // the table holds just that window (or d and d + 1, see window_), which keeps it small.
  static constexpr size_t kBatch = size_t{1} << 12;  // neighbours of a batch of boards, at most
  std::vector<uint64_t> batchNext_;   // the neighbours of one batch, in discovery order
  std::vector<uint64_t> batchMixed_;  // and their mixed keys
  std::vector<uint8_t> batchBy_;      // and the movers that reached them
  // A slot's payload: the layer's number modulo the window in the low bits, then a bit per mover
  // (the first maskBits_ movers; the others are never skipped).
  static constexpr int kMinHomeBits = 10;
  int window_ = 3;  // layers in the table
  int tagBits_ = 2;
  int maskBits_ = 0;
  int tag_ = 0;  // the tag of the boards being discovered
  std::array<uint64_t, 64> moverBit_{};  // per mover: its bit in a payload, 0 when it has none
  KeyMixer mix_;
  int keyBits_ = 0;
  int entryBits_ = 0;  // the slot size in use
  BoardTable<uint16_t> table16_;
  BoardTable<uint32_t> table32_;
  BoardTable<uint64_t> table64_;
  size_t head_ = 0;
  size_t endIndex_ = 0;
  uint64_t maxBoards_ = ~uint64_t{0};
  bool overflow_ = false;  // a board was refused by the bound
  // Boards are tested for the goal when found: the first solved board found is the first a FIFO
  // queue would hand out, and the rest of its layer need not be found at all.
  bool goalFound_ = false;
  size_t goalIndex_ = 0;
  Status status_ = Status::Running;
  SolveStats stats_;
  // The join boards in an open-addressed set (0 marks a free slot; board 0 is kept aside).
  bool IsJoin(uint64_t board) const {
    if (board == 0) return joinZero_;
    if (joinSet_.empty()) return false;
    for (size_t i = (board * 0x9E3779B97F4A7C15ull) >> joinShift_;; i = (i + 1) & (joinSet_.size() - 1)) {
      if (joinSet_[i] == board) return true;
      if (joinSet_[i] == 0) return false;
    }
  }
  bool HasJoins() const { return joinZero_ || !joinSet_.empty(); }
  std::vector<uint64_t> joinSet_;
  int joinShift_ = 64;
  bool joinZero_ = false;
  bool joinFound_ = false;
  size_t joinIndex_ = 0;
  Parallel parallel_;
  std::vector<std::unique_ptr<Share>> shares_;  // the runs of a spread batch, a few per thread
  std::unique_ptr<Crew> crew_;
};

}  // namespace jamgrid::detail
