/*
 * Keeps a list of enabled colliders and answers two questions about their world-space boxes: what
 * a ray hits first, and which pairs began or stopped touching. Colliders join and leave the list
 * through OnEnable and OnDisable. UpdateContacts compares the pairs overlapping now with those
 * kept from the last call, stores the new set and only then calls the hooks. Boxes are computed
 * from the transforms for each query, so a moved object needs no notice to this code.
 */
#include "engine/physics/Physics.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"

namespace engine {

Plane Plane::FromNormalAndPoint(const glm::vec3& normal, const glm::vec3& point) {
  const glm::vec3 n = glm::normalize(normal);
  // Solves dot(n, p) + Distance = 0 for the given point: normal (0, 2, 0) and point (0, 3, 0) give
  // n = (0, 1, 0) and Distance = -3. The normal must not be zero.
  return Plane{n, -glm::dot(n, point)};
}

bool Plane::Raycast(const Ray& ray, float& distance) const {
  const float denom = glm::dot(Normal, ray.Direction);
  if (std::abs(denom) < 1e-8f) {
    distance = 0;
    return false;
  }
  // For the plane y = 3, a ray from y = 10 straight down gives -(10 - 3) / -1 = 7. A plane behind
  // the origin leaves a negative value in `distance` along with the false result.
  distance = -(glm::dot(Normal, ray.Origin) + Distance) / denom;
  return distance > 0;
}

void Collider::OnEnable() { GetEngine().GetPhysics().Register(this); }
void Collider::OnDisable() { GetEngine().GetPhysics().Unregister(this); }

Collider::WorldBox Collider::GetWorldBox() const {
  const glm::mat4 m = Object().GetTransform().WorldMatrix();
  WorldBox box;
  box.Center = glm::vec3(m * glm::vec4(Center, 1.0f));
  for (int i = 0; i < 3; ++i) {
    // Column i of the matrix is the object's axis i times its scale, so its length takes Size to
    // world units: size 2 at scale 3 gives a half of 3. A zero scale yields a zero axis instead of
    // a division by zero.
    const glm::vec3 axis(m[i]);
    const float len = glm::length(axis);
    box.Axis[i] = len > 0 ? axis / len : glm::vec3(0.0f);
    box.Half[i] = 0.5f * std::abs(Size[i]) * len;
  }
  return box;
}

void Physics::Register(Collider* c) {
  if (std::find(colliders_.begin(), colliders_.end(), c) == colliders_.end()) colliders_.push_back(c);
}

void Physics::Unregister(Collider* c) {
  colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), c), colliders_.end());
  // A collider that goes away leaves its contacts without exit calls.
  contacts_.erase(std::remove_if(contacts_.begin(), contacts_.end(),
                                 [&](auto& p) { return p.first == c || p.second == c; }),
                  contacts_.end());
}

bool Physics::Overlap(const Collider::WorldBox& a, const Collider::WorldBox& b) {
  // Separating axis test: 3 + 3 face axes and 9 edge cross products.
  constexpr float EPS = 1e-6f;
  float R[3][3], AbsR[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      R[i][j] = glm::dot(a.Axis[i], b.Axis[j]);
      // When two edges are nearly parallel their cross product is close to zero, and so are both
      // sides of its test; EPS keeps rounding from passing for a gap.
      AbsR[i][j] = std::abs(R[i][j]) + EPS;
    }
  const glm::vec3 d = b.Center - a.Center;
  const float t[3] = {glm::dot(d, a.Axis[0]), glm::dot(d, a.Axis[1]), glm::dot(d, a.Axis[2])};
  for (int i = 0; i < 3; ++i) {
    const float rb = b.Half[0] * AbsR[i][0] + b.Half[1] * AbsR[i][1] + b.Half[2] * AbsR[i][2];
    if (std::abs(t[i]) > a.Half[i] + rb) return false;
  }
  for (int j = 0; j < 3; ++j) {
    const float ra = a.Half[0] * AbsR[0][j] + a.Half[1] * AbsR[1][j] + a.Half[2] * AbsR[2][j];
    const float tj = t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j];
    if (std::abs(tj) > ra + b.Half[j]) return false;
  }
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      // The axis tested is a.Axis[i] x b.Axis[j]. It is perpendicular to both, so only the other
      // two half sizes of each box project onto it.
      const float ra = a.Half[i1] * AbsR[i2][j] + a.Half[i2] * AbsR[i1][j];
      const float rb = b.Half[j1] * AbsR[i][j2] + b.Half[j2] * AbsR[i][j1];
      const float tl = std::abs(t[i2] * R[i1][j] - t[i1] * R[i2][j]);
      if (tl > ra + rb) return false;
    }
  }
  return true;
}

