#pragma once
// The legal moves of the boards of one stage, straight from the board-state number, through the
// board's one move generator (MoveGenerator.h). The hint guide, the guided hint search and the
// stage tools' cluster sweeps walk boards with it.
#include <cstdint>
#include <vector>

#include "model/LineLayout.h"
#include "model/MoveGenerator.h"
#include "model/StageData.h"

namespace jamgrid::detail {

class LineMoves {
 public:
  static constexpr int kMaxSlide = 4;
  // `data` must be a valid stage.
  explicit LineMoves(const StageData& data);

  // The boards one move from `s`, with the moves (or null). `out` and `moves` need MaxOut() room.
  int Neighbours(uint64_t s, uint64_t* out, Move* moves) const;
  // Calls f(board, move) for each board one move from `s`, in move order; B is the base when known
  // at compile time (else 0).
  template <uint64_t B = 0, class F>
  void ForEachNeighbour(uint64_t s, F&& f) const {
    int digits[64];
    LineBits lines;
    Decode<B>(s, digits, lines);
    auto movesOf = [&](int, const Mover& m, Slides slides) {
      ForEachSlideMove(m.block, slides, [&](const Move& move) {
        f(s + m.pow * static_cast<uint64_t>(static_cast<int64_t>(move.delta)), move);
      });
    };
    ForAllMoverSlides(layout_.movers.data(), layout_.movers.size(), digits, lines, movesOf);
  }
  // The moves of board `s`, in move order.
  std::vector<Move> MovesOf(uint64_t s) const;
  bool IsGoal(uint64_t s) const;
  int MaxOut() const { return layout_.maxMoves + 2 * kMaxSlide; }
  int MaxMoves() const { return layout_.maxMoves; }
  int Base() const { return layout_.base; }
  int Target() const { return layout_.target; }
  // No board of the stage has a number of more bits than this.
  int KeyBits() const { return layout_.keyBits; }
  const LineLayout& Layout() const { return layout_; }

 private:
  using LineBits = LineLayout::LineBits;
  using Mover = LineLayout::Mover;
  template <uint64_t B>
  void Decode(uint64_t s, int* digits, LineBits& lines) const {
    DigitsOf<B>(s, static_cast<uint64_t>(layout_.base), layout_.blocks, digits);
    LinesAt(layout_, layout_.movers.data(), layout_.movers.size(), digits, lines);
  }
  template <uint64_t B>
  int NeighboursB(uint64_t s, uint64_t* out, Move* moves) const;
  LineLayout layout_;
};

}  // namespace jamgrid::detail
