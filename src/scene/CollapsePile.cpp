#include "scene/CollapsePile.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "scene/FallingBody.h"

namespace jamgrid {

namespace {

constexpr float MAX_STEP = 1.0f / 240;
constexpr int ITERATIONS = 4;

glm::vec3 Axis(const glm::quat& r, int k) {
  glm::vec3 e(0);
  e[k] = 1;
  return r * e;
}

// Lowest point of a box over its centre.
float DownExtent(const glm::quat& r, glm::vec3 half) {
  float e = 0;
  for (int k = 0; k < 3; ++k) e += half[k] * std::fabs(Axis(r, k).y);
  return e;
}

// The shortest turn taking unit `from` onto unit `to`.
glm::quat FromTo(glm::vec3 from, glm::vec3 to) {
  float c = glm::dot(from, to);
  if (c < -0.9999f) {
    glm::vec3 side = std::fabs(from.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1);
    glm::vec3 a = glm::normalize(glm::cross(from, side));
    return glm::quat(0, a.x, a.y, a.z);
  }
  glm::vec3 a = glm::cross(from, to);
  return glm::normalize(glm::quat(1 + c, a.x, a.y, a.z));
}

}  // namespace

engine::Collider::WorldBox CollapsePile::Body::Box() const {
  engine::Collider::WorldBox b;
  b.Center = position;
  for (int k = 0; k < 3; ++k) b.Axis[k] = Axis(rotation, k);
  b.Half = half;
  return b;
}

float CollapsePile::Penetration(const engine::Collider::WorldBox& a, const engine::Collider::WorldBox& b,
                                glm::vec3* normal) {
  const glm::vec3 t = b.Center - a.Center;
  float best = 0, bestScore = 0;
  glm::vec3 bestAxis(0, 1, 0);
  bool found = false;
  auto test = [&](glm::vec3 axis, float bias) {
    float len = glm::length(axis);
    if (len < 1e-4f) return true;  // parallel edges: their faces decide
    axis /= len;
    float ra = 0, rb = 0;
    for (int k = 0; k < 3; ++k) {
      ra += a.Half[k] * std::fabs(glm::dot(a.Axis[k], axis));
      rb += b.Half[k] * std::fabs(glm::dot(b.Axis[k], axis));
    }
    float d = glm::dot(t, axis);
    float overlap = ra + rb - std::fabs(d);
    if (overlap <= 0) return false;
    // Edge ways only win clearly: a box resting on a face is pushed straight off it.
    float score = overlap * bias;
    if (!found || score < bestScore) {
      found = true;
      best = overlap;
      bestScore = score;
      bestAxis = d < 0 ? -axis : axis;
    }
    return true;
  };
  for (int i = 0; i < 3; ++i)
    if (!test(a.Axis[i], 1) || !test(b.Axis[i], 1)) return 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (!test(glm::cross(a.Axis[i], b.Axis[j]), 1.05f)) return 0;
  if (normal) *normal = bestAxis;
  return found ? best : 0;
}

void CollapsePile::Update() { Step(float(GetEngine().GetTime().DeltaTime)); }

void CollapsePile::Gather() {
  bodies.clear();
  for (engine::Collider* c : Object().GetComponentsInChildren<engine::Collider>()) {
    if (!c->Enabled() || !c->Object().CompareTag("Block")) continue;
    engine::Collider::WorldBox wb = c->GetWorldBox();
    Body b;
    b.body = c->Object().GetComponent<FallingBody>();
    b.collider = c;
    b.position = wb.Center;
    b.rotation = c->GetTransform().Rotation();
    b.half = wb.Half;
    b.offset = glm::inverse(b.rotation) * (c->GetTransform().Position() - wb.Center);
    b.supported = b.body ? b.body->supported : true;
    b.touching = b.body && b.body->touching;
    bodies.push_back(b);
  }
}

void CollapsePile::Step(float dt) {
  if (dt <= 0) return;
  elapsed += dt;
  Gather();
  if (!floorSet && !bodies.empty()) {
    float lowest = 1e30f, width = 1e30f;
    for (const Body& b : bodies) {
      lowest = std::min(lowest, b.position.y - DownExtent(b.rotation, b.half));
      width = std::min(width, 2 * std::min(b.half.x, std::min(b.half.y, b.half.z)));
    }
    floorY = lowest - FloorDrop * width;
    // Lower still, down to the bottom of the view: the pile gathers there, clear of the next box
    // building itself where this one stood.
    if (engine::Camera* cam = engine::Camera::Main(GetScene())) {
      glm::vec3 centre = GetTransform().Position();
      // Where the bottom edge of the view crosses the upright plane through the box.
      glm::vec3 toBox = centre - cam->GetTransform().Position();
      toBox.y = 0;
      auto atView = [&](float v, float* y) {
        float distance = 0;
        engine::Ray ray = cam->ViewportPointToRay({0.5f, v});
        if (glm::length(toBox) < 1e-4f ||
            !engine::Plane::FromNormalAndPoint(-glm::normalize(toBox), centre).Raycast(ray, distance))
          return false;
        *y = ray.GetPoint(distance).y + 0.75f * width;
        return true;
      };
      float y = 0;
      if (atView(0.0f, &y)) floorY = std::min(floorY, y);
      if (ViewFloor > 0 && atView(ViewFloor, &y)) floorY = std::max(floorY, y);
    }
    floorSet = true;
  }
  int n = std::max(1, int(std::ceil(dt / MAX_STEP - 1e-4f)));
  for (int i = 0; i < n; ++i) Substep(dt / float(n));
  WriteBack();
  Sleep(dt);
  Shrink();
}

void CollapsePile::Substep(float h) {
  const float friction = std::exp(-20 * h), spinLoss = std::exp(-30 * h), settle = 1 - std::exp(-30 * h);
  for (Body& b : bodies) {
    if (b.Static()) continue;
    b.prevBottom = b.position.y - DownExtent(b.rotation, b.half);
    glm::vec3& v = b.body->velocity;
    glm::vec3& w = b.body->angularVelocity;
    v.y -= gravity * h;
    if (b.supported || b.touching) {
      // Held up, or leaning on the pile: it stops sliding and spinning and lies down on its nearest
      // face, so it either lands on what it leans on or slips past it.
      v.x *= friction;
      v.z *= friction;
      w *= spinLoss;
      int k = 0;
      for (int i = 1; i < 3; ++i)
        if (std::fabs(Axis(b.rotation, i).y) > std::fabs(Axis(b.rotation, k).y)) k = i;
      glm::vec3 axis = Axis(b.rotation, k);
      glm::quat turn = FromTo(axis, glm::vec3(0, axis.y < 0 ? -1.0f : 1.0f, 0));
      // The last hair at once: turning about its middle would lift it off what holds it.
      float share = std::fabs(axis.y) > 0.995f ? 1.0f : settle;
      b.rotation = glm::normalize(glm::slerp(glm::quat(1, 0, 0, 0), turn, share) * b.rotation);
    }
    b.position += v * h;
    float speed = glm::length(w);
    if (speed > 1e-6f) b.rotation = glm::normalize(glm::angleAxis(speed * h, w / speed) * b.rotation);
    // Held a step ago still counts as held: a block in the pile does not give way to one
    // falling onto it because it lifted off by a hair.
    b.wasSupported = b.supported;
    b.supported = false;
    b.touching = false;
    b.grounded = false;
  }

  // Lowest first, so a block is held up before what lies on it.
  std::vector<size_t> order(bodies.size());
  std::iota(order.begin(), order.end(), size_t(0));
  std::vector<float> bottom(bodies.size());
  for (size_t i = 0; i < bodies.size(); ++i)
    bottom[i] = bodies[i].position.y - DownExtent(bodies[i].rotation, bodies[i].half);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return bottom[a] < bottom[b]; });

  for (int it = 0; it < ITERATIONS; ++it) {
    for (Body& b : bodies) {
      if (b.Static()) continue;
      float low = b.position.y - DownExtent(b.rotation, b.half);
      if (low < floorY) {
        b.position.y += floorY - low;
        if (b.body->velocity.y < 0) b.body->velocity.y = 0;
        b.supported = true;
        b.grounded = true;
      }
    }
    for (size_t i = 0; i < order.size(); ++i)
      for (size_t j = i + 1; j < order.size(); ++j) Resolve(bodies[order[i]], bodies[order[j]]);
  }
  for (Body& b : bodies)
    if (!b.Static()) {
      b.groundedInStep = b.groundedInStep || b.grounded;
      // Lifted off by a hair for one step (turning onto a face about its middle) is still held.
      b.body->supported = b.supported || b.wasSupported;
      b.body->touching = b.touching;
    }
}

