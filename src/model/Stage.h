#pragma once
// The solver's mutable board: blocks, their axes and the free cells, positioned from one 64-bit number.
#include <array>
#include <cstdint>
#include <vector>

#include "model/MoveGenerator.h"
#include "model/StageData.h"

namespace jamgrid {

// The free cells of a box of at most 6 x 6 x 6, as a bit set over cell index x + 6 (y + 6 z).
class CellSet {
 public:
  static constexpr int kSide = 6;
  static constexpr int kCells = kSide * kSide * kSide;
  static constexpr int Bit(Int3 c) { return c.x + kSide * (c.y + kSide * c.z); }
  static constexpr bool InRange(Int3 c) {
    return c.x >= 0 && c.y >= 0 && c.z >= 0 && c.x < kSide && c.y < kSide && c.z < kSide;
  }
  bool contains(Int3 c) const {
    if (!InRange(c)) return false;
    int b = Bit(c);
    return (words_[b >> 6] >> (b & 63)) & 1u;
  }
  void insert(Int3 c) {
    int b = Bit(c);
    words_[b >> 6] |= uint64_t{1} << (b & 63);
  }
  void erase(Int3 c) {
    if (!InRange(c)) return;
    int b = Bit(c);
    words_[b >> 6] &= ~(uint64_t{1} << (b & 63));
  }
  void clear() { words_ = {}; }
  int size() const;
  const std::array<uint64_t, 4>& words() const { return words_; }

 private:
  std::array<uint64_t, 4> words_{};
};

class Stage {
 public:
  std::vector<BlockData> blocks;
  std::vector<Int3> blockMovableDirection;
  CellSet availablePositions;
  int32_t targetBlockIndex = -1;
  Int3 size;
  int32_t HASH_BASE = 0;

  explicit Stage(const StageData& data);

  // The target's leading cell is at the goal wall, or through it after TryExit.
  bool IsClear() const;
  uint64_t GetStateHash() const;
  void SetStateHash(uint64_t number);
  std::vector<jamgrid::Move> AvailableMoves() const;
  // The same moves in the same order, handed to f one by one without building a list.
  template <class F>
  void ForEachMove(F&& f) const {
    for (int32_t i = 0; i < static_cast<int32_t>(blocks.size()); ++i) detail::ForEachSlideMove(i, SlidesOf(i), f);
  }
  // Slides block `index` by `delta` cells if every cell on the way is free; false (and no change) if not.
  bool TryApply(const jamgrid::Move& move);
  // Free cells in a row past block `index`'s end along its axis (`sign` > 0) or against it.
  int32_t FreeRun(int32_t index, int32_t sign) const;
  // Slides the target out through the goal: every cell on its way inside the box is free and the
  // move ends past the goal wall. False (and no change) for any other move.
  bool TryExit(const jamgrid::Move& move);
  StageData ToStageData() const;
  static jamgrid::Move Move(int32_t index, int32_t delta) { return {index, delta}; }

 private:
  // Block `index`'s free runs ahead and behind, read by the shared move generator from the cells
  // around it (on any board, even one the target has left through the goal).
  detail::Slides SlidesOf(int32_t index) const;
  void FillBox();
};

}  // namespace jamgrid
