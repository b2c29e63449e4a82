#pragma once
// A block of a collapsing box: its velocity and spin while it falls, and whether it rests on
// something. The engine has no dynamics of its own; the box's CollapsePile moves its falling bodies
// together, so that they land on the floor and on each other instead of passing through.
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace jamgrid {

class FallingBody : public engine::Component {
 public:
  glm::vec3 velocity{0.0f};         // world units per second
  glm::vec3 angularVelocity{0.0f};  // radians per second
  // Held up by the floor or by a block that is itself held up, in the last step or the one before.
  bool supported = false;
  // Leaning on the floor or on a block that is held up, as of the last step.
  bool touching = false;

  // Lay still long enough on the floor or on sleeping blocks: the pile no longer moves it.
  bool asleep = false;
  float calmTime = 0;

  // Lying still on a face: asleep, or held up, hardly moving and flat to the floor.
  bool IsResting() const;
  // Flatness: the largest upward share of its three axes (1 when lying on a face).
  float Flatness() const;
};

}  // namespace jamgrid
