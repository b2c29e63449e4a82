/*
 * Turns a stage into the tables that slides are generated from. A first pass over the blocks
 * numbers the lines that sliding blocks use; a second marks fixed cells, builds one mask per place
 * of each mover and gives each block its power of the base. The second needs all lines numbered,
 * since a cell is marked in every sliding line that crosses it.
 */
#include "model/LineLayout.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "model/Stage.h"

namespace jamgrid::detail {

LineLayout::LineLayout(const Stage& stage) {
  blocks = static_cast<int>(stage.blocks.size());
  base = stage.HASH_BASE;
  target = stage.targetBlockIndex;
  len.resize(static_cast<size_t>(blocks));
  lineLen.resize(static_cast<size_t>(blocks));
  auto axisOf = [](Int3 dir) { return dir.x ? 0 : dir.y ? 1 : 2; };

  // The lines that blocks slide on, numbered in order of first use: axis and the other two
  // coordinates name a line.
  auto lineKey = [](int axis, Int3 c) { return axis * 36 + (axis == 0 ? c.y + 6 * c.z : axis == 1 ? c.x + 6 * c.z : c.x + 6 * c.y); };
  // Coordinates must lie in 0 to 5, giving 36 lines per axis: axis 1 through x = 2, z = 1 has key
  // 36 + 2 + 6 = 44.
  std::vector<int> lineOf(3 * 36, -1);
  std::vector<int> lineLengths;
  for (int i = 0; i < blocks; ++i) {
    const int axis = axisOf(stage.blockMovableDirection[i]);
    len[i] = static_cast<int>(stage.blocks[i].positions.size());
    lineLen[i] = stage.size[axis];
    // A block as long as its line never moves, so it asks for no line.
    if (lineLen[i] == len[i]) continue;
    int& line = lineOf[lineKey(axis, stage.blocks[i].positions[0])];
    if (line < 0) {
      line = static_cast<int>(lineLengths.size());
      lineLengths.push_back(lineLen[i]);
    }
  }
  // Never for a board whose numbers are unique (at most 32 blocks slide), but the bytes must fit.
  if (lineLengths.size() > sizeof(LineBits)) throw std::length_error("more lines than a line layout holds");
  auto setBit = [](LineBits& bits, int bit) { bits[bit >> 6] |= uint64_t{1} << (bit & 63); };
  // A cell is marked in every sliding line through it.
  auto markCell = [&](LineBits& bits, Int3 c) {
    for (int axis = 0; axis < 3; ++axis) {
      const int line = lineOf[lineKey(axis, c)];
      if (line >= 0) setBit(bits, 8 * line + c[axis]);
    }
  };
  for (size_t line = 0; line < lineLengths.size(); ++line) {
    // These bits act as a wall that stops a count of free cells at the line's end.
    for (int t = lineLengths[line]; t < 8; ++t) setBit(fixedLines, static_cast<int>(8 * line) + t);
  }

  uint64_t pow = 1, largest = 0;
  for (int i = 0; i < blocks; ++i) {
    const auto& cells = stage.blocks[i].positions;
    const int axis = axisOf(stage.blockMovableDirection[i]);
    if (lineLen[i] == len[i]) {
      for (const Int3& c : cells) markCell(fixedLines, c);
    } else {
      Mover m;
      m.block = i;
      m.len = len[i];
      const int line = lineOf[lineKey(axis, cells[0])];
      m.word = (8 * line) >> 6;
      m.shift = (8 * line) & 63;
      m.masks = static_cast<int>(masks.size());
      m.pow = pow;
      // A block of 2 on a line of 6 gets five masks, for digits 0 to 4.
      for (int p = 0; p + len[i] <= lineLen[i]; ++p) {
        LineBits bits{};
        for (int t = p; t < p + len[i]; ++t) {
          Int3 c = cells[0];
          if (axis == 0) c.x = t; else if (axis == 1) c.y = t; else c.z = t;
          markCell(bits, c);
        }
        masks.push_back(bits);
      }
      if (i == target) targetMover = static_cast<int>(movers.size());
      movers.push_back(m);
      // Steps ahead and behind together cannot exceed the line's spare cells.
      maxMoves += lineLen[i] - len[i];
    }
    if (i == target) {
      targetPow = pow;
      targetGoal = lineLen[i] - len[i];
    }
    largest += static_cast<uint64_t>(lineLen[i] - len[i]) * pow;  // below base^blocks < 2^64
    pow *= static_cast<uint64_t>(base);
  }
  keyBits = std::max(1, static_cast<int>(std::bit_width(largest)));
}

}  // namespace jamgrid::detail
