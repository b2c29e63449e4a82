#pragma once
// What the 3D scene needs of the play session. The session (GamePlayer) implements it; the scene
// objects (pointer input, walls, blocks, camera) only ever see this face, so the scene does not
// depend on the session.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "catalog/GameMode.h"
#include "engine/core/Component.h"
#include "model/Int3.h"
#include "scene/SceneAudio.h"
#include "scene/SceneBackdrop.h"

namespace jamgrid {

class Block;

class BoxSession : public engine::Component {
 public:
  // Box-space length of one cell.
  static constexpr float BlockScale = 0.2f;
  // Where the box stands and how large while it is played (the camera fits it there).
  static constexpr float PlayScale = 0.95f;
  static constexpr glm::vec3 PlayPosition{0, 0.03f, 0};
  // Extra drag allowed beyond the free cells, in cells, on each side (applied twice).
  static constexpr float blockMargin = 0.05f;
  // Speed of the last drag step; wall hits and knocks read it for ripple and sound strength.
  float BlockSpeed = 0;

  // Where the scene's sounds and its backdrop's refreshes go: the session passes on what the game
  // gave it; silent by default.
  virtual SceneAudio& Audio() const { return silentAudio; }
  virtual SceneBackdrop& Backdrop() const { return noBackdrop; }

  virtual bool IsPlay() const = 0;
  virtual bool IsBeforePlay() const = 0;
  virtual bool IsPause() const = 0;
  // Mode of the loaded stage (Basic when none is loaded).
  virtual GameMode CurrentMode() const = 0;
  // Box size of the loaded stage, (0,0,0) without one.
  virtual Int3 Size() const = 0;

  // Pointer input.
  virtual bool SelectBlock(Block* block) = 0;
  virtual bool IsBlockSelected() const = 0;
  // The held block's axis in world space (the holder's rotation and scale applied).
  virtual glm::vec3 BlockMovableDirection() const = 0;
  // A signed drag length in world units along the axis.
  virtual void MoveBlock(float magnitude) = 0;
  virtual void ReleaseSelectedBlock() = 0;
  virtual void RotateEvent() = 0;
  // A tap on the box before play or while paused: what the main screen's Play does.
  virtual void PlayFromBox() = 0;

  // The held target touched the goal wall.
  virtual void Finish() = 0;

  // Box rotation (the camera never orbits; the box turns in front of it).
  virtual void InitRotation() = 0;
  virtual void SetRotation(const glm::quat& rotation) = 0;
  virtual glm::quat GetRotation() const = 0;
 private:
  // Stateless, so shared by every session.
  static inline SceneAudio silentAudio;
  static inline SceneBackdrop noBackdrop;
};

}  // namespace jamgrid
