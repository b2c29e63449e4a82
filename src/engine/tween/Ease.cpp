/*
 * Maps progress between 0 and 1 onto an easing curve, and converts curve types to and from names.
 * Ease clamps its input, pins both ends and then evaluates one formula chosen by type; between the
 * ends the back, elastic and spring curves can leave the 0 to 1 range. Both name functions search
 * the same table, so a type needs a row there to be found by name.
 */
#include "engine/tween/Ease.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace engine {

namespace {

constexpr float PI = 3.14159265358979f;

// Four pieces of one parabola, each shifted sideways and up. As d * d equals n, the first reaches
// exactly 1 at t = 1 / d, and the later ones dip to 0.75, 0.9375 and 0.984375 between bounces. For
// t = 0.5 the second piece gives 0.765625.
float OutBounce(float t) {
  const float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

struct Named {
  EaseType type;
  const char* name;
};

// EaseName returns these spellings as they stand, while EaseFromName ignores their case.
const Named NAMES[] = {
    {EaseType::Linear, "linear"},
    {EaseType::EaseInQuad, "easeInQuad"},       {EaseType::EaseOutQuad, "easeOutQuad"},
    {EaseType::EaseInOutQuad, "easeInOutQuad"}, {EaseType::EaseInCubic, "easeInCubic"},
    {EaseType::EaseOutCubic, "easeOutCubic"},   {EaseType::EaseInOutCubic, "easeInOutCubic"},
    {EaseType::EaseInQuart, "easeInQuart"},     {EaseType::EaseOutQuart, "easeOutQuart"},
    {EaseType::EaseInOutQuart, "easeInOutQuart"}, {EaseType::EaseInQuint, "easeInQuint"},
    {EaseType::EaseOutQuint, "easeOutQuint"},   {EaseType::EaseInOutQuint, "easeInOutQuint"},
    {EaseType::EaseInSine, "easeInSine"},       {EaseType::EaseOutSine, "easeOutSine"},
    {EaseType::EaseInOutSine, "easeInOutSine"}, {EaseType::EaseInExpo, "easeInExpo"},
    {EaseType::EaseOutExpo, "easeOutExpo"},     {EaseType::EaseInOutExpo, "easeInOutExpo"},
    {EaseType::EaseInCirc, "easeInCirc"},       {EaseType::EaseOutCirc, "easeOutCirc"},
    {EaseType::EaseInOutCirc, "easeInOutCirc"}, {EaseType::EaseInBack, "easeInBack"},
    {EaseType::EaseOutBack, "easeOutBack"},     {EaseType::EaseInOutBack, "easeInOutBack"},
    {EaseType::EaseInBounce, "easeInBounce"},   {EaseType::EaseOutBounce, "easeOutBounce"},
    {EaseType::EaseInOutBounce, "easeInOutBounce"}, {EaseType::EaseInElastic, "easeInElastic"},
    {EaseType::EaseOutElastic, "easeOutElastic"}, {EaseType::EaseInOutElastic, "easeInOutElastic"},
    {EaseType::Spring, "spring"},
};

std::string Lower(const std::string& s) {
  std::string out = s;
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char can hold.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

float Ease(EaseType type, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  // Exact ends for every curve, so a finished tween lands on its target.
  if (t == 0.0f) return 0.0f;
  // Some formulas only come close to the ends: easeOutExpo would stop at about 0.999 here.
  if (t == 1.0f) return 1.0f;
  // Sets how far the back curves overshoot; with this value easeInBack dips to about -0.1 near t =
  // 0.42.
  const float back = 1.70158f;
  switch (type) {
    case EaseType::Linear: return t;
    case EaseType::EaseInQuad: return t * t;
    // The out curves are the in curves turned around, 1 - in(1 - t): t = 0.25 gives 0.4375.
    case EaseType::EaseOutQuad: return 1 - (1 - t) * (1 - t);
    case EaseType::EaseInOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
    case EaseType::EaseInCubic: return t * t * t;
    case EaseType::EaseOutCubic: return 1 - std::pow(1 - t, 3.0f);
    case EaseType::EaseInOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
    case EaseType::EaseInQuart: return std::pow(t, 4.0f);
    case EaseType::EaseOutQuart: return 1 - std::pow(1 - t, 4.0f);
    // The in-out curves join two half-size copies at t = 0.5. The factor is 2 to the power minus
    // one, here 8, so that the first half ends at 8 * 0.0625 = 0.5, where the second begins.
    case EaseType::EaseInOutQuart: return t < 0.5f ? 8 * std::pow(t, 4.0f) : 1 - std::pow(-2 * t + 2, 4.0f) / 2;
    case EaseType::EaseInQuint: return std::pow(t, 5.0f);
    case EaseType::EaseOutQuint: return 1 - std::pow(1 - t, 5.0f);
    case EaseType::EaseInOutQuint: return t < 0.5f ? 16 * std::pow(t, 5.0f) : 1 - std::pow(-2 * t + 2, 5.0f) / 2;
    case EaseType::EaseInSine: return 1 - std::cos(t * PI / 2);
    case EaseType::EaseOutSine: return std::sin(t * PI / 2);
    case EaseType::EaseInOutSine: return -(std::cos(PI * t) - 1) / 2;
    case EaseType::EaseInExpo: return std::pow(2.0f, 10 * t - 10);
    case EaseType::EaseOutExpo: return 1 - std::pow(2.0f, -10 * t);
    case EaseType::EaseInOutExpo:
      return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
    // Follows a quarter circle: t = 0.6 gives 1 - 0.8 = 0.2.
    case EaseType::EaseInCirc: return 1 - std::sqrt(1 - t * t);
    case EaseType::EaseOutCirc: return std::sqrt(1 - (t - 1) * (t - 1));
    case EaseType::EaseInOutCirc:
      return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2 : (std::sqrt(1 - std::pow(-2 * t + 2, 2.0f)) + 1) / 2;
    case EaseType::EaseInBack: return (back + 1) * t * t * t - back * t * t;
    case EaseType::EaseOutBack: return 1 + (back + 1) * std::pow(t - 1, 3.0f) + back * std::pow(t - 1, 2.0f);
    case EaseType::EaseInOutBack: {
      // Each half is drawn at half height, which would halve the overshoot as well; the larger
      // factor, about 2.595, keeps the dip near -0.1.
      const float c = back * 1.525f;
      return t < 0.5f ? (std::pow(2 * t, 2.0f) * ((c + 1) * 2 * t - c)) / 2
                      : (std::pow(2 * t - 2, 2.0f) * ((c + 1) * (t * 2 - 2) + c) + 2) / 2;
    }
    case EaseType::EaseInBounce: return 1 - OutBounce(1 - t);
    case EaseType::EaseOutBounce: return OutBounce(t);
    // Mirrored bounce in the first half, plain bounce in the second: t = 0.25 gives (1 - 0.765625)
    // / 2, about 0.117.
    case EaseType::EaseInOutBounce: return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    case EaseType::EaseInElastic: {
      const float c = 2 * PI / 3;
      // A sine with a period of 0.3 in t, under an envelope that doubles with every 0.1. The shift
      // of 10.75 puts the sine at -1 when t = 1, so the curve arrives at 1.
      return -std::pow(2.0f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * c);
    }
    case EaseType::EaseOutElastic: {
      const float c = 2 * PI / 3;
      return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * c) + 1;
    }
    case EaseType::EaseInOutElastic: {
      const float c = 2 * PI / 4.5f;
      // The shift of 11.125 puts the sine at -1 when t = 0.5, so both halves meet at 0.5.
      return t < 0.5f ? -(std::pow(2.0f, 20 * t - 10) * std::sin((20 * t - 11.125f) * c)) / 2
                      : (std::pow(2.0f, -20 * t + 10) * std::sin((20 * t - 11.125f) * c)) / 2 + 1;
    }
    case EaseType::Spring:
      // The sine swings faster as t grows while the power of (1 - t) damps it. Both that term and
      // the last factor's extra fade out towards t = 1, leaving 1.
      return (std::sin(t * PI * (0.2f + 2.5f * t * t * t)) * std::pow(1 - t, 2.2f) + t) * (1 + 1.2f * (1 - t));
  }
  // Reached only by a value outside the listed types, which then behaves as linear.
  return t;
}

// An unknown name gives an empty optional, leaving the choice of fallback to the caller.
std::optional<EaseType> EaseFromName(const std::string& name) {
  const std::string wanted = Lower(name);
  for (const Named& n : NAMES)
    if (Lower(n.name) == wanted) return n.type;
  return std::nullopt;
}

// Returns a string literal, so the pointer stays valid and must not be freed.
const char* EaseName(EaseType type) {
  for (const Named& n : NAMES)
    if (n.type == type) return n.name;
  return "linear";
}

}  // namespace engine
