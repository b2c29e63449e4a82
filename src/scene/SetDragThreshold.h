#pragma once
// Sets the interface's drag threshold from the screen density, so a press becomes a drag after the
// same finger travel on every screen; then removes itself.
#include "engine/core/Component.h"

namespace jamgrid {

class SetDragThreshold : public engine::Component {
 public:
  float dragThresholdCM = 0.1f;
  float inchToCm = 2.54f;
  void Awake() override;
};

// Turns its object about the world's vertical axis, 15 degrees a second.
class RotateObject : public engine::Component {
 public:
  void Update() override;
};

}  // namespace jamgrid
