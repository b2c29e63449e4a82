#pragma once
// Turns pointer input into the two things a player does to the box: slide the grabbed block along
// its own axis, or turn the whole box. Also keeps the camera distance fitted to the screen shape
// and the box size. Abstract; each variant removes itself at creation unless it fits the platform.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/physics/Physics.h"
#include "model/Int3.h"

namespace engine {
class Camera;
}

namespace jamgrid {

class BoxSession;
class CameraController;
class Background;

// The camera distance at which the box (grown by half a cell on every side, for the goal's glow),
// played at `rotation`, lies wholly inside the camera's view on a screen of that aspect (w / h).
float BoxFitDistance(const engine::Camera& camera, const glm::quat& rotation, Int3 size, float aspect);

class JamgridController : public engine::Component {
 public:
  void Awake() override;
  void Start() override;

  // Positions are screen pixels, x right, y up.
  void Click(glm::vec3 position);
  void SetPrevPosition(glm::vec3 position);
  void Move(glm::vec3 position);
  void Release();
  void CheckScreenRatio();
  virtual bool isValidPlatform() const = 0;

  bool IsRotating() const { return cameraRotate; }
  float RotateSum() const { return rotateSum; }

  // True when the running platform is a phone or tablet (Android or iPhone).
  static bool isPlatformMobile();
  // Tests pick the answer; unset follows the build's platform.
  static inline int forcePlatformMobile = -1;

 protected:
  glm::vec3 PlanePoint(glm::vec3 screen) const;

  BoxSession* game = nullptr;
  engine::Camera* cam = nullptr;
  CameraController* cc = nullptr;
  Background* background = nullptr;
  glm::vec3 worldPrevMouse{0.0f};
  engine::Plane touchedPlane;
  bool cameraRotate = false;
  float rotateSum = 0;
  glm::vec3 prevMousePos{0.0f};
  int prevScreenWitdh = 0;
  int prevScreenHeight = 0;
  Int3 prevSize;
};

class JamgridController_Mouse : public JamgridController {
 public:
  bool isValidPlatform() const override { return !isPlatformMobile(); }
  void Update() override;
};

class JamgridController_Mobile : public JamgridController {
 public:
  bool isValidPlatform() const override { return isPlatformMobile(); }
  void Update() override;

 private:
  int prevTouchCount = 0;
  bool penDown = false;
};

class JamgridController_Tool : public JamgridController {
 public:
  bool isValidPlatform() const override { return false; }
  void Update() override;
};

}  // namespace jamgrid
