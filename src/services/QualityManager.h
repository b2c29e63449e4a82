#pragma once
// The game's graphics quality: recorded (and stored under "QUALITY_LEVEL"), reported to analytics
// as the "graphic" user property, and read by the view setup as its anti-aliasing level. Every
// start records Low. Selecting a preset selects the engine's rendering preset of that index (how
// finely models are built, engine/render/RenderPreset.h); the view installs a handler for what
// else follows the preset and the anti-aliasing level (its multisampling).
#include <functional>

#include "engine/render/RenderPreset.h"

namespace engine {
class PreferenceStore;
}

namespace jamgrid {

class QualityManager {
 public:
  enum class Quality { Low = 0, High = 1 };
  static constexpr const char* prefs_key = "QUALITY_LEVEL";
  static constexpr int LowPreset = engine::RenderPresets::Low;
  static constexpr int HighPreset = engine::RenderPresets::High;
  static constexpr int ARPreset = engine::RenderPresets::AR;

  // Gets the preset index and the anti-aliasing level whenever either changes.
  using PresetHandler = std::function<void(int preset, int antialiasingLevel)>;

  // `prefs` is not owned; nullptr: nothing is stored.
  static void Configure(engine::PreferenceStore* prefs);
  static void SetPresetHandler(PresetHandler handler);

  // At start-up: SetQuality(Low).
  static void Init();
  static void SetQuality(Quality q);
  static Quality QualityLevel();
  // Also stores the value under "QUALITY_LEVEL".
  static void SetQualityLevel(Quality q);
  // 2 for High, otherwise 1.
  static int AntialiasingLevel();
  static int Preset();

  static void SetQualityLow();
  static void SetQualityHigh();
  static void SetQualityAR();
  // The AR preset when `isAR`, else the preset of the recorded quality.
  static void SetQualityAR(bool isAR);
};

// The lower-case name of a quality ("low", "high").
const char* QualityName(QualityManager::Quality q);

}  // namespace jamgrid
