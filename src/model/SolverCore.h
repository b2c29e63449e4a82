#pragma once
// The breadth-first search behind both solver entry points. Boards are 64-bit board-state numbers;
// each is decoded into digits and a 216-bit occupancy mask, so an expansion allocates nothing.
// No parent links are kept: the board a board was first reached from is always the earliest
// discovered of its neighbours one layer closer to the start, so paths are rebuilt from layers.
// Discovery order, and so the first shortest solution found, is exactly that of a plain search with
// a FIFO queue, a "from" map and moves in the fixed move order.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "model/StageData.h"
#include "model/StageSolver.h"

namespace jamgrid::detail {

class Search {
 public:
  enum class Status { Running, Finished, Joined, Exhausted };

  // `data` must be a valid stage (ValidateStage).
  explicit Search(const StageData& data);

  // Dequeues and expands boards until `maxExpansions` boards were expanded or the search ended.
  Status Expand(uint64_t maxExpansions);
  Status status() const { return status_; }
  // The finishing or joining board.
  uint64_t EndBoard() const { return QueueAt(endIndex_); }
  // Moves from the start board to the finishing or joining board.
  std::vector<Move> PathToEnd() const;
  const SolveStats& Stats() const { return stats_; }
  // Boards for which the test is true end the search as "joined" when they are dequeued.
  void SetJoinTest(std::function<bool(uint64_t)> test) { joinTest_ = std::move(test); }

  size_t MemoryBytes() const;

 private:
  using Mask = std::array<uint64_t, 4>;
  struct BlockInfo {
    int len = 0;
    int lineLen = 0;
    uint8_t cellBit[6] = {};
    uint64_t pow = 0;
  };

  template <int B>
  Status ExpandImpl(uint64_t maxExpansions);
  template <int B>
  void Decode(uint64_t s, int* digits) const;
  void DecodeSlow(uint64_t s, int* digits) const;

  // Returns true when the board was new (and enqueues it).
  bool Discover(uint64_t board);
  uint32_t Slot(uint64_t board) const { return static_cast<uint32_t>((board * 0x9E3779B97F4A7C15ull) >> tableShift_); }
  // Refills the table with the boards from queue index `from` on, in a table sized for them.
  void Rebuild(size_t from);
  void Insert(uint64_t board);
  // The boards one move from `board`, in the fixed move order; returns how many.
  int Neighbours(uint64_t board, uint64_t* out) const;
  uint64_t QueueAt(size_t i) const { return chunks_[i >> kChunkBits][i & (kChunkSize - 1)]; }
  void Push(uint64_t board);

  int n_ = 0;
  int base_ = 0;
  int target_ = -1;
  std::vector<BlockInfo> blocks_;
  std::vector<Mask> masks_;  // masks_[i * 6 + digit]: the cells of block i at that digit

  // Every discovered board in discovery order, in fixed-size chunks so that growing never copies.
  static constexpr int kChunkBits = 16;
  static constexpr size_t kChunkSize = size_t{1} << kChunkBits;
  std::vector<std::unique_ptr<uint64_t[]>> chunks_;
  size_t count_ = 0;
  // layerStart_[d]: queue index of the first board d moves from the start.
  std::vector<size_t> layerStart_;
  // Moves can always be undone, so a board of layer d only neighbours layers d - 1, d and d + 1:
  // the table holds just that window (open addressing over the boards themselves), which keeps
  // it small enough to stay in cache. kEmpty cannot be a board: boards are below base^blocks.
  static constexpr uint64_t kEmpty = ~uint64_t{0};
  static constexpr size_t kBatch = 2;
  std::vector<uint64_t> batchNext_;  // the neighbours of one batch, in discovery order
  std::vector<uint64_t> table_;
  size_t tableCount_ = 0;
  uint32_t tableMask_ = 0;
  int tableShift_ = 0;
  size_t head_ = 0;
  size_t endIndex_ = 0;
  Status status_ = Status::Running;
  SolveStats stats_;
  std::function<bool(uint64_t)> joinTest_;
};

}  // namespace jamgrid::detail
