#pragma once
// Position and scale glides of scene objects, and the free fall of a collapsing box's blocks. Each
// runs as a component on the object it moves, so it ends with the object.
#include <functional>
#include <optional>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace jamgrid {

enum class Ease { Linear, OutExpo, InOutExpo };
float Evaluate(Ease ease, float t);

class MotionTween : public engine::Component {
 public:
  // Glides the object's local position and/or scale to the given values over `time` seconds,
  // after `delay`; with `loop` it starts again from the beginning each time it ends.
  static MotionTween* To(engine::SceneObject& object, std::optional<glm::vec3> localPosition,
                         std::optional<glm::vec3> localScale, float time, Ease ease, float delay = 0,
                         bool loop = false);
  // As To, from `fromPosition` (set at once) to `localPosition`.
  static MotionTween* FromTo(engine::SceneObject& object, glm::vec3 fromPosition, glm::vec3 localPosition,
                             float time, Ease ease, float delay = 0, bool loop = false);
  // Stops every glide on the object where it stands.
  static void Stop(engine::SceneObject& object);
  static bool IsMoving(const engine::SceneObject& object);

  std::function<void()> onComplete;
  void Update() override;

 private:
  void Apply(float f);
  std::optional<glm::vec3> fromPos, toPos, fromScale, toScale;
  float time = 0, delay = 0, elapsed = 0;
  Ease ease = Ease::Linear;
  bool loop = false;
  bool started = false;
};

// Falls under gravity with a spin; for the blocks of a collapsing box.
class FallingBody : public engine::Component {
 public:
  glm::vec3 velocity{0.0f};
  glm::vec3 angularVelocity{0.0f};  // radians per second
  float gravity = 9.81f;
  void Update() override;
};

}  // namespace jamgrid