bool Physics::RayBox(const Ray& ray, const Collider::WorldBox& box, float& distance, glm::vec3& normal) {
  // Slab test in the box's frame; the axes are unit length, so distances stay world distances.
  const glm::vec3 rel = ray.Origin - box.Center;
  float tMin = -3.4e38f, tMax = 3.4e38f;
  int enterAxis = -1;
  float enterSign = 0;
  for (int i = 0; i < 3; ++i) {
    const float o = glm::dot(rel, box.Axis[i]);
    const float dir = glm::dot(ray.Direction, box.Axis[i]);
    // A ray parallel to these two faces never crosses them: it misses when it runs outside them,
    // otherwise this axis sets no limit.
    if (std::abs(dir) < 1e-9f) {
      if (o < -box.Half[i] || o > box.Half[i]) return false;
      continue;
    }
    // With half 1, o = -5 and dir = 1, the ray is between the faces from t1 = 4 to t2 = 6. With o
    // = 5 and dir = -1 the values come out as 6 and 4, so they are swapped and the entry is
    // through the positive face.
    float t1 = (-box.Half[i] - o) / dir, t2 = (box.Half[i] - o) / dir;
    float sign = -1;  // entering through the negative face
    if (t1 > t2) {
      std::swap(t1, t2);
      sign = 1;
    }
    if (t1 > tMin) {
      tMin = t1;
      enterAxis = i;
      enterSign = sign;
    }
    tMax = std::min(tMax, t2);
    if (tMin > tMax) return false;
  }
  if (tMax < 0) return false;
  if (tMin >= 0) {
    distance = tMin;
    normal = enterAxis >= 0 ? box.Axis[enterAxis] * enterSign : -ray.Direction;
  } else {  // origin inside the box
    distance = 0;
    normal = -ray.Direction;
  }
  return true;
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, uint32_t layerMask) const {
  bool found = false;
  float best = maxDistance;
  for (Collider* c : colliders_) {
    if (c->IsDestroyed() || !c->IsActiveAndEnabled()) continue;
    const int layer = c->Object().Layer();
    // The range is checked first because shifting a 32-bit value by a negative count or by 32 and
    // more is undefined.
    if (layer < 0 || layer > 31 || !(layerMask & (1u << layer))) continue;
    float d;
    glm::vec3 n;
    if (RayBox(ray, c->GetWorldBox(), d, n) && d <= best) {
      if (found && d == best) continue;  // equal distance: the first registered wins
      best = d;
      hit.HitCollider = c;
      hit.Object = &c->Object();
      hit.Distance = d;
      hit.Point = ray.GetPoint(d);
      hit.Normal = n;
      found = true;
    }
  }
  return found;
}

void Physics::UpdateContacts() {
  boxes_.clear();
  std::vector<Collider*> live;
  live.reserve(colliders_.size());
  for (Collider* c : colliders_) {
    if (c->IsDestroyed() || !c->IsActiveAndEnabled()) continue;
    live.push_back(c);
    boxes_.push_back(c->GetWorldBox());
  }
  scratch_.clear();
  for (size_t i = 0; i < live.size(); ++i) {
    for (size_t j = i + 1; j < live.size(); ++j) {
      Collider* a = live[i];
      Collider* b = live[j];
      if (!a->IsTrigger && !b->IsTrigger) continue;
      if (&a->Object() == &b->Object()) continue;
      // Pairs keep registration order, so contacts are reported in the same order every run.
      if (Overlap(boxes_[i], boxes_[j])) scratch_.emplace_back(a, b);
    }
  }
  // Orders the two pointers, so a pair compares equal whichever collider comes first. The sorted
  // lists serve only for lookup; the loops below walk the unsorted ones, so the hooks don't follow
  // pointer addresses.
  auto key = [](const std::pair<Collider*, Collider*>& p) {
    return std::make_pair(std::min(p.first, p.second), std::max(p.first, p.second));
  };
  std::vector<std::pair<Collider*, Collider*>> sortedOld, sortedNew;
  for (auto& p : contacts_) sortedOld.push_back(key(p));
  for (auto& p : scratch_) sortedNew.push_back(key(p));
  std::sort(sortedOld.begin(), sortedOld.end());
  std::sort(sortedNew.begin(), sortedNew.end());

  std::vector<std::pair<Collider*, Collider*>> entered, exited;
  for (auto& p : scratch_)
    if (!std::binary_search(sortedOld.begin(), sortedOld.end(), key(p))) entered.push_back(p);
  for (auto& p : contacts_)
    if (!std::binary_search(sortedNew.begin(), sortedNew.end(), key(p))) exited.push_back(p);
  // Stored before the hooks run: a hook that disables a collider leads to Unregister, which must
  // drop its pairs from the new set. The loops below use entered and exited, which Unregister does
  // not touch.
  contacts_ = scratch_;

  // Hooks may disable or destroy colliders; skip pairs whose colliders went away meanwhile.
  auto alive = [](Collider* c) { return !c->IsDestroyed() && c->IsActiveAndEnabled(); };
  auto send = [&](Collider* to, Collider* other, bool enter) {
    SceneObject& o = to->Object();
    // Size and element are read again on each pass, since a hook may add components and so move
    // the storage.
    for (size_t k = 0; k < o.Components().size(); ++k) {
      Component* comp = o.Components()[k].get();
      if (comp->IsDestroyed() || !comp->IsActiveAndEnabled()) continue;
      if (enter) {
        comp->OnTriggerEnter(*other);
      } else {
        comp->OnTriggerExit(*other);
      }
    }
  };
  for (auto& [a, b] : exited) {
    if (!alive(a) || !alive(b)) continue;
    send(a, b, false);
    if (alive(a) && alive(b)) send(b, a, false);
  }
  for (auto& [a, b] : entered) {
    if (!alive(a) || !alive(b)) continue;
    send(a, b, true);
    if (alive(a) && alive(b)) send(b, a, true);
  }
}

}  // namespace engine
