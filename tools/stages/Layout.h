#pragma once
// The generator's view of a stage: a box and straight blocks, each fixed to one line of cells and
// standing at a position along it. Converts to and from the model's StageData.
#include <cstdint>
#include <string>
#include <vector>

#include "model/Int3.h"
#include "model/StageData.h"

namespace jamgrid::stages {

struct GenBlock {
  int axis = 0;     // 0 x, 1 y, 2 z
  int len = 2;      // 2 or 3 cells
  int u = 0, v = 0; // the coordinates on the two other axes, in x, y, z order
  int pos = 0;      // the coordinate of its lowest cell along its axis
  bool target = false;

  Int3 Cell(int t) const;  // cell at coordinate t along the block's line
};

struct Layout {
  Int3 size;
  std::vector<GenBlock> blocks;

  int Side(int axis) const { return size[axis]; }
  int Base() const;  // largest side minus one
  int TargetIndex() const;
  // Whether another block fits within the unique board numbers of this box.
  bool RoomForBlock() const;
  StageData ToStageData() const;
  // The stage text, blocks renumbered in reading order.
  std::string Text() const;
};

// From a loaded stage (so blocks keep the stage's own order); the stage must be valid.
Layout LayoutFromStageData(const StageData& data);

// Blocks in reading order of the stage text: what loading the text would give.
Layout Canonical(const Layout& layout);

}  // namespace jamgrid::stages
