#include "engine/render/RenderPreset.h"

#include <algorithm>

namespace engine {

namespace {
// Low builds roundings with at most 2 even steps a face: a block's 4 sine-spread steps (972
// triangles) become 2 of 22.5° each (300 triangles), whose outline keeps within 1.9 % of the
// radius of the true curve where the modelled one keeps within 1.7 %: under a pixel on a phone,
// while a software renderer pays for every triangle. Roundings of one step (bevels) stay as they
// are. High and the AR preview, seen up close, keep the roundings as modelled.
const RenderPreset presets[] = {{2}, {0}, {0}};
int selected = RenderPresets::Low;

int Valid(int index) { return index >= 0 && index < int(std::size(presets)) ? index : RenderPresets::Low; }
}  // namespace

int RenderPreset::RoundingSegments(int segments) const {
  return maxRoundingSegments > 0 ? std::min(segments, maxRoundingSegments) : segments;
}

MeshBuilder::RoundingSteps RenderPreset::RoundingSpread() const {
  return maxRoundingSegments > 0 ? MeshBuilder::RoundingSteps::EvenAngle : MeshBuilder::RoundingSteps::Sine;
}

const RenderPreset& RenderPresets::Get(int index) { return presets[Valid(index)]; }
void RenderPresets::Select(int index) { selected = Valid(index); }
int RenderPresets::Selected() { return selected; }
const RenderPreset& RenderPresets::Active() { return presets[selected]; }

}  // namespace engine
