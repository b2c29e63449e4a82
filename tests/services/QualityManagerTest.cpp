/*
 * Checks how the static quality setting is stored, reported to analytics and turned into a render
 * preset with an anti-aliasing level. The fixture installs a handler that records each preset and
 * level applied, so a test makes a call and looks at the last pair.
 */
#include "services/QualityManager.h"

#include <gtest/gtest.h>

#include "engine/platform/PreferenceStore.h"
#include "services/RecordingServices.h"

namespace jamgrid {
namespace {

using Q = QualityManager;

struct QualityWorld : ::testing::Test {
  engine::MemoryPreferenceStore prefs;
  RecordingServices services;
  std::vector<std::pair<int, int>> applied;  // (preset, anti-aliasing level)
  void SetUp() override {
    Q::Configure(&prefs);
    Q::SetPresetHandler([this](int preset, int level) { applied.emplace_back(preset, level); });
    // Drops anything applied while the handler was being installed.
    applied.clear();
  }
  // The handler captures this fixture and must be removed before it is destroyed.
  void TearDown() override {
    Q::SetPresetHandler(nullptr);
    Q::Configure(nullptr);
  }
};

TEST_F(QualityWorld, EveryStartRecordsLowStoresItReportsItAndUsesOneLevel) {
  prefs.SetInt("QUALITY_LEVEL", 1);  // what an earlier run may have left: never read back
  // Starting from High shows that Init really resets the quality to Low.
  Q::SetQualityLevel(Q::Quality::High);
  Q::Init();
  EXPECT_EQ(Q::QualityLevel(), Q::Quality::Low);
  EXPECT_EQ(prefs.GetInt("QUALITY_LEVEL", -1), 0);
  EXPECT_EQ(services.UserProperties("graphic"), std::vector<std::string>{"graphic low"});
  EXPECT_EQ(Q::AntialiasingLevel(), 1);
  EXPECT_EQ(applied.back(), (std::pair<int, int>{Q::LowPreset, 1}));
}

TEST_F(QualityWorld, HighDoublesTheLevelAndThePresetsFollowTheQuality) {
  Q::SetQuality(Q::Quality::High);
  EXPECT_EQ(prefs.GetInt("QUALITY_LEVEL", -1), 1);
  EXPECT_EQ(services.UserProperties("graphic"), std::vector<std::string>{"graphic high"});
  EXPECT_EQ(Q::AntialiasingLevel(), 2);
  const struct {
    std::function<void()> call;
    int preset;
  } cases[] = {{[] { Q::SetQualityAR(true); }, Q::ARPreset},
               {[] { Q::SetQualityAR(false); }, Q::HighPreset},
               {[] { Q::SetQualityLow(); }, Q::LowPreset},
               {[] { Q::SetQualityAR(); }, Q::ARPreset},
               {[] { Q::SetQualityHigh(); }, Q::HighPreset}};
  for (const auto& c : cases) {
    c.call();
    // The level stays 2 even for the low preset: it follows the stored quality, not the preset.
    // Leaving AR likewise returns to the preset of the current quality, High here and Low at the
    // end.
    EXPECT_EQ(applied.back(), (std::pair<int, int>{c.preset, 2}));
    EXPECT_EQ(engine::RenderPresets::Selected(), c.preset) << "the engine builds its models for this preset";
  }
  Q::SetQuality(Q::Quality::Low);
  Q::SetQualityAR(false);
  EXPECT_EQ(applied.back(), (std::pair<int, int>{Q::LowPreset, 1}));
}

}  // namespace
}  // namespace jamgrid
