/*
 * Holds a board as a list of blocks plus the set of free cells, and keeps the two in step while
 * blocks slide. The constructor starts from a full box of free cells, takes out those the blocks
 * stand on and derives each block's axis, which the later methods use to reduce cells to places on
 * a line. Slides are checked against the free set before anything changes. A board also converts
 * to and from one number, with a digit per block.
 */
#include "model/Stage.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace jamgrid {

int CellSet::size() const {
  int n = 0;
  for (uint64_t w : words_) n += std::popcount(w);
  return n;
}

// Frees the cells under the blocks too, so a caller has to erase the blocks' cells afterwards.
void Stage::FillBox() {
  availablePositions.clear();
  for (int x = 0; x < size.x; ++x)
    for (int y = 0; y < size.y; ++y)
      for (int z = 0; z < size.z; ++z)
        if (CellSet::InRange({x, y, z})) availablePositions.insert({x, y, z});
}

Stage::Stage(const StageData& data) {
  targetBlockIndex = -1;
  size = data.size;
  FillBox();
  // A block of 2 on a line of 6 has first cells 0 to 4, so 5 places: the longest side less one is
  // enough for a digit.
  HASH_BASE = std::max({size.x, size.y, size.z}) - 1;
  for (size_t i = 0; i < data.blocks.size(); ++i) {
    BlockData b(data.blocks[i]);
    if (b.isTarget) targetBlockIndex = static_cast<int32_t>(i);
    for (const Int3& c : b.positions) availablePositions.erase(c);
    if (b.positions.size() >= 2) {
      Int3 a = b.positions[0], c = b.positions[1];
      // Puts the lowest cell first, so the direction is positive, front() trails and back() leads;
      // the slide, goal and digit code rely on this.
      if (a.x + a.y + a.z > c.x + c.y + c.z) std::reverse(b.positions.begin(), b.positions.end());
      blockMovableDirection.push_back(b.positions[1] - b.positions[0]);
    } else {
      blockMovableDirection.push_back(Int3::Zero);
    }
    blocks.push_back(std::move(b));
  }
}

bool Stage::IsClear() const {
  if (targetBlockIndex < 0 || targetBlockIndex >= static_cast<int32_t>(blocks.size())) return false;
  const Int3 d = blockMovableDirection[targetBlockIndex];
  const Int3 last = blocks[targetBlockIndex].positions.back();
  // On a line of 6 this holds once the last cell is at 5 or beyond.
  return Int3::Dot(size, d) <= Int3::Dot(last, d) + 1;
}

// The first block is the lowest digit: with base 5, digits 3 and 2 give 3 + 2 * 5 = 13.
uint64_t Stage::GetStateHash() const {
  uint64_t number = 0, factor = 1;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const int32_t digit = Int3::Dot(blockMovableDirection[i], blocks[i].positions[0]);
    number += static_cast<uint64_t>(static_cast<int64_t>(digit)) * factor;
    factor *= static_cast<uint64_t>(HASH_BASE);
  }
  return number;
}

void Stage::SetStateHash(uint64_t number) {
  FillBox();
  const uint64_t base = static_cast<uint64_t>(HASH_BASE);
  for (size_t i = 0; i < blocks.size(); ++i) {
    const uint64_t q = base ? number / base : 0;
    const int32_t digit = static_cast<int32_t>(number - q * base);
    const Int3 dir = blockMovableDirection[i];
    // Read before the loop below, which shifts the very cell it is measured from.
    const int32_t current = Int3::Dot(dir, blocks[i].positions[0]);
    for (Int3& c : blocks[i].positions) {
      c += dir * (digit - current);
      availablePositions.erase(c);
    }
    number = q;
  }
}

std::vector<Move> Stage::AvailableMoves() const {
  std::vector<jamgrid::Move> moves;
  ForEachMove([&](const jamgrid::Move& m) { moves.push_back(m); });
  return moves;
}

bool Stage::TryApply(const jamgrid::Move& move) {
  if (move.index < 0 || move.index >= static_cast<int32_t>(blocks.size()) || move.delta == 0) return false;
  auto& cells = blocks[move.index].positions;
  const Int3 dir = blockMovableDirection[move.index];
  const int32_t n = std::abs(move.delta);
  const Int3 step = move.delta > 0 ? dir : -dir;
  const Int3 edge = move.delta > 0 ? cells.back() : cells.front();
  for (int32_t i = 1; i <= n; ++i) {
    if (!availablePositions.contains(edge + step * i)) return false;
  }
  // Old and new cells can overlap, so all are freed before any is taken: a block on 1 and 2 moving
  // to 2 and 3 must end with 2 taken.
  for (const Int3& c : cells) availablePositions.insert(c);
  for (Int3& c : cells) c += step * n;
  for (const Int3& c : cells) availablePositions.erase(c);
  return true;
}

StageData Stage::ToStageData() const {
  StageData d;
  d.FromData(size, blocks);
  return d;
}

detail::Slides Stage::SlidesOf(int32_t index) const {
  // The block's line as the generator reads it: the 8 cells behind it in bits 0 to 7, the block
  // itself as bit 8, the 8 cells ahead of it in bits 9 to 16, and the bits above set; each side is
  // read up to its first taken cell, all the generator looks at. No box has a run of more than 5
  // free cells, so a run always stops inside the window.
  constexpr int kWindow = 8;
  const auto& cells = blocks[static_cast<size_t>(index)].positions;
  const Int3 dir = blockMovableDirection[static_cast<size_t>(index)];
  unsigned line = ~((1u << (2 * kWindow + 1)) - 1) | 1u << kWindow;
  int32_t d = 1;
  while (d < kWindow && availablePositions.contains(cells.front() - dir * d)) ++d;
  // With one free cell behind, d stops at 2 and bit 6 is set, leaving bit 7 clear as the run.
  line |= 1u << (kWindow - d);
  d = 1;
  while (d < kWindow && availablePositions.contains(cells.back() + dir * d)) ++d;
  line |= 1u << (kWindow + d);
  return detail::SlidesOn(line, kWindow, 1);
}

int32_t Stage::FreeRun(int32_t index, int32_t sign) const {
  if (index < 0 || index >= static_cast<int32_t>(blocks.size())) return 0;
  const detail::Slides slides = SlidesOf(index);
  return sign > 0 ? slides.ahead : slides.behind;
}

bool Stage::TryExit(const jamgrid::Move& move) {
  if (move.index != targetBlockIndex || move.index < 0 || move.delta <= 0) return false;
  auto& cells = blocks[move.index].positions;
  const Int3 dir = blockMovableDirection[move.index];
  const int32_t wall = Int3::Dot(size, dir);
  // The leading cell must get past the wall: from 3 on a line of 6, a delta of 2 is refused and 3
  // is accepted.
  if (Int3::Dot(cells.back(), dir) + move.delta < wall) return false;
  for (int32_t i = 1; Int3::Dot(cells.back() + dir * i, dir) < wall; ++i) {
    if (!availablePositions.contains(cells.back() + dir * i)) return false;
  }
  for (const Int3& c : cells) availablePositions.insert(c);
  for (Int3& c : cells) c += dir * move.delta;
  // Cells beyond the wall were never in the free set, so just those still inside are taken.
  for (const Int3& c : cells)
    if (Int3::Dot(c, dir) < wall) availablePositions.erase(c);
  return true;
}

}  // namespace jamgrid
