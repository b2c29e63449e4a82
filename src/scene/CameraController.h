#pragma once
// The camera sits on a fixed orbit point and looks at the centre; a view turn rotates the box
// itself in front of it (through the session's SetRotation).
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {
class Camera;
}

namespace jamgrid {

class BoxSession;
class Background;

class CameraController : public engine::Component {
 public:
  static constexpr float phiMin = -70;
  static constexpr float phiMax = 70;

  float phi = 30;
  float theta = 45;
  float distFromCenter = 5;
  float targetDist = 5;
  float distMoveVel = 0;
  bool initDist = false;
  glm::vec3 center{0.0f};
  float game_phi = -30;
  bool lockRotation = false;

  // Found at start when not set.
  BoxSession* jamgrid = nullptr;
  Background* background = nullptr;

  virtual void MoveRotation(glm::vec2 delta);
  virtual void SetDistance(float distance);
  void ResetRotation(bool lock);
  float GamePhi() const { return game_phi; }
  engine::Camera* Cam() const { return cam; }

  void Start() override;
  void Update() override;
  // Puts the camera on its orbit point, looking at the centre.
  void PlaceCamera();

 private:
  engine::Camera* cam = nullptr;
};

}  // namespace jamgrid
