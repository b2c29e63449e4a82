#pragma once
// One block as a list of cells, the cell <-> box-space mapping, and straight-line descriptors.
#include <functional>
#include <string>
#include <vector>

#include "model/Int3.h"

namespace jamgrid {

struct Color {
  float r = 0, g = 0, b = 0, a = 1;
  friend bool operator==(const Color&, const Color&) = default;
};

// Reads "#rrggbb" (or "rrggbb", optional "aa") as a colour; false on malformed text.
bool ParseHtmlColor(const std::string& text, Color& out);

struct BlockData {
  std::vector<Int3> positions;
  bool isTarget = false;

  BlockData() = default;
  BlockData(std::vector<Int3> cells, bool target) : positions(std::move(cells)), isTarget(target) {}
  // positions[1] - positions[0]; needs at least two cells.
  Int3 Direction() const;
};

namespace BlockHelper {
// x outer, then y, z fastest.
void sizeForeach(Int3 size, const std::function<void(Int3)>& del);
Vec3f blockPosToWorldPos(Int3 size, Int3 cell, float scale);
Vec3f blockPosToWorldPos(Int3 size, Vec3f position, float scale);
Int3 WorldPosToblockpos(Int3 size, Vec3f point, float scale);
// The random source picks an index in [0, n); the game passes the engine's uniform random.
Color randomBlockColor(bool isTarget, const std::function<int(int)>& randomIndex);
Color HSVToColor(float H, float S, float V);
}  // namespace BlockHelper

enum class BlockConfig { NONE = 0, TWO = 1, THREE = 2, TWO_TWO = 3, GOAL = 4, MAX = 5 };

const char* BlockConfigName(BlockConfig c);

struct LineConfig {
  BlockConfig blockConfig = BlockConfig::NONE;
  Int3 lineSelector;

  LineConfig() = default;
  LineConfig(BlockConfig config, Int3 selector) : blockConfig(config), lineSelector(selector) {}

  static int BlockCount(BlockConfig config);
  int BlockCount() const { return BlockCount(blockConfig); }
  std::string ToString() const;
  static bool IsLineCross(Int3 line1, Int3 line2);
};

}  // namespace jamgrid
