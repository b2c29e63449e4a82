#pragma once
// How a stage's boards sit on the lines its blocks slide on: a byte of occupancy per line (bit t is
// the line's cell t), the cells each sliding block fills at each of its places, and the board-state
// number's digit of each block. The solver and the hint guide both generate moves from this.
#include <array>
#include <cstdint>
#include <vector>

namespace jamgrid {
class Stage;
}

namespace jamgrid::detail {

struct LineLayout {
  // A valid stage has at most 32 blocks that can slide (base^blocks < 2^64), so 32 lines.
  using LineBits = std::array<uint64_t, 4>;
  // A block that can slide: its line is longer than the block.
  struct Mover {
    int block = 0;
    int len = 0;
    int word = 0;   // its line's byte is (lines[word] >> shift) & 0xFF
    int shift = 0;
    int masks = 0;  // masks[masks + digit]: the cells of this block at that digit
    uint64_t pow = 0;
  };

  explicit LineLayout(const Stage& stage);

  int blocks = 0;
  int base = 0;
  int target = -1;
  std::vector<int> len;      // per block: its length
  std::vector<int> lineLen;  // per block: the length of its line
  std::vector<Mover> movers;  // in block order
  std::vector<LineBits> masks;
  LineBits fixedLines{};  // blocks that cannot slide, and the bits past each line's end
  int maxMoves = 0;       // the most moves a board can have
  int targetMover = -1;   // the target's index in movers, when it can slide
  uint64_t targetPow = 0;
  int targetGoal = 0;     // the target's digit at the goal
  // No board exceeds the largest, every block at its far end, so keys need no more bits than this.
  int keyBits = 1;
};

}  // namespace jamgrid::detail
