#pragma once
// The box that holds a stage: six thin transparent walls built from the stage size, coloured
// ripples that spread when a block strikes a wall, the glowing goal at the exit of the target's
// row, and six trigger slabs around the box.
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "model/Int3.h"
#include "model/StageData.h"
#include "engine/anim/Curve.h"
#include "scene/GoalEffect.h"

namespace jamgrid {

class BoxSession;

// One ripple.
struct Wave {
  static constexpr float vel = 1;  // box units per second
  std::vector<float> distList;
  float elapsedTime = 0;
  float power = 0;
  glm::vec4 color{1};
  bool IsOver() const { return elapsedTime > 2.0f; }
  // Writes this ripple into the colours (first: overwrite; later: blend over).
  void Update(std::vector<glm::vec4>& colors, float dt, bool first);
};

class Wall : public engine::CloneableComponent<Wall> {
 public:
  static inline float defaultAlpha = 0;

  // Scene-supplied (the wall template carries them).
  std::shared_ptr<engine::Material> material;
  std::shared_ptr<engine::Material> goalMaterial;
  const engine::SceneObject* goalEffectPrefab = nullptr;
  const engine::SceneObject* clearEffectPrefab = nullptr;
  engine::Curve<float> hideCurveSize;
  engine::Curve<float> hideCurveAlpha;

  void Init(const StageData& stageData);
  void CreateGoal();
  void createWave(glm::vec3 pos, float power, glm::vec4 color, bool isUniform);
  void HideAnim();
  void CreateClearEffect(float scale);
  engine::SceneObject* GoalObj() const { return goalObj; }
  GoalEffect* GetGoalEffect() const { return goalEffect; }

  Int3 Size() const { return size; }
  Int3 GoalDir() const { return goalDir; }
  Int3 GoalPos() const { return goalPos; }
  // Box-local centre of the goal square (valid when GoalDir is not zero).
  glm::vec3 GoalCenter() const;
  const std::shared_ptr<engine::Mesh>& GetMesh() const { return mesh; }
  const std::vector<Wave>& Waves() const { return waveList; }

  void Update() override;

 private:
  engine::Task HideTask();
  void BuildMesh();
  void BuildCollider();

  Int3 size;
  Int3 goalDir;
  Int3 goalPos{-1, -1, -1};
  std::shared_ptr<engine::Mesh> mesh;
  std::vector<glm::vec4> colorList;
  std::vector<glm::vec3> vertexList;
  std::vector<Wave> waveList;
  engine::SceneObject* goalObj = nullptr;
  GoalEffect* goalEffect = nullptr;
  std::shared_ptr<engine::Material> goalMat;
  std::shared_ptr<engine::Material> wallMat;
};

// The six trigger slabs around the box; a block touching them ripples the wall, and the target
// touching the goal wall finishes the stage.
class WallCollider : public engine::Component {
 public:
  Wall* wall = nullptr;
  Int3 size;
  BoxSession* game = nullptr;
  void Start() override;
  void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace jamgrid
