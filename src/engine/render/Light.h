#pragma once
// The scene's key light: a directional light shining along its object's Forward. The renderer uses
// the first active one; without any it lights from the upper left front.
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

class Light : public CloneableComponent<Light> {
 public:
  glm::vec3 Color{1.0f, 0.98f, 0.95f};
  float Intensity = 0.8f;
  // Hemisphere ambient: the colour from straight above and from straight below.
  glm::vec3 SkyColor{0.44f, 0.46f, 0.52f};
  glm::vec3 GroundColor{0.26f, 0.24f, 0.25f};
};

}  // namespace engine
