#pragma once
// The standard ease curves: f(0) = 0 and f(1) = 1, t in [0, 1] (clamped). Names are the ones
// tween arguments use ("easeOutExpo", "linear", ...); EaseFromName reads them case-insensitively.
#include <optional>
#include <string>

namespace engine {

enum class EaseType {
  Linear,
  EaseInQuad, EaseOutQuad, EaseInOutQuad,
  EaseInCubic, EaseOutCubic, EaseInOutCubic,
  EaseInQuart, EaseOutQuart, EaseInOutQuart,
  EaseInQuint, EaseOutQuint, EaseInOutQuint,
  EaseInSine, EaseOutSine, EaseInOutSine,
  EaseInExpo, EaseOutExpo, EaseInOutExpo,
  EaseInCirc, EaseOutCirc, EaseInOutCirc,
  EaseInBack, EaseOutBack, EaseInOutBack,
  EaseInBounce, EaseOutBounce, EaseInOutBounce,
  EaseInElastic, EaseOutElastic, EaseInOutElastic,
  Spring,
};

float Ease(EaseType type, float t);
std::optional<EaseType> EaseFromName(const std::string& name);
const char* EaseName(EaseType type);

}  // namespace engine
