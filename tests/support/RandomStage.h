#pragma once
// Random stages for property tests: a box of the given size with up to `blocks` straight blocks,
// the first one placed being the target.
#include <random>
#include <set>
#include <tuple>

#include "model/StageData.h"

namespace testutil {

inline jamgrid::StageData RandomStage(std::mt19937& rng, jamgrid::Int3 size, int blocks) {
  using jamgrid::Int3;
  jamgrid::StageData d;
  d.size = size;
  std::set<std::tuple<int, int, int>> used;
  int placed = 0;
  for (int attempt = 0; attempt < 400 && placed < blocks; ++attempt) {
    int axis = std::uniform_int_distribution<int>(0, 2)(rng);
    int len = std::uniform_int_distribution<int>(2, 3)(rng);
    if (size[axis] < len) continue;
    Int3 start{std::uniform_int_distribution<int>(0, size.x - 1)(rng),
               std::uniform_int_distribution<int>(0, size.y - 1)(rng),
               std::uniform_int_distribution<int>(0, size.z - 1)(rng)};
    Int3 dir{axis == 0, axis == 1, axis == 2};
    if (start[axis] + len > size[axis]) continue;
    jamgrid::BlockData b;
    bool ok = true;
    for (int i = 0; i < len; ++i) {
      Int3 c = start + dir * i;
      if (used.count({c.x, c.y, c.z})) ok = false;
      b.positions.push_back(c);
    }
    if (!ok) continue;
    for (auto& c : b.positions) used.insert({c.x, c.y, c.z});
    b.isTarget = placed == 0;
    d.blocks.push_back(b);
    ++placed;
  }
  return d;
}

}  // namespace testutil
