#include "scene/FallingBody.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Engine.h"

namespace jamgrid {

void FallingBody::Update() {
  float dt = float(GetEngine().GetTime().DeltaTime);
  velocity.y -= gravity * dt;
  auto& t = GetTransform();
  t.SetPosition(t.Position() + velocity * dt);
  float w = glm::length(angularVelocity);
  if (w > 0) t.SetRotation(glm::angleAxis(w * dt, angularVelocity / w) * t.Rotation());
}

}  // namespace jamgrid
