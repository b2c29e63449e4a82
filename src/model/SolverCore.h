#pragma once
// The breadth-first search behind both solver entry points. Boards are 64-bit board-state numbers;
// each is decoded into digits and a 216-bit occupancy mask, so an expansion allocates nothing.
// Discovery order, and so the first shortest solution found, is exactly that of a plain search with
// a FIFO queue, a "from" map and moves in the fixed move order.
#include <array>
#include <cstdint>
#include <functional>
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
  uint64_t EndBoard() const { return queue_[endIndex_]; }
  // Moves from the start board to a discovered board.
  std::vector<Move> PathTo(uint64_t board) const;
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
  bool Discover(uint64_t board, uint32_t parent);
  uint32_t Find(uint64_t board) const;  // queue index + 1, or 0
  void Grow();

  int n_ = 0;
  int base_ = 0;
  int target_ = -1;
  std::vector<BlockInfo> blocks_;
  std::vector<Mask> masks_;  // masks_[i * 6 + digit]: the cells of block i at that digit

  std::vector<uint64_t> queue_;   // every discovered board, in discovery order
  std::vector<uint32_t> parent_;  // queue index of the board each was first reached from
  std::vector<uint32_t> table_;   // open addressing: queue index + 1, 0 when empty
  uint32_t tableMask_ = 0;
  int tableShift_ = 0;
  size_t head_ = 0;
  size_t endIndex_ = 0;
  Status status_ = Status::Running;
  SolveStats stats_;
  std::function<bool(uint64_t)> joinTest_;
};

}  // namespace jamgrid::detail