bool CollapsePile::Land(Body& upper, Body& lower) {
  if (upper.Static() || !lower.Held()) return false;
  const float top = lower.position.y + DownExtent(lower.rotation, lower.half);
  const float down = DownExtent(upper.rotation, upper.half);
  const float dy = top - (upper.position.y - down);
  if (dy <= 0) return false;
  // Only a block coming down onto the top lands: one whose bottom was above it a step ago, give or
  // take a hair. A block at the side is pushed off sideways, and never climbs onto its neighbour.
  float slack = 0.02f * std::min(upper.half.x, std::min(upper.half.y, upper.half.z));
  if (upper.prevBottom < top - slack) return false;
  upper.position.y += dy;
  if (upper.body->velocity.y < 0) upper.body->velocity.y = 0;
  upper.supported = true;
  if (lower.Static()) upper.grounded = true;
  return true;
}

void CollapsePile::Resolve(Body& a, Body& b) {
  if (a.Static() && b.Static()) return;
  glm::vec3 n;
  float depth = Penetration(a.Box(), b.Box(), &n);
  if (depth <= 0) return;
  // Onto a block that is held up: straight down onto its top.
  if (b.position.y >= a.position.y ? Land(b, a) : Land(a, b)) return;
  // Which of the two gives way: never one that stays in place; a falling one before one that
  // lies in the pile; else both, unless one holds the other up.
  const bool aHeld = a.Held(), bHeld = b.Held();
  float wa = 0.5f, wb = 0.5f;
  if (a.Static()) wa = 0, wb = 1;
  else if (b.Static()) wa = 1, wb = 0;
  else if (aHeld != bHeld) wa = aHeld ? 0.0f : 1.0f, wb = 1 - wa;
  else if (n.y > 0.5f && aHeld) wa = 0, wb = 1;
  else if (n.y < -0.5f && bHeld) wa = 1, wb = 0;
  // Held up from below: straight up, so a block does not creep off an edge it rests on.
  if (n.y > 0.5f && aHeld && !b.Static()) {
    depth /= n.y;
    n = glm::vec3(0, 1, 0);
  } else if (n.y < -0.5f && bHeld && !a.Static()) {
    depth /= -n.y;
    n = glm::vec3(0, -1, 0);
  } else if (aHeld && bHeld && std::fabs(n.y) < 0.5f) {
    // Two blocks of the pile side by side move apart across the floor, never up off it.
    glm::vec3 flat(n.x, 0, n.z);
    float len = glm::length(flat);
    if (len > 1e-4f) {
      n = flat / len;
      depth /= len;
    }
  }
  a.position -= n * depth * wa;
  b.position += n * depth * wb;
  if (bHeld) a.touching = true;
  if (aHeld) b.touching = true;

  glm::vec3 va = a.Static() ? glm::vec3(0) : a.body->velocity;
  glm::vec3 vb = b.Static() ? glm::vec3(0) : b.body->velocity;
  float closing = glm::dot(vb - va, n);
  if (closing < 0) {
    // They meet without bouncing: the speed towards each other is gone.
    if (wa == 0) vb -= n * closing;
    else if (wb == 0) va += n * closing;
    else {
      va += n * closing * 0.5f;
      vb -= n * closing * 0.5f;
    }
    if (!a.Static()) a.body->velocity = va;
    if (!b.Static()) b.body->velocity = vb;
  }
  if (std::fabs(n.y) < 0.5f && aHeld != bHeld) {
    // Pressed against the side of a held block above its middle: wedged in a gap, it stays.
    Body& loose = aHeld ? b : a;
    Body& wall = aHeld ? a : b;
    if (loose.position.y > wall.position.y) {
      loose.supported = true;
      if (loose.body->velocity.y < 0) loose.body->velocity.y = 0;
      if (wall.Static()) loose.grounded = true;
    }
  }
  if (n.y > 0.5f && aHeld) {
    b.supported = true;
    if (a.Static()) b.grounded = true;
  }
  if (n.y < -0.5f && bHeld) {
    a.supported = true;
    if (b.Static()) a.grounded = true;
  }
}

