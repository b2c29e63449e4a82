/*
 * Converts between world space, eye space and screen pixels for a perspective camera. The matrices
 * are rebuilt from the transform and the public fields on each call, so a change to either takes
 * effect at once. Points reach the screen through view and then projection, while picking rays run
 * the same product inverted.
 */
#include "engine/core/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Engine.h"

namespace engine {

float Camera::ResolvedAspect() const {
  if (Aspect > 0) return Aspect;
  const Screen& s = GetEngine().GetScreen();
  return s.Height > 0 ? float(s.Width) / float(s.Height) : 1.0f;
}

glm::mat4 Camera::ViewMatrix() const {
  const Transform& t = Object().GetTransform();
  // Eye frame without scale; flipping z turns our left-handed frame into GL's right-handed eye.
  glm::mat4 eye = glm::mat4_cast(t.Rotation());
  eye[3] = glm::vec4(t.Position(), 1.0f);
  glm::mat4 flip(1.0f);
  flip[2][2] = -1.0f;
  return flip * glm::inverse(eye);
}

glm::mat4 Camera::ProjectionMatrix() const {
  return glm::perspective(glm::radians(FieldOfView), ResolvedAspect(), NearClip, FarClip);
}

Ray Camera::ViewportPointToRay(const glm::vec2& viewport) const {
  const glm::mat4 inv = glm::inverse(ViewProjectionMatrix());
  const glm::vec2 ndc = viewport * 2.0f - 1.0f;
  glm::vec4 nearPoint = inv * glm::vec4(ndc, -1.0f, 1.0f);
  glm::vec4 farPoint = inv * glm::vec4(ndc, 1.0f, 1.0f);
  // The inverse projection leaves w different from 1, so both points need this divide before their
  // difference is a world direction.
  nearPoint /= nearPoint.w;
  farPoint /= farPoint.w;
  Ray ray;
  ray.Origin = glm::vec3(nearPoint);
  ray.Direction = glm::normalize(glm::vec3(farPoint - nearPoint));
  return ray;
}

Ray Camera::ScreenPointToRay(const glm::vec2& pixel) const {
  const Screen& s = GetEngine().GetScreen();
  return ViewportPointToRay({pixel.x / float(s.Width), pixel.y / float(s.Height)});
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
  const glm::vec4 eye = ViewMatrix() * glm::vec4(world, 1.0f);
  glm::vec4 clip = ProjectionMatrix() * eye;
  // Here w equals the distance in front of the eye, so a point in the camera's own plane would
  // divide by zero. Behind the camera w is negative and x and y come out mirrored; a negative z in
  // the result tells that case apart.
  if (clip.w == 0) clip.w = 1e-6f;
  const glm::vec2 ndc = glm::vec2(clip) / clip.w;
  const Screen& s = GetEngine().GetScreen();
  return {(ndc.x + 1) * 0.5f * float(s.Width), (ndc.y + 1) * 0.5f * float(s.Height), -eye.z};
}

Camera* Camera::Main(const Scene& scene) {
  for (SceneObject* o : scene.FindAllWithTag("MainCamera"))
    if (auto* c = o->GetComponent<Camera>(); c && c->IsActiveAndEnabled()) return c;
  for (Camera* c : scene.FindObjectsOfType<Camera>())
    if (c->IsActiveAndEnabled()) return c;
  return nullptr;
}

}  // namespace engine
