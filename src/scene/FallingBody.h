#pragma once
// Free fall under gravity with a spin, for the blocks of a collapsing box. The engine has no
// dynamics of its own; a falling block needs nothing more than this.
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace jamgrid {

class FallingBody : public engine::Component {
 public:
  glm::vec3 velocity{0.0f};
  glm::vec3 angularVelocity{0.0f};  // radians per second
  float gravity = 9.81f;
  void Update() override;
};

}  // namespace jamgrid
