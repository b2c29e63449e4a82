#pragma once
// Every board reachable from one placement of a layout's blocks (its cluster), and each board's
// distance in moves to the nearest solved board. Boards are the game's board-state numbers, so a
// board here can be stored as it stands. The hot loops allocate nothing beyond the growing tables.
#include <array>
#include <cstdint>
#include <vector>

#include "model/LineMoves.h"
#include "model/StageData.h"
#include "stages/Layout.h"

namespace jamgrid::stages {

class Cluster {
 public:
  explicit Cluster(const Layout& layout);

  uint64_t Encode(const Layout& layout) const;
  void Decode(uint64_t board, int* digits) const;
  bool IsSolved(const int* digits) const;
  // Legal moves of a board, in the game's move order (block by block, forward then backward).
  std::vector<Move> MovesOf(uint64_t board) const;
  uint64_t Apply(uint64_t board, const Move& m) const;

  // Enumerates the cluster of `start` and the distances of its boards. False when the cluster has
  // more than `maxBoards` boards (the tables are then left incomplete).
  bool Explore(uint64_t start, size_t maxBoards);
  size_t Size() const { return boards_.size(); }
  bool Solvable() const { return maxDistance_ >= 0; }
  int MaxDistance() const { return maxDistance_; }
  // The hardest boards, lowest number first: the cluster's start candidates.
  const std::vector<uint64_t>& Hardest() const { return hardest_; }
  // Distance of a board of the cluster to the goal; -1 for a board outside it or one that
  // cannot reach the goal.
  int Distance(uint64_t board) const;
  // Whether a board belongs to the cluster (after an Explore that succeeded).
  bool Contains(uint64_t board) const { return !dist_.empty() && Find(board) != 0; }
  // A shortest way to the goal: at each board the first move in move order that gets one closer.
  std::vector<Move> ShortestPath(uint64_t board) const;
  // Boards of the cluster at exactly distance d.
  std::vector<uint64_t> BoardsAt(int d) const;

  // Breadth-first distance from `start` to the nearest solved board, searching at most `maxBoards`
  // boards; when the limit is hit, -(depth reached) - 2, so the caller knows a lower bound.
  int SolveDistance(uint64_t start, size_t maxBoards);

 private:
  struct Line {
    int len = 0;
    int lineLen = 0;
    uint64_t pow = 0;
  };
  // B is the box's digit base (2 to 5), known at compile time so decoding a board is cheap.
  template <uint64_t B, class F>
  void ForEachNeighbour(uint64_t board, F&& f) const;
  template <class F>
  void ForEachNeighbourAny(uint64_t board, F&& f) const;
  template <uint64_t B>
  bool ExploreImpl(uint64_t start, size_t maxBoards);
  template <uint64_t B>
  int SolveDistanceImpl(uint64_t start, size_t maxBoards);
  uint32_t Find(uint64_t board) const;
  void Insert(uint64_t board);
  void Reset();

  int n_ = 0;
  uint64_t base_ = 0;
  int target_ = -1;
  std::vector<Line> lines_;
  size_t maxMoves_ = 0;  // the most moves a board can have
  detail::LineMoves moves_;  // the board's one move generator, over this layout's lines

  std::vector<uint64_t> boards_;
  std::vector<uint32_t> table_;  // index + 1, 0 empty
  uint32_t tableMask_ = 0;
  int tableShift_ = 0;
  // The cluster's moves as board indices, board by board (adjStart_[i] .. adjStart_[i + 1]), kept
  // while exploring, so the distance sweep looks nothing up.
  std::vector<uint32_t> adj_;
  std::vector<uint32_t> adjStart_;
  std::vector<int16_t> dist_;
  int maxDistance_ = -1;
  std::vector<uint64_t> hardest_;
};

}  // namespace jamgrid::stages
