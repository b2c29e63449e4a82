/*
 * Judges whether a block rests, from its sleep, support, speed, spin and tilt.
 */
#include "scene/FallingBody.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"

namespace jamgrid {

float FallingBody::Flatness() const {
  glm::quat r = GetTransform().Rotation();
  float flat = 0;
  for (int k = 0; k < 3; ++k) {
    glm::vec3 axis(0);
    axis[k] = 1;
    // An axis pointing down counts like one pointing up; a 45 degree tilt gives 0.71.
    flat = std::max(flat, std::fabs((r * axis).y));
  }
  return flat;
}

bool FallingBody::IsResting() const {
  if (asleep) return true;
  return supported && glm::length(velocity) <= 0.05f && glm::length(angularVelocity) <= 0.5f && Flatness() > 0.999f;
}

}  // namespace jamgrid
