#include "app/RenderQuality.h"

#include <algorithm>

namespace jamgrid {

int PresetSamples(int baseSamples, int preset, int antialiasingLevel) {
  (void)preset;  // multisampling follows the level alone; what a preset changes is the engine's (RenderPreset.h)
  if (baseSamples <= 1) return baseSamples;  // multisampling off stays off
  int samples = baseSamples;
  for (int level = 1; level < antialiasingLevel; ++level) samples *= 2;
  return std::min(samples, 16);
}

}  // namespace jamgrid
