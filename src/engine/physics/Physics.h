#pragma once
// Kinematic contacts and ray casts. No dynamics: colliders move with their objects, the engine
// reports which trigger pairs started and stopped touching each frame, and answers ray casts.
#include <glm/glm.hpp>

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Layers.h"

namespace engine {

struct Ray {
  glm::vec3 Origin{0.0f};
  glm::vec3 Direction{0, 0, 1};  // unit length
  glm::vec3 GetPoint(float distance) const { return Origin + Direction * distance; }
};

// Plane through the points p with dot(Normal, p) + Distance = 0.
struct Plane {
  glm::vec3 Normal{0, 1, 0};
  float Distance = 0;
  static Plane FromNormalAndPoint(const glm::vec3& normal, const glm::vec3& point);
  // Distance along the ray to the plane; false when parallel or behind the origin.
  bool Raycast(const Ray& ray, float& distance) const;
};

class Collider;

struct RaycastHit {
  Collider* HitCollider = nullptr;
  SceneObject* Object = nullptr;
  glm::vec3 Point{0.0f};
  glm::vec3 Normal{0.0f};
  float Distance = 0;
};

// An oriented box in the object's local space: Center and Size, turned and scaled with the object.
class Collider : public CloneableComponent<Collider> {
 public:
  glm::vec3 Center{0.0f};
  glm::vec3 Size{1.0f};
  // Triggers report contacts; a collider that is not a trigger is only hit by rays and reports
  // contacts with triggers.
  bool IsTrigger = true;

  void OnEnable() override;
  void OnDisable() override;

  // The box in world space: centre, the three half-axes (scaled).
  struct WorldBox {
    glm::vec3 Center;
    glm::vec3 Axis[3];  // unit
    glm::vec3 Half;
  };
  WorldBox GetWorldBox() const;
};

using BoxCollider = Collider;

class Physics {
 public:
  void Register(Collider* c);
  void Unregister(Collider* c);

  // Nearest hit among enabled colliders on the layers of `layerMask` within maxDistance.
  bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = 3.4e38f, uint32_t layerMask = ALL_LAYERS) const;
  // Finds touching trigger pairs and sends OnTriggerEnter / OnTriggerExit to both objects.
  void UpdateContacts();
  // True when the two boxes overlap (touching counts).
  static bool Overlap(const Collider::WorldBox& a, const Collider::WorldBox& b);
  static bool RayBox(const Ray& ray, const Collider::WorldBox& box, float& distance, glm::vec3& normal);

  size_t ContactCount() const { return contacts_.size(); }

 private:
  std::vector<Collider*> colliders_;
  std::vector<std::pair<Collider*, Collider*>> contacts_;  // current touching pairs, in registration order
  std::vector<std::pair<Collider*, Collider*>> scratch_;
  std::vector<Collider::WorldBox> boxes_;
};

}  // namespace engine
