/*
 * Holds helpers for blocks on a grid: colours, conversion between cells and world positions,
 * config names and counts, and the crossing test for lines. World positions put the centre of the
 * grid at the origin, and WorldPosToblockpos undoes the formula of blockPosToWorldPos. A line is
 * an Int3 in which a negative component marks the axis it runs along and the others fix its place.
 */
#include "model/Block.h"

#include <cmath>
#include <cstdlib>

namespace jamgrid {

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

// Six digits leave alpha at 1, and out is written only once all digits prove valid. In "#84b6bd"
// the red pair 84 gives 8 * 16 + 4 = 132, then 132 / 255, about 0.52.
bool ParseHtmlColor(const std::string& text, Color& out) {
  std::string s = text;
  if (!s.empty() && s[0] == '#') s = s.substr(1);
  if (s.size() != 6 && s.size() != 8) return false;
  float ch[4] = {0, 0, 0, 1};
  for (size_t i = 0; i < s.size() / 2; ++i) {
    int hi = HexDigit(s[2 * i]), lo = HexDigit(s[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    ch[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  out = {ch[0], ch[1], ch[2], ch[3]};
  return true;
}

Int3 BlockData::Direction() const { return positions.at(1) - positions.at(0); }

namespace BlockHelper {

void sizeForeach(Int3 size, const std::function<void(Int3)>& del) {
  for (int x = 0; x < size.x; ++x)
    for (int y = 0; y < size.y; ++y)
      for (int z = 0; z < size.z; ++z) del({x, y, z});
}

// The added 0.5 makes a whole number mean a cell's centre: with size 3 and scale 1, cells 0, 1 and
// 2 land on -1, 0 and 1.
Vec3f blockPosToWorldPos(Int3 size, Vec3f p, float scale) {
  return {(p.x - size.x / 2.0f + 0.5f) * scale, (p.y - size.y / 2.0f + 0.5f) * scale,
          (p.z - size.z / 2.0f + 0.5f) * scale};
}

Vec3f blockPosToWorldPos(Int3 size, Int3 cell, float scale) { return blockPosToWorldPos(size, cell.ToVec3(), scale); }

Int3 WorldPosToblockpos(Int3 size, Vec3f p, float scale) {
  return Int3(Vec3f{p.x / scale - 0.5f + size.x / 2.0f, p.y / scale - 0.5f + size.y / 2.0f,
                    p.z / scale - 0.5f + size.z / 2.0f});
}

Color randomBlockColor(bool isTarget, const std::function<int(int)>& randomIndex) {
  static const char* kPalette[] = {"#dab6bc", "#f1e4e4", "#84b6bd", "#54687a"};
  Color c;
  if (isTarget) {
    ParseHtmlColor("#c56f82", c);
  } else {
    int i = randomIndex ? randomIndex(4) : 0;
    // The double modulo keeps a negative index in range: -1 % 4 is -1, and adding 4 gives 3.
    ParseHtmlColor(kPalette[(i % 4 + 4) % 4], c);
  }
  return c;
}

// H is in degrees, S and V run from 0 to 1. H = 90 with S = V = 1 gives C = 1, X = 0.5 and m = 0,
// so (0.5, 1, 0); an H below 0 or from 360 up gives opaque black.
Color HSVToColor(float H, float S, float V) {
  float C = S * V;
  float X = C * (1 - std::fabs(std::fmod(H / 60.0f, 2.0f) - 1));
  float m = V - C;
  float r = 0, g = 0, b = 0;
  if (H >= 0 && H < 60) { r = C; g = X; }
  else if (H >= 60 && H < 120) { r = X; g = C; }
  else if (H >= 120 && H < 180) { g = C; b = X; }
  else if (H >= 180 && H < 240) { g = X; b = C; }
  else if (H >= 240 && H < 300) { r = X; b = C; }
  else if (H >= 300 && H < 360) { r = C; b = X; }
  else return {0, 0, 0, 1};
  return {r + m, g + m, b + m, 1};
}

}  // namespace BlockHelper

const char* BlockConfigName(BlockConfig c) {
  switch (c) {
    case BlockConfig::NONE: return "NONE";
    case BlockConfig::TWO: return "TWO";
    case BlockConfig::THREE: return "THREE";
    case BlockConfig::TWO_TWO: return "TWO_TWO";
    case BlockConfig::GOAL: return "GOAL";
    case BlockConfig::MAX: return "MAX";
  }
  return "?";
}

int LineConfig::BlockCount(BlockConfig config) {
  switch (config) {
    case BlockConfig::TWO:
    case BlockConfig::THREE:
    case BlockConfig::GOAL: return 1;
    default: return 0;
  }
}

std::string LineConfig::ToString() const {
  std::string s = std::string("[") + BlockConfigName(blockConfig) + "] ";
  if (lineSelector.x >= 0) s += "x=" + std::to_string(lineSelector.x) + " ";
  if (lineSelector.y >= 0) s += "y=" + std::to_string(lineSelector.y) + " ";
  if (lineSelector.z >= 0) s += "z=" + std::to_string(lineSelector.z) + " ";
  return s;
}

// Expects one component of -1 in each line. Lines along the same axis have equal minimums and do
// not cross. Otherwise s is 1 only on the axis neither runs along: (-1, 2, 0) and (1, -1, 0) give
// s = (0, 0, 1), and both have z = 0, so they cross.
bool LineConfig::IsLineCross(Int3 line1, Int3 line2) {
  Int3 m1 = Int3::Min(line1, Int3::Zero), m2 = Int3::Min(line2, Int3::Zero);
  if (m1 == m2) return false;
  Int3 s = m1 + m2 + Int3::One;
  return Int3::Dot(s, line1) == Int3::Dot(s, line2);
}

}  // namespace jamgrid