void CollapsePile::Sleep(float dt) {
  // A block lying calm on the floor or on sleeping blocks for a moment goes to sleep and is then
  // part of the ground: the pile settles from the floor up and stops trembling.
  for (Body& b : bodies) {
    if (b.Static()) continue;
    FallingBody& f = *b.body;
    bool calm = b.groundedInStep && glm::length(f.velocity) < 0.08f && glm::length(f.angularVelocity) < 0.5f &&
                f.Flatness() > 0.999f;
    f.calmTime = calm ? f.calmTime + dt : 0;
    if (f.calmTime >= 0.08f) {
      f.asleep = true;
      f.velocity = glm::vec3(0);
      f.angularVelocity = glm::vec3(0);
    }
  }
}

void CollapsePile::WriteBack() {
  for (const Body& b : bodies) {
    if (b.Static()) continue;
    engine::Transform& t = b.body->GetTransform();
    t.SetRotation(b.rotation);
    t.SetPosition(b.position + b.rotation * b.offset);
  }
}

void CollapsePile::Shrink() {
  if (ShrinkTime <= 0 || elapsed <= ShrinkStart) return;
  if (shrinkFrom.empty())
    for (const Body& b : bodies)
      if (b.body) shrinkFrom.emplace_back(b.body, b.body->GetTransform().LocalScale());
  float f = std::clamp((elapsed - ShrinkStart) / ShrinkTime, 0.0f, 1.0f);
  float s = std::max(1e-3f, 1 - f * f);
  for (auto& [body, from] : shrinkFrom)
    if (!body->IsDestroyed()) body->GetTransform().SetLocalScale(from * s);
}

}  // namespace jamgrid
