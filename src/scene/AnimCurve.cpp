/*
 * Builds two-key curves and evaluates keyed ones by finding the two keys around a time and
 * blending their values and tangents. The search needs keys sorted by ascending time.
 */
#include "scene/AnimCurve.h"

#include <algorithm>

namespace jamgrid {

AnimCurve AnimCurve::EaseInOut(float time) { return AnimCurve({{0, 0, 0, 0}, {time, 1, 0, 0}}); }

AnimCurve AnimCurve::Linear(float time) { return Line(time, 0, 1); }

AnimCurve AnimCurve::Line(float time, float from, float to) {
  // Equal tangents at both ends reduce the cubic to a straight line; a zero time would otherwise
  // divide by zero.
  float slope = time > 0 ? (to - from) / time : 0;
  return AnimCurve({{0, from, slope, slope}, {time, to, slope, slope}});
}

float AnimCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0;
  if (time <= keys_.front().time) return keys_.front().value;
  if (time >= keys_.back().time) return keys_.back().value;
  auto it = std::upper_bound(keys_.begin(), keys_.end(), time,
                             [](float t, const AnimCurveKey& k) { return t < k.time; });
  // The range checks above ensure that a key lies on both sides of time, so it - 1 is valid.
  const AnimCurveKey& b = *it;
  const AnimCurveKey& a = *(it - 1);
  float span = b.time - a.time;
  if (span <= 0) return b.value;
  float s = (time - a.time) / span;
  float s2 = s * s, s3 = s2 * s;
  // Tangents are per unit of time, hence the factor span below. EaseInOut(2) at 0.5 gives s = 0.25
  // and h01 = 0.15625, which is the result.
  float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
  return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

float AnimCurve::LastKeyTime() const { return keys_.empty() ? 0 : keys_.back().time; }

}  // namespace jamgrid
