#pragma once
// The board's one move generator. A block's legal slides are the free cells in a row ahead of it
// and behind it on its line, read from the line's occupancy bits (bit t: cell t is taken or past
// the line's end); its moves are its forward slides by increasing distance, then its backward ones,
// block by block in list order. The stage, the solver, the hint guide and the stage tools all
// decide moves here. Everything is forced inline over the line layout (a call left in the solver's
// expansion cost it 4 %), so that loop compiles as if written on its own: branch-free per free
// cell, allocating nothing.
#include <bit>
#include <cstddef>
#include <cstdint>

#include "model/LineLayout.h"
#include "model/StageData.h"

namespace jamgrid::detail {

struct Slides {
  int ahead = 0;   // free cells in a row past the block's far end
  int behind = 0;  // and before its near end
};

// The slides of a block that fills cells p .. p + len - 1 of a line with these occupancy bits.
// A run always stops: the bits past the line's end are set.
[[gnu::always_inline]] inline Slides SlidesOn(unsigned line, int p, int len) {
  return {std::countr_zero(line >> (p + len)), p - static_cast<int>(std::bit_width(line & ((1u << p) - 1)))};
}

// The occupancy byte of a mover's line.
[[gnu::always_inline]] inline unsigned LineOf(const LineLayout::LineBits& lines, const LineLayout::Mover& m) {
  return static_cast<unsigned>(lines[static_cast<size_t>(m.word)] >> m.shift) & 0xFFu;
}

// The lines' occupancy with every mover at its digit (`digits` by block). M is LineLayout::Mover
// or a type built on it.
template <class M>
[[gnu::always_inline]] inline void LinesAt(const LineLayout& layout, const M* movers, size_t count, const int* digits,
                    LineLayout::LineBits& lines) {
  lines = layout.fixedLines;
  for (size_t k = 0; k < count; ++k) {
    const M& m = movers[k];
    const LineLayout::LineBits& bits = layout.masks[static_cast<size_t>(m.masks + digits[m.block])];
    for (size_t w = 0; w < lines.size(); ++w) lines[w] |= bits[w];
  }
}

// Calls f(index, mover, slides) for each mover whose bit is set in `live`, in mover (so block) order.
template <class M, class F>
[[gnu::always_inline]] inline void ForEachMoverSlides(const M* movers, uint64_t live, const int* digits,
                                                     const LineLayout::LineBits& lines, F&& f) {
  for (; live; live &= live - 1) {
    const int i = std::countr_zero(live);
    const M& m = movers[i];
    f(i, m, SlidesOn(LineOf(lines, m), digits[m.block], m.len));
  }
}

// The same for every one of `count` movers: a walk with no mask to read.
template <class M, class F>
[[gnu::always_inline]] inline void ForAllMoverSlides(const M* movers, size_t count, const int* digits,
                                                    const LineLayout::LineBits& lines, F&& f) {
  for (size_t i = 0; i < count; ++i) {
    const M& m = movers[i];
    f(static_cast<int>(i), m, SlidesOn(LineOf(lines, m), digits[m.block], m.len));
  }
}

// The moves of one block with these slides, in move order.
template <class F>
[[gnu::always_inline]] inline void ForEachSlideMove(int block, Slides slides, F&& f) {
  for (int d = 1; d <= slides.ahead; ++d) f(Move(block, d));
  for (int d = 1; d <= slides.behind; ++d) f(Move(block, -d));
}

// A bit for each of the first `count` movers.
inline uint64_t AllMovers(size_t count) { return count >= 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1; }

// The digits of a board number, block 0 lowest; B is the base when known at compile time (else 0).
template <uint64_t B>
inline void DigitsOf(uint64_t s, uint64_t base, int blocks, int* digits) {
  const uint64_t b = B > 0 ? B : base;
  for (int i = 0; i < blocks; ++i) {
    const uint64_t q = b ? s / b : 0;
    digits[i] = static_cast<int>(s - q * b);
    s = q;
  }
}

}  // namespace jamgrid::detail
