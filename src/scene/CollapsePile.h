#pragma once
// The falling blocks of a collapsing box, moved together: gravity, spin in the air, and contacts
// between the blocks' boxes, with the blocks that stay in place and with a floor below the box.
// A contact pushes the boxes apart along the shallowest way out and takes away the speed with
// which they meet; a block held up from below stops sliding, stops spinning and turns onto its
// nearest face, so the pile comes to rest. Everything runs in small fixed-order steps, so the same
// start and frame times always give the same pile.
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/physics/Physics.h"
#include "scene/FallingBody.h"

namespace jamgrid {

class CollapsePile : public engine::Component {
 public:
  // Heavier than 9.81 per second squared: a box is about a unit across, and at that pull blocks
  // seemed to float; with this the pile lands and settles well before the box goes.
  float gravity = 20.0f;
  // World height of the floor; when not set, at the first step: FloorDrop below the lowest block,
  // or at the bottom of the main camera's view when that is lower.
  bool floorSet = false;
  float floorY = 0;
  // How far below the lowest block the floor lies, in block widths.
  float FloorDrop = 1.5f;
  // The floor stays at or above this height of the view (0 the bottom edge, 1 the top), so the
  // pile lands above what the screen keeps at its foot (the hint and undo buttons in play).
  float ViewFloor = 0;
  // The blocks shrink away from ShrinkStart for ShrinkTime seconds (none when ShrinkTime is 0), so
  // the pile does not vanish at once when the box goes.
  float ShrinkStart = 0;
  float ShrinkTime = 0;

  // Advances the pile by `dt` seconds in steps of at most 1/240 s; Update calls it.
  void Step(float dt);
  float Elapsed() const { return elapsed; }

  // Depth of the overlap of two boxes along their shallowest separating way, and that way (unit,
  // from a towards b); 0 when they do not overlap.
  static float Penetration(const engine::Collider::WorldBox& a, const engine::Collider::WorldBox& b, glm::vec3* normal);

  void Update() override;

 private:
  struct Body {
    FallingBody* body = nullptr;  // null: a block that stays where it is
    engine::Collider* collider = nullptr;
    glm::vec3 position{0};  // centre of the box
    glm::quat rotation{1, 0, 0, 0};
    glm::vec3 half{0};
    glm::vec3 offset{0};  // object position minus box centre, in the box's own axes
    bool supported = false;
    bool touching = false;
    bool wasSupported = false;
    bool grounded = false;  // held by the floor or by a block that no longer moves
    bool groundedInStep = false;
    float prevBottom = 0;  // lowest point before this step's move
    bool Static() const { return body == nullptr || body->asleep; }
    bool Held() const { return Static() || supported || wasSupported; }
    engine::Collider::WorldBox Box() const;
  };
  void Gather();
  void Substep(float h);
  void Resolve(Body& a, Body& b);
  bool Land(Body& upper, Body& lower);
  void WriteBack();
  void Sleep(float dt);
  void Shrink();

  std::vector<Body> bodies;
  float elapsed = 0;
  std::vector<std::pair<FallingBody*, glm::vec3>> shrinkFrom;
};

}  // namespace jamgrid
