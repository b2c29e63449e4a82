#pragma once
// A perspective camera: the renderer draws through it, pointer input casts rays through it.
// The camera looks along its object's Forward (+z); screen positions are pixels, y up.
#include <glm/glm.hpp>

#include <string>

#include "engine/core/Component.h"
#include "engine/physics/Physics.h"

namespace engine {

class Camera : public CloneableComponent<Camera> {
 public:
  float FieldOfView = 60;  // vertical, degrees
  float NearClip = 0.3f;
  float FarClip = 1000;
  // Width / height; 0 follows the screen (or the pixel rect when one is set).
  float Aspect = 0;
  glm::vec4 BackgroundColor{0, 0, 0, 1};
  // Draw order among cameras: lower first.
  int Depth = 0;
  // Layers this camera draws.
  uint32_t CullingMask = 0xffffffffu;
  // Name of a render target to draw into; empty draws to the screen. The renderer resolves it.
  std::string TargetTexture;

  float ResolvedAspect() const;
  // World to eye space, GL convention (eye looks down -z), so the z axis is flipped here.
  glm::mat4 ViewMatrix() const;
  glm::mat4 ProjectionMatrix() const;
  glm::mat4 ViewProjectionMatrix() const { return ProjectionMatrix() * ViewMatrix(); }

  // Ray from the camera through a screen point in pixels (x right, y up).
  Ray ScreenPointToRay(const glm::vec2& pixel) const;
  // Ray through a viewport point: (0,0) bottom-left, (1,1) top-right.
  Ray ViewportPointToRay(const glm::vec2& viewport) const;
  // Screen pixel (x, y) and distance in front of the camera (z) of a world point.
  glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;

  // The camera tagged "MainCamera", else the first enabled camera; nullptr without one.
  static Camera* Main(const Scene& scene);
};

}  // namespace engine
