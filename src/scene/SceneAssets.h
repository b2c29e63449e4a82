#pragma once
// What the game scene supplies to the play: block model templates (rounded boxes made as meshes),
// the wall template, the hint markers, the curves and timings of the stage animations, and the
// materials. One SceneAssets component lives in the game scene; BuildSceneAssets makes it.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/anim/Curve.h"

namespace jamgrid {

struct SkinLook;

class SceneAssets : public engine::Component {
 public:
  // Templates (scene templates, copied with Instantiate). A block model template is a mesh object
  // whose size is 0.4 x 0.4 x 0.4·length along +z, so that with the x2.5 model scale it fills
  // 1 x 1 x length block units.
  engine::SceneObject* BlockPrefab_2_1 = nullptr;
  engine::SceneObject* BlockPrefab_3_1 = nullptr;
  engine::SceneObject* BlockPrefab_T = nullptr;
  engine::SceneObject* WallPrefab = nullptr;
  engine::SceneObject* HintPrefab_2 = nullptr;
  engine::SceneObject* HintPrefab_3 = nullptr;

  engine::Curve<float> BlockStartAnimCurve;
  engine::Curve<float> BlockFinishAnimCurve;
  float BlockAppearTotalTime = 0.8f;
  float BlockAppearIntervalMax = 0.1f;
  float WallAppearWaitTime = 0.6f;

  // A skin's block template by its name (StageSkin::Block2 / Block3); the default template of that
  // length when the scene has no template of that name.
  engine::SceneObject* SkinTemplate(const std::string& name, int length) const;

  // Colours and material of a copied block model from the skin's look (null: the default look).
  // `colorPick` chooses among the look's block colours.
  static void DressBlockModel(engine::SceneObject& model, const SkinLook* look, bool isTarget, int colorPick);

  // The instance in the scene, or null.
  static SceneAssets* Find(const engine::Scene& scene);

  // A block model template `length` cells long whose edges are rounded with `radius` in
  // `segments` steps, built as the renderer's preset in force says and rebuilt when it changes.
  engine::SceneObject* AddBlockTemplate(engine::Scene& scene, const std::string& name, int length, float radius,
                                        int segments, glm::vec4 color);

  // Rebuilds the block meshes when the renderer's preset asks for other roundings. Each mesh is
  // rebuilt in place, so the templates and every block already copied from them change together.
  void Update() override;

 private:
  struct RoundedModel {
    std::shared_ptr<engine::Mesh> mesh;
    glm::vec3 size;
    float radius;
    int segments;
  };
  void BuildRounded(const RoundedModel& m) const;
  std::vector<RoundedModel> rounded_;
  int builtRoundingCap_ = 0;
};

// Makes the templates and the SceneAssets component under a new object "SceneAssets".
SceneAssets* BuildSceneAssets(engine::Scene& scene);

// The 3D part of the game scene: main camera with CameraController, light, background quad, the
// pointer controllers and the scene assets. `session` is the object carrying the play session
// (it must exist before the controllers, which look for it at creation).
struct GameSceneObjects {
  engine::SceneObject* camera = nullptr;
  engine::SceneObject* background = nullptr;
  engine::SceneObject* controller = nullptr;
  SceneAssets* assets = nullptr;
};
GameSceneObjects BuildGameScene3D(engine::Scene& scene);

}  // namespace jamgrid
