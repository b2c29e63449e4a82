/*
 * Turns blocks between line-and-position form and the cell lists of StageData, and bounds how many
 * a box can hold. Writing expands each block with Cell; reading recovers its line from sorted
 * cells; Canonical chains both through the stage text.
 */
#include "stages/Layout.h"

#include <algorithm>

namespace jamgrid::stages {

Int3 GenBlock::Cell(int t) const {
  switch (axis) {
    case 0:
      return {t, u, v};
    case 1:
      return {u, t, v};
    default:
      return {u, v, t};
  }
}

// Blocks cover at least two cells, so a side of 6 leaves positions 0 to 4: five digit values.
int Layout::Base() const { return std::max({size.x, size.y, size.z}) - 1; }

int Layout::TargetIndex() const {
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (blocks[i].target) return static_cast<int>(i);
  }
  return -1;
}

bool Layout::RoomForBlock() const {
  unsigned __int128 p = 1;
  // Runs once more than there are blocks, to count the new one; with base 2, the 64th block is
  // refused.
  for (size_t i = 0; i <= blocks.size(); ++i) p *= static_cast<unsigned>(Base());
  return p < (static_cast<unsigned __int128>(1) << 64);
}

StageData Layout::ToStageData() const {
  std::vector<BlockData> list;
  for (const GenBlock& b : blocks) {
    BlockData d;
    d.isTarget = b.target;
    for (int t = b.pos; t < b.pos + b.len; ++t) d.positions.push_back(b.Cell(t));
    list.push_back(d);
  }
  StageData data;
  data.FromData(size, list);
  return data;
}

std::string Layout::Text() const { return ToStageData().Save(); }

Layout LayoutFromStageData(const StageData& data) {
  Layout layout;
  layout.size = data.size;
  for (const BlockData& d : data.blocks) {
    std::vector<Int3> cells = d.positions;
    // Cells differ along one axis only, so their coordinate sums order them along it.
    std::sort(cells.begin(), cells.end(), [](Int3 a, Int3 b) { return a.x + a.y + a.z < b.x + b.y + b.z; });
    // Needs two cells; a single-cell block would read past the end.
    const Int3 dir = cells[1] - cells[0];
    GenBlock b;
    b.axis = dir.x ? 0 : dir.y ? 1 : 2;
    b.len = static_cast<int>(cells.size());
    b.target = d.isTarget;
    b.pos = cells[0][b.axis];
    const Int3 c = cells[0];
    if (b.axis == 0) {
      b.u = c.y;
      b.v = c.z;
    } else if (b.axis == 1) {
      b.u = c.x;
      b.v = c.z;
    } else {
      b.u = c.x;
      b.v = c.y;
    }
    layout.blocks.push_back(b);
  }
  return layout;
}

Layout Canonical(const Layout& layout) {
  StageData data;
  data.Load(layout.Text());
  Layout out = LayoutFromStageData(data);
  out.size = layout.size;  // empty top layers or short rows must not shrink the box
  return out;
}

}  // namespace jamgrid::stages
