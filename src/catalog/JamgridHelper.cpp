/*
 * Stateless helpers: a compile-time platform test, a weighted colour mix, a safe-area test and the
 * hint length.
 */
#include "catalog/JamgridHelper.h"

#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

namespace jamgrid {

bool JamgridHelper::isPlatformMobile() {
#if defined(__ANDROID__)
  return true;
#elif defined(__APPLE__) && TARGET_OS_IPHONE
  return true;
#else
  return false;
#endif
}

// Nothing is clamped or normalised here: factors 0.25 and 0.75 blend, while 1 and 1 add the
// channels.
Color JamgridHelper::MixColor(const Color& a, const Color& b, float factorA, float factorB) {
  return Color{a.r * factorA + b.r * factorB, a.g * factorA + b.g * factorB,
               a.b * factorA + b.b * factorB, a.a * factorA + b.a * factorB};
}

bool JamgridHelper::IsIphoneX(const engine::Screen& screen) {
  return screen.SafeArea.Height < static_cast<float>(screen.Height);
}

int JamgridHelper::HintMoveCount(int bestMove) {
  (void)bestMove;
  return 5;
}

}  // namespace jamgrid
