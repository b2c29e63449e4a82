#pragma once
// The renderer's presets behind the graphics quality: the multisample count of the picture for a
// preset and an anti-aliasing level. Low and the AR preview draw at the base count the player
// chose (--msaa); each anti-aliasing level above 1 doubles it, up to the renderer's 16.
namespace jamgrid {

int PresetSamples(int baseSamples, int preset, int antialiasingLevel);

}  // namespace jamgrid
