#include "model/LineMoves.h"

#include "model/Stage.h"

namespace jamgrid::detail {

LineMoves::LineMoves(const StageData& data) : layout_(Stage(data)) {}

bool LineMoves::IsGoal(uint64_t s) const {
  return layout_.target >= 0 &&
         static_cast<int>((s / layout_.targetPow) % static_cast<uint64_t>(layout_.base)) == layout_.targetGoal;
}

template <uint64_t B>
int LineMoves::NeighboursB(uint64_t s, uint64_t* out, Move* moves) const {
  int made = 0;
  if (moves) {
    ForEachNeighbour<B>(s, [&](uint64_t next, const Move& m) {
      moves[made] = m;
      out[made++] = next;
    });
    return made;
  }
  // Boards alone: every slide a block could make is written and as many kept as there are free
  // cells, so the number of free cells decides no branch (out has room for 2 * kMaxSlide more).
  int digits[64];
  LineBits lines;
  Decode<B>(s, digits, lines);
  auto write = [&](int, const Mover& m, Slides slides) {
    for (int k = 0; k < kMaxSlide; ++k) out[made + k] = s + m.pow * static_cast<uint64_t>(k + 1);
    made += slides.ahead;
    for (int k = 0; k < kMaxSlide; ++k) out[made + k] = s - m.pow * static_cast<uint64_t>(k + 1);
    made += slides.behind;
  };
  ForAllMoverSlides(layout_.movers.data(), layout_.movers.size(), digits, lines, write);
  return made;
}

int LineMoves::Neighbours(uint64_t s, uint64_t* out, Move* moves) const {
  switch (layout_.base) {
    case 2: return NeighboursB<2>(s, out, moves);
    case 3: return NeighboursB<3>(s, out, moves);
    case 4: return NeighboursB<4>(s, out, moves);
    case 5: return NeighboursB<5>(s, out, moves);
    default: return NeighboursB<0>(s, out, moves);
  }
}

std::vector<Move> LineMoves::MovesOf(uint64_t s) const {
  std::vector<Move> moves;
  ForEachNeighbour(s, [&](uint64_t, const Move& m) { moves.push_back(m); });
  return moves;
}

}  // namespace jamgrid::detail
