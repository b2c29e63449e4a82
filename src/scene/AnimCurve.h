#pragma once
// A curve of time: keys with values and tangents, evaluated as cubic Hermite segments. The scene
// supplies curves for the block drops, the target's exit and the wall's hiding.
#include <vector>

namespace jamgrid {

struct AnimCurveKey {
  float time = 0;
  float value = 0;
  float inTangent = 0;
  float outTangent = 0;
};

class AnimCurve {
 public:
  AnimCurve() = default;
  explicit AnimCurve(std::vector<AnimCurveKey> keys) : keys_(std::move(keys)) {}
  // 0 -> 0 and `time` -> 1 with flat ends.
  static AnimCurve EaseInOut(float time);
  // 0 -> 0 and `time` -> 1, straight.
  static AnimCurve Linear(float time);
  // 0 -> `from` and `time` -> `to`, straight.
  static AnimCurve Line(float time, float from, float to);

  // Clamped to the first and last key outside their range; 0 without keys.
  float Evaluate(float time) const;
  // Time of the last key (0 without keys).
  float LastKeyTime() const;
  bool Empty() const { return keys_.empty(); }
  const std::vector<AnimCurveKey>& Keys() const { return keys_; }

 private:
  std::vector<AnimCurveKey> keys_;
};

}  // namespace jamgrid
