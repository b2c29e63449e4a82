#pragma once
// The move stack of one play: one entry per counted pick-up and drop.
#include <vector>

#include "model/StageData.h"

namespace jamgrid {

class GameStatus {
 public:
  int MoveCount() const { return static_cast<int>(moves.size()); }
  void PushMove(const Move& move) { moves.push_back(move); }
  // The top move; on an empty stack a move with index -1 and delta 0.
  Move PopMove() {
    if (moves.empty()) return Move(-1, 0);
    Move m = moves.back();
    moves.pop_back();
    return m;
  }
  void Clear() { moves.clear(); }
  const std::vector<Move>& Moves() const { return moves; }

 private:
  std::vector<Move> moves;
};

}  // namespace jamgrid
