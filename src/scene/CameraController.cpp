/*
 * Places the camera on a sphere around center from phi, theta and distFromCenter, and glides it
 * when SetDistance changes the target distance. MoveRotation leaves the camera still and turns the
 * session's box instead, with game_phi tracking the pitch so that it can be limited.
 */
#include "scene/CameraController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/platform/Log.h"
#include "scene/Background.h"
#include "scene/BoxSession.h"

namespace jamgrid {

void CameraController::Start() {
  if (!jamgrid) jamgrid = GetScene().FindObjectOfType<BoxSession>();
  if (jamgrid) jamgrid->InitRotation();
  cam = GetComponent<engine::Camera>();
  if (!cam) {
    engine::Log::Error("null camera");
    GetScene().Destroy(this);
    return;
  }
  theta = 45;
  center = glm::vec3(0);
  if (!background) background = GetScene().FindObjectOfType<Background>();
  PlaceCamera();
}

void CameraController::PlaceCamera() {
  float p = glm::radians(phi), t = glm::radians(theta);
  // With phi 30, theta 45 and distance 5 the offset is about (3.06, 2.5, -3.06).
  glm::vec3 pos = center + distFromCenter * glm::vec3(std::cos(p) * std::cos(t), std::sin(p), -std::cos(p) * std::sin(t));
  auto& tr = GetTransform();
  tr.SetPosition(pos);
  tr.LookAt(center, glm::vec3(0, 1, 0));
  // The background is fitted to the camera's pose, so it must follow each placement.
  if (background) background->ResetTransform();
}

void CameraController::SetDistance(float distance) {
  // The first distance applies at once; later ones glide.
  if (!initDist) {
    initDist = true;
    distFromCenter = targetDist = distance;
    distMoveVel = 0;
    PlaceCamera();
    return;
  }
  targetDist = distance;
  // Speed is set from the gap so that a change takes about 0.3 seconds whatever its size: 5 to 8
  // runs at 10 units per second.
  distMoveVel = std::fabs(distance - distFromCenter) / 0.3f;
}

void CameraController::Update() {
  if (distMoveVel <= 0) return;
  float step = distMoveVel * float(GetEngine().GetTime().DeltaTime);
  float gap = targetDist - distFromCenter;
  // Landing exactly when less than a step remains prevents overshoot, and the negative speed ends
  // the updates.
  if (std::fabs(gap) < step) {
    distFromCenter = targetDist;
    distMoveVel = -1;
  } else {
    distFromCenter += gap > 0 ? step : -step;
  }
  PlaceCamera();
}

void CameraController::ResetRotation(bool lock) {
  lockRotation = lock;
  // Resets the tracked pitch alone; the box is not turned here.
  game_phi = -phi;
}

void CameraController::MoveRotation(glm::vec2 delta) {
  if (lockRotation || !jamgrid) return;
  glm::quat current = jamgrid->GetRotation();
  glm::vec3 up = current * glm::vec3(0, 1, 0);
  glm::quat yaw = glm::angleAxis(glm::radians(-delta.x / 6.0f), glm::normalize(up));
  current = yaw * current;
  jamgrid->SetRotation(current);

  // The box turns by the clamped difference: from 65, a drag of 90 asks for 75, stops at 70 and
  // turns it 5 degrees.
  float newPhi = std::clamp(game_phi + delta.y / 9.0f, phiMin, phiMax);
  float turn = newPhi - game_phi;
  game_phi = newPhi;
  if (turn != 0) {
    glm::vec3 right = GetTransform().Right();
    current = glm::angleAxis(glm::radians(turn), glm::normalize(right)) * current;
    jamgrid->SetRotation(current);
  }
}

}  // namespace jamgrid
