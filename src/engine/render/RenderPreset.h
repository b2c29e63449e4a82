#pragma once
// The renderer's quality presets: 0 low, 1 high, 2 the AR preview. A preset says how finely the
// models built at run time are made; whoever builds one reads the preset in force and builds again
// when it changes. Multisampling is not part of a preset: the view takes it from the quality's
// anti-aliasing level.
#include "engine/render/MeshBuilder.h"

namespace engine {

struct RenderPreset {
  // At most this many steps per face in a rounding, spread evenly by angle; 0: as modelled.
  int maxRoundingSegments = 0;

  // The steps and their spread for a rounding modelled with `segments` steps.
  int RoundingSegments(int segments) const;
  MeshBuilder::RoundingSteps RoundingSpread() const;
};

namespace RenderPresets {
constexpr int Low = 0;
constexpr int High = 1;
constexpr int AR = 2;

// The preset of an index (out of range: the low one).
const RenderPreset& Get(int index);
// Selects the preset in force (out of range: the low one). The engine starts at Low.
void Select(int index);
int Selected();
const RenderPreset& Active();
}  // namespace RenderPresets

}  // namespace engine
