/*
 * Moves objects a little each frame until their glide is done. A static call adds a component and
 * fills it in; its Update waits out the delay, notes where the object stands, then blends towards
 * the goal by the eased share of the elapsed time. A finished glide destroys its own component,
 * and IsMoving goes by whether one is present. Falling blocks instead integrate their own velocity
 * and spin.
 */
#include "scene/MotionTween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"

namespace jamgrid {

float Evaluate(Ease ease, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::OutExpo:
      // At t = 1 the formula alone gives 1 - 2^-10 = 0.999, so the end is returned as exactly 1.
      return t >= 1 ? 1 : 1 - std::pow(2.0f, -10 * t);
    case Ease::InOutExpo:
      if (t <= 0) return 0;
      if (t >= 1) return 1;
      return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
  }
  return t;
}

MotionTween* MotionTween::To(engine::SceneObject& object, std::optional<glm::vec3> localPosition,
                             std::optional<glm::vec3> localScale, float time, Ease ease, float delay, bool loop) {
  auto* t = object.AddComponent<MotionTween>();
  t->toPos = localPosition;
  t->toScale = localScale;
  t->time = time;
  t->ease = ease;
  t->delay = delay;
  t->loop = loop;
  return t;
}

MotionTween* MotionTween::FromTo(engine::SceneObject& object, glm::vec3 fromPosition, glm::vec3 localPosition,
                                 float time, Ease ease, float delay, bool loop) {
  object.GetTransform().SetLocalPosition(fromPosition);
  auto* t = To(object, localPosition, std::nullopt, time, ease, delay, loop);
  t->fromPos = fromPosition;
  t->started = true;
  return t;
}

void MotionTween::Stop(engine::SceneObject& object) {
  for (auto* t : object.GetComponents<MotionTween>()) object.GetScene().Destroy(t);
}

bool MotionTween::IsMoving(const engine::SceneObject& object) { return object.GetComponent<MotionTween>() != nullptr; }

void MotionTween::Apply(float f) {
  auto& tr = GetTransform();
  if (toPos && fromPos) tr.SetLocalPosition(*fromPos + (*toPos - *fromPos) * f);
  if (toScale && fromScale) tr.SetLocalScale(*fromScale + (*toScale - *fromScale) * f);
}

void MotionTween::Update() {
  float dt = float(GetEngine().GetTime().DeltaTime);
  if (!started) {
    if (delay > 0) {
      delay -= dt;
      if (delay > 0) return;
      // What is left of the frame counts: with 0.1 s of delay to go, a 0.25 s frame starts the
      // glide 0.15 s in.
      dt = -delay;
    }
    started = true;
    fromPos = GetTransform().LocalPosition();
    fromScale = GetTransform().LocalScale();
  }
  elapsed += dt;
  if (time <= 0 || elapsed >= time) {
    Apply(1);
    if (loop && time > 0) {
      // Keeps the overshoot: 2.3 s into a 2 s loop goes on at 0.3 s. A loop returns before
      // onComplete.
      elapsed = std::fmod(elapsed, time);
      Apply(Evaluate(ease, elapsed / time));
      return;
    }
    // Moved to a local first, so the callback does not live in the component being destroyed.
    auto done = std::move(onComplete);
    GetScene().Destroy(this);
    if (done) done();
    return;
  }
  Apply(Evaluate(ease, elapsed / time));
}

void FallingBody::Update() {
  float dt = float(GetEngine().GetTime().DeltaTime);
  velocity.y -= gravity * dt;
  auto& t = GetTransform();
  t.SetPosition(t.Position() + velocity * dt);
  float w = glm::length(angularVelocity);
  // Without spin there is no axis, and the division would be by zero.
  if (w > 0) t.SetRotation(glm::angleAxis(w * dt, angularVelocity / w) * t.Rotation());
}

}  // namespace jamgrid
