#pragma once
// One block of the stage as a scene component: its logical offset, the placement of its model in
// the box, glides to its cells, the wobble when another block knocks into it, and the hint pulse.
// The play session owns the list of blocks and decides every move; a Block only keeps the offset
// and animates.
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "model/Block.h"
#include "model/Int3.h"
#include "engine/anim/Curve.h"

namespace engine {
class MeshRenderer;
}

namespace jamgrid {

class BoxSession;

class Block : public engine::Component {
 public:
  // Extra scale applied to the model.
  static constexpr float blockModelScaleFactor = 2.5f;
  // The play the block belongs to; its sounds go through it (none: silent).
  BoxSession* Session = nullptr;

  // Keeps the model, the data (owned by the session's stage data, never moved) and the index; sets
  // the direction, the trigger collider (layer and tag "Block") and clears the flags.
  void Init(int index, const BlockData* data, engine::SceneObject* meshObj);

  // The current cells: every cell of data plus Moved, in the order of data.
  std::vector<Int3> GetPositions() const;
  // Adds an offset in cells to Moved (no motion on screen).
  void Move(Int3 moved) { Moved += moved; }
  // Midpoint of the centres of the first and last current cells, in the box's space.
  glm::vec3 GetWorldPosition(Int3 stageSize, float blockScale) const;
  // Places model and block at rest.
  void ResetTransform(Int3 stageSize, float blockScale, float margin);
  // Slides to the current cells: along `curve` when given (with the landing sound when playSound),
  // else at 1 unit per second plus twice the remaining distance per second.
  void TweenPosition(Int3 stageSize, float blockScale, float margin, const engine::Curve<float>* curve, bool playSound);

  void HintShine();
  void StopShine();
  bool IsShining() const { return shine; }

  bool IsTarget() const { return data && data->isTarget; }
  int Length() const { return data ? static_cast<int>(data->positions.size()) : 0; }
  engine::SceneObject* MeshObj() const { return meshObj; }
  const BlockData* Data() const { return data; }

  // The knock reaction.
  void OnTriggerEnter(engine::Collider& other) override;
  void Update() override;

  Int3 Moved;
  int Index = 0;
  Int3 Direction;
  bool Selected = false;
  glm::vec3 TrPosition{0.0f};
  bool TweenNow = false;
  Int3 hitPos;
  Int3 hitDir;
  float hitPower = 0;

  glm::vec4 emissionMin{0.05f, 0.05f, 0.05f, 1};
  glm::vec4 emissionMax{0.1f, 0.1f, 0.1f, 1};
  bool shineColor = false;
  glm::vec4 shineColorMin{1};
  glm::vec4 shineColorMax{1};
  float shineTime = 0;
  float shinePeriod = 1;

 private:
  engine::Task Tween(glm::vec3 target, int idx);
  engine::Task Tween2(glm::vec3 start, glm::vec3 target, engine::Curve<float> curve, bool playSound, int idx);
  engine::Task HitByBlock(glm::vec3 dp, glm::vec3 dr);

  const BlockData* data = nullptr;
  engine::SceneObject* meshObj = nullptr;
  int tweenIdx = 0;
  bool shine = false;
  engine::MeshRenderer* shineRenderer = nullptr;
  std::shared_ptr<engine::Material> sharedMaterial;
};

}  // namespace jamgrid
