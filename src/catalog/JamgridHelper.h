#pragma once
// Fixed tuning values several parts of the game read, and a few small utilities.
#include "engine/core/Screen.h"
#include "model/Block.h"

namespace jamgrid {

class JamgridHelper {
 public:
  static constexpr int AdUndoCount = 2;
  static constexpr int AdHintCount = 1;
  static constexpr int DailyUndoCount = 2;
  static constexpr int DailyHintCount = 2;
  static constexpr bool ShowDebugUI = false;
  // The gift box refills after this long.
  static constexpr int RewardPeriodHour = 6;
  static constexpr int RewardPeriodMinute = 0;
  static constexpr const char* BundleVersion = "1.25.5";

  // Built for Android or iOS.
  static bool isPlatformMobile();
  // Each channel, alpha included: a * factorA + b * factorB.
  static Color MixColor(const Color& colorA, const Color& colorB, float factorA, float factorB);
  // The safe area is shorter than the screen (a notch or a rounded corner takes part of it).
  static bool IsIphoneX(const engine::Screen& screen);
  // Moves a hint looks ahead; the same for every stage.
  static int HintMoveCount(int bestMove);
};

}  // namespace jamgrid
