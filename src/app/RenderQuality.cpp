#include "app/RenderQuality.h"

#include <algorithm>

namespace jamgrid {

int PresetSamples(int baseSamples, int preset, int antialiasingLevel) {
  (void)preset;  // the three presets differ only in what the AR preview would add, which the desktop has not
  if (baseSamples <= 1) return baseSamples;  // multisampling off stays off
  int samples = baseSamples;
  for (int level = 1; level < antialiasingLevel; ++level) samples *= 2;
  return std::min(samples, 16);
}

}  // namespace jamgrid
