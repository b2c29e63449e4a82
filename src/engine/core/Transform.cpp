/*
 * Converts between Euler angles, look directions and quaternions, and works out an object's world
 * placement from its local position, rotation and scale. The local values are the stored state;
 * world values are computed on each call by recursing through the parents, so there is no cache to
 * refresh. World setters go the other way: they undo the parent's transform and store the local
 * result.
 */
#include "engine/core/Transform.h"

#include <cmath>

#include "engine/core/SceneObject.h"

namespace engine {

glm::quat EulerToQuat(const glm::vec3& degrees) {
  const glm::vec3 r = glm::radians(degrees);
  const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
  const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
  const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  // The rightmost factor acts on a vector first, so z turns before x and x before y; QuatToEuler
  // relies on this order.
  return qy * qx * qz;
}

namespace {
float Wrap360(float degrees) {
  // fmod keeps the sign, so -90 becomes 270. Results within 0.0005 of a full turn snap to 0, so
  // -0.0001 reads as 0 and not 359.9999.
  float d = std::fmod(degrees, 360.0f);
  if (d < 0) d += 360.0f;
  if (d >= 359.9995f) d = 0;
  return d;
}
}  // namespace

glm::vec3 QuatToEuler(const glm::quat& rotation) {
  // Undoes EulerToQuat: R = Ry * Rx * Rz. glm matrices are column-major, so R(row, col) = m[col][row].
  const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
  auto R = [&](int row, int col) { return m[col][row]; };
  // R(1, 2) is -sin x. Rounding can push it just past 1, where asin gives NaN, hence the clamp.
  // asin stays within 90 degrees of zero, so a 100 degree turn about x comes back as (80, 180,
  // 180).
  const float sinX = glm::clamp(-R(1, 2), -1.0f, 1.0f);
  float x = std::asin(sinX), y, z;
  if (std::abs(sinX) < 0.99999f) {
    y = std::atan2(R(0, 2), R(2, 2));
    z = std::atan2(R(1, 0), R(1, 1));
  } else {  // gimbal lock: put all the turn about y
    y = std::atan2(-R(2, 0), R(0, 0));
    z = 0;
  }
  return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up) {
  if (glm::dot(forward, forward) < 1e-12f) return glm::quat(1, 0, 0, 0);
  const glm::vec3 z = glm::normalize(forward);
  glm::vec3 x = glm::cross(up, z);
  if (glm::dot(x, x) < 1e-12f) {  // up parallel to forward: any perpendicular up will do
    x = glm::cross(std::abs(z.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0), z);
  }
  x = glm::normalize(x);
  // This operand order gives a basis with determinant 1, a pure rotation, which quat_cast needs.
  const glm::vec3 y = glm::cross(z, x);
  return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

Transform* Transform::Parent() const {
  SceneObject* p = owner_.Parent();
  return p ? &p->GetTransform() : nullptr;
}

void Transform::CopyLocalFrom(const Transform& other) {
  localPosition_ = other.localPosition_;
  localRotation_ = other.localRotation_;
  localScale_ = other.localScale_;
}

glm::mat4 Transform::LocalMatrix() const {
  glm::mat4 m = glm::mat4_cast(localRotation_);
  // Scaling the columns amounts to R * S: a point is scaled, then rotated, then moved.
  m[0] *= localScale_.x;
  m[1] *= localScale_.y;
  m[2] *= localScale_.z;
  m[3] = glm::vec4(localPosition_, 1.0f);
  return m;
}

glm::mat4 Transform::WorldMatrix() const {
  const Transform* p = Parent();
  return p ? p->WorldMatrix() * LocalMatrix() : LocalMatrix();
}

glm::vec3 Transform::Position() const {
  const Transform* p = Parent();
  return p ? glm::vec3(p->WorldMatrix() * glm::vec4(localPosition_, 1.0f)) : localPosition_;
}

void Transform::SetPosition(const glm::vec3& world) {
  const Transform* p = Parent();
  localPosition_ = p ? glm::vec3(glm::inverse(p->WorldMatrix()) * glm::vec4(world, 1.0f)) : world;
}

glm::quat Transform::Rotation() const {
  const Transform* p = Parent();
  return p ? glm::normalize(p->Rotation() * localRotation_) : localRotation_;
}

void Transform::SetRotation(const glm::quat& world) {
  const Transform* p = Parent();
  // From world = parent * local: a parent turned 30 degrees about y and a wanted 90 leave 60 to
  // store.
  localRotation_ = glm::normalize(p ? glm::inverse(p->Rotation()) * world : world);
}

glm::vec3 Transform::LossyScale() const {
  const Transform* p = Parent();
  return p ? p->LossyScale() * localScale_ : localScale_;
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
  return glm::vec3(WorldMatrix() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
  return glm::vec3(glm::inverse(WorldMatrix()) * glm::vec4(world, 1.0f));
}

glm::vec3 Transform::InverseTransformDirection(const glm::vec3& world) const {
  return glm::inverse(Rotation()) * world;
}

glm::vec3 Transform::TransformVector(const glm::vec3& local) const {
  return glm::vec3(WorldMatrix() * glm::vec4(local, 0.0f));
}

void Transform::Rotate(const glm::vec3& degrees, bool inWorld) {
  const glm::quat turn = EulerToQuat(degrees);
  if (inWorld) {
    // A turn multiplied on the left acts about the world axes, on the right about the local ones.
    SetRotation(turn * Rotation());
  } else {
    localRotation_ = glm::normalize(localRotation_ * turn);
  }
}

void Transform::RotateAround(const glm::vec3& point, const glm::vec3& axis, float degrees) {
  if (glm::dot(axis, axis) < 1e-12f) return;
  const glm::quat turn = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
  // Turns the offset from the point: about the origin and y, 90 degrees takes (0, 0, 1) to (1, 0,
  // 0).
  SetPosition(point + turn * (Position() - point));
  SetRotation(turn * Rotation());
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
  SetRotation(LookRotation(target - Position(), worldUp));
}

}  // namespace engine
