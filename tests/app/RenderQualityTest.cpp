/*
 * Checks PresetSamples against a table of base, preset, level and expected samples: preset 1 at
 * level 2 doubles 4 to 8 but leaves 16 alone.
 */
#include "app/RenderQuality.h"

#include <gtest/gtest.h>

namespace jamgrid {
namespace {

TEST(RenderQuality, TheLevelDoublesThePlayersMultisamplingWithinTheRenderersLimit) {
  const struct {
    int base, preset, level, samples;
  } cases[] = {{4, 0, 1, 4}, {4, 1, 2, 8}, {4, 2, 1, 4}, {16, 1, 2, 16}, {0, 1, 2, 0}, {1, 1, 2, 1}, {2, 0, 2, 4}};
  for (const auto& c : cases)
    EXPECT_EQ(PresetSamples(c.base, c.preset, c.level), c.samples) << c.base << " " << c.preset << " " << c.level;
}

}  // namespace
}  // namespace jamgrid
