#pragma once
// A value over time as keys: each key has a time, a value and the slopes into and out of it,
// and the curve runs between two keys as a cubic Hermite segment. Straight and eased runs are its
// special cases — straight is the Hermite segment whose slopes are the chord's, eased the one with
// flat slopes — and a held value (a step) keeps a key's value up to the next key. Clip tracks,
// the scene's drops and fades and the particles' over-life sizes and colours are all such curves;
// the value is a number or a colour.
#include <algorithm>
#include <vector>

namespace engine {

enum class CurveInterpolation {
  Hermite,  // by the keys' slopes
  Linear,   // straight from key to key
  Smooth,   // eased in and out at every key (flat slopes)
  Step,     // each key's value held up to the next
};

template <class T>
struct CurveKey {
  float Time = 0;
  T Value{};
  T InTangent{};   // slope into the key, value per second (Hermite only)
  T OutTangent{};  // slope out of the key
};

template <class T>
struct Curve {
  using Key = CurveKey<T>;

  std::vector<Key> Keys;  // by time
  CurveInterpolation Interpolation = CurveInterpolation::Hermite;

  Curve() = default;
  explicit Curve(std::vector<Key> keys, CurveInterpolation interpolation = CurveInterpolation::Hermite)
      : Keys(std::move(keys)), Interpolation(interpolation) {}

  // 0 at 0 to 1 at `time`, with flat ends.
  static Curve EaseInOut(float time) { return Curve({{0, T(0)}, {time, T(1)}}); }
  // 0 at 0 to 1 at `time`, straight.
  static Curve Linear(float time) { return Line(time, T(0), T(1)); }
  // `from` at 0 to `to` at `time`, straight: a Hermite segment along its chord.
  static Curve Line(float time, T from, T to) {
    const T slope = time > 0 ? (to - from) / time : T(0);
    return Curve({{0, from, slope, slope}, {time, to, slope, slope}});
  }

  // The value at `time`: the first and last keys' beyond them, `empty` without keys.
  T Evaluate(float time, T empty = T{}) const {
    if (Keys.empty()) return empty;
    if (time <= Keys.front().Time) return Keys.front().Value;
    if (time >= Keys.back().Time) return Keys.back().Value;
    auto next = std::upper_bound(Keys.begin(), Keys.end(), time, [](float t, const Key& k) { return t < k.Time; });
    const Key& b = *next;
    const Key& a = *(next - 1);
    const float span = b.Time - a.Time;
    if (span <= 0) return b.Value;
    const float s = (time - a.Time) / span;
    switch (Interpolation) {
      case CurveInterpolation::Step: return a.Value;
      case CurveInterpolation::Linear: return a.Value + (b.Value - a.Value) * s;
      case CurveInterpolation::Smooth: return Hermite(a.Value, T(0), b.Value, T(0), span, s);
      case CurveInterpolation::Hermite: break;
    }
    return Hermite(a.Value, a.OutTangent, b.Value, b.InTangent, span, s);
  }
  // Time of the last key (0 without keys).
  float LastKeyTime() const { return Keys.empty() ? 0 : Keys.back().Time; }
  bool Empty() const { return Keys.empty(); }

 private:
  static T Hermite(const T& p0, const T& m0, const T& p1, const T& m1, float span, float s) {
    const float s2 = s * s, s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    return h00 * p0 + h10 * span * m0 + h01 * p1 + h11 * span * m1;
  }
};

}  // namespace engine
