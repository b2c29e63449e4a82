/*
 * Turns a finger distance in centimetres into whole pixels, and spins an object at a steady rate
 * whatever the frame time.
 */
#include "scene/SetDragThreshold.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Engine.h"
#include "engine/ui/EventSystem.h"

namespace jamgrid {

void SetDragThreshold::Awake() {
  auto& engine = GetEngine();
  // At 320 dpi, 0.1 cm is 12.6, cut to 12 pixels.
  engine.GetEventSystem().PixelDragThreshold = int(dragThresholdCM * engine.GetScreen().Dpi / inchToCm);
  GetScene().Destroy(this);
}

void RotateObject::Update() {
  float deg = 15.0f * float(GetEngine().GetTime().DeltaTime);
  auto& t = GetTransform();
  t.SetRotation(glm::angleAxis(glm::radians(deg), glm::vec3(0, 1, 0)) * t.Rotation());
}

}  // namespace jamgrid
