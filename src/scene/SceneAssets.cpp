/*
 * Builds the 3D scene in code: block, hint and wall templates with their materials and curves,
 * then light, background, camera and pointer controllers. BuildGameScene3D calls BuildSceneAssets
 * and returns pointers to what was made. SkinTemplate finds a block template again by its name,
 * and DressBlockModel colours a model through its renderer. Block meshes are remembered with the
 * rounding asked for, so that Update can rebuild them in place when the render preset's cap
 * changes.
 */
#include "scene/SceneAssets.h"

#include <algorithm>

#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/render/Light.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderPreset.h"
#include "player/SkinCollection.h"
#include "scene/Background.h"
#include "scene/CameraController.h"
#include "scene/GoalEffect.h"
#include "scene/JamgridController.h"
#include "scene/SetDragThreshold.h"
#include "scene/Wall.h"

namespace jamgrid {

namespace {

glm::vec4 ToVec4(const Color& c) { return {c.r, c.g, c.b, c.a}; }

// Length 2 gives a translucent box of 0.4 x 0.4 x 0.8. The mesh is not entered in rounded_, so
// Update leaves hint markers as they are.
engine::SceneObject* MakeHintTemplate(engine::Scene& scene, const std::string& name, int length) {
  engine::SceneObject* t = scene.CreateTemplate(name);
  auto mesh = engine::MeshBuilder::RoundedBox(glm::vec3(0.4f, 0.4f, 0.4f * length), 0.08f, 3);
  auto mat = std::make_shared<engine::Material>("Unlit", engine::RenderQueue::Transparent);
  mat->name = name;
  mat->SetMainColor(glm::vec4(1, 1, 1, 0.35f));
  t->AddComponent<engine::MeshRenderer>(mesh, mat);
  return t;
}

}  // namespace

// An empty or unknown name falls through to the default. Only lengths 2 and 3 have one, so callers
// must expect null for other lengths.
engine::SceneObject* SceneAssets::SkinTemplate(const std::string& name, int length) const {
  if (!name.empty()) {
    if (engine::SceneObject* t = Object().GetScene().FindTemplate(name)) return t;
  }
  return length == 2 ? BlockPrefab_2_1 : length == 3 ? BlockPrefab_3_1 : nullptr;
}

void SceneAssets::DressBlockModel(engine::SceneObject& model, const SkinLook* look, bool isTarget, int colorPick) {
  auto* r = model.GetComponent<engine::MeshRenderer>();
  if (!r) r = model.GetComponentInChildren<engine::MeshRenderer>(true);
  if (!r) return;
  // A shared material may serve other models too, so the changes go on a clone.
  auto mat = r->GetSharedMaterial() ? r->GetSharedMaterial()->Clone() : std::make_shared<engine::Material>("Lit");
  // This red stays for a target without a look, and for a plain block whose look lists no colours.
  glm::vec4 color(0.9f, 0.25f, 0.25f, 1);
  std::string kind = "glossy";
  if (look) {
    kind = look->blockMaterial;
    if (isTarget) {
      color = ToVec4(look->targetColor);
    } else if (!look->blockColors.empty()) {
      int n = int(look->blockColors.size());
      // The double remainder keeps negative picks in range: -1 with 3 colours gives (-1 + 3) % 3 =
      // 2.
      color = ToVec4(look->blockColors[((colorPick % n) + n) % n]);
    }
  } else if (!isTarget) {
    static const glm::vec4 fallback[] = {{0.31f, 0.53f, 0.97f, 1}, {0.26f, 0.77f, 0.62f, 1}, {0.97f, 0.77f, 0.28f, 1}};
    color = fallback[((colorPick % 3) + 3) % 3];
  }
  mat->SetMainColor(color);
  // Black unless the kind is emissive, and written in either case, so a clone keeps no glow from
  // its source. A kind not tested below ends up with the gloss of 0.6.
  glm::vec4 emission(0, 0, 0, 1);
  float gloss = 0.6f;
  if (kind == "matte") gloss = 0.1f;
  else if (kind == "metal") gloss = 0.95f;
  else if (kind == "glass") {
    gloss = 1.0f;
    mat->queue = engine::RenderQueue::Transparent;
    color.a = 0.7f;
    // The colour went in before its alpha was lowered, so it is set again.
    mat->SetMainColor(color);
  } else if (kind == "emissive") {
    emission = glm::vec4(glm::vec3(color) * 0.35f, 1);
  }
  mat->SetFloat("_Glossiness", gloss);
  mat->SetColor(engine::Material::EMISSION, emission);
  r->SetSharedMaterial(mat);
}

SceneAssets* SceneAssets::Find(const engine::Scene& scene) { return scene.FindObjectOfType<SceneAssets>(true); }

// The model of a block `length` cells long along +z, 0.4 units per cell before the x2.5 model
// scale. `radius` and `segments` give the look: well rounded, bevelled or nearly square.
engine::SceneObject* SceneAssets::AddBlockTemplate(engine::Scene& scene, const std::string& name, int length,
                                                   float radius, int segments, glm::vec4 color) {
  engine::SceneObject* t = scene.CreateTemplate(name);
  // A little short of the full cell so neighbouring blocks read as separate pieces.
  RoundedModel model{std::make_shared<engine::Mesh>(), glm::vec3(0.38f, 0.38f, 0.4f * length - 0.02f), radius, segments};
  // Update compares against this, so it must hold the cap the meshes were built with.
  builtRoundingCap_ = engine::RenderPresets::Active().maxRoundingSegments;
  // Length 2 is 0.78 long here, which the x2.5 model scale turns into 1.95 cells.
  BuildRounded(model);
  // The stored copy shares the mesh pointer with the renderer below; that is how a rebuild reaches
  // the template.
  rounded_.push_back(model);
  auto mat = std::make_shared<engine::Material>("Lit");
  mat->name = name;
  mat->SetMainColor(color);
  mat->SetColor(engine::Material::EMISSION, glm::vec4(0, 0, 0, 1));
  mat->SetFloat("_Glossiness", 0.6f);
  t->AddComponent<engine::MeshRenderer>(model.mesh, mat);
  return t;
}

// m.segments stays the number asked for, not the number the preset allowed, so a later, higher cap
// can bring the detail back.
void SceneAssets::BuildRounded(const RoundedModel& m) const {
  const engine::RenderPreset& preset = engine::RenderPresets::Active();
  engine::MeshBuilder::BuildRoundedBox(*m.mesh, m.size, m.radius, preset.RoundingSegments(m.segments),
                                       preset.RoundingSpread());
}

void SceneAssets::Update() {
  const int cap = engine::RenderPresets::Active().maxRoundingSegments;
  if (cap == builtRoundingCap_) return;
  builtRoundingCap_ = cap;
  for (const RoundedModel& m : rounded_) BuildRounded(m);
}

SceneAssets* BuildSceneAssets(engine::Scene& scene) {
  engine::SceneObject* o = scene.CreateObject("SceneAssets");
  auto* a = o->AddComponent<SceneAssets>();
  const glm::vec4 grey(0.8f, 0.8f, 0.8f, 1), red(0.9f, 0.22f, 0.24f, 1);
  a->BlockPrefab_2_1 = a->AddBlockTemplate(scene, "BlockPrefab_2_1", 2, 0.09f, 4, grey);
  a->BlockPrefab_3_1 = a->AddBlockTemplate(scene, "BlockPrefab_3_1", 3, 0.09f, 4, grey);
  a->BlockPrefab_T = a->AddBlockTemplate(scene, "BlockPrefab_T", 2, 0.12f, 5, red);
  // These names, such as "block2_bevel", are keys for SkinTemplate. Renaming one makes a skin that
  // asks for it fall back to the default without an error.
  for (int len : {2, 3}) {
    std::string n = std::to_string(len);
    a->AddBlockTemplate(scene, "block" + n + "_rounded", len, 0.09f, 4, grey);
    a->AddBlockTemplate(scene, "block" + n + "_bevel", len, 0.05f, 1, grey);
    a->AddBlockTemplate(scene, "block" + n + "_square", len, 0.015f, 1, grey);
  }
  a->HintPrefab_2 = MakeHintTemplate(scene, "HintPrefab_2", 2);
  a->HintPrefab_3 = MakeHintTemplate(scene, "HintPrefab_3", 3);

  engine::SceneObject* wallT = scene.CreateTemplate("WallPrefab");
  // The template's Wall gets only materials, effects and curves here; its mesh and colliders come
  // from Wall::Init.
  auto* wall = wallT->AddComponent<Wall>();
  wall->material = std::make_shared<engine::Material>("Unlit", engine::RenderQueue::Transparent);
  wall->goalMaterial = std::make_shared<engine::Material>("Glow", engine::RenderQueue::Additive);
  wall->goalMaterial->SetMainColor(glm::vec4(1.0f, 0.85f, 0.4f, 1));
  wall->goalMaterial->SetColor(engine::Material::EMISSION, glm::vec4(1.0f, 0.6f, 0.2f, 1));
  wall->goalEffectPrefab = GoalEffect::BuildTemplate(scene);
  wall->clearEffectPrefab = ClearEffect::BuildTemplate(scene);
  // Swells to 1.05 at 0.15 s and closes to nothing at 0.5 s. Wall::HideTask takes its running time
  // from the last key.
  wall->hideCurveSize = engine::Curve<float>({{0, 1, 0, 0}, {0.15f, 1.05f, 0, 0}, {0.5f, 0.0f, -4, 0}});
  wall->hideCurveAlpha = engine::Curve<float>::Line(0.5f, 1, 0);
  a->WallPrefab = wallT;

  // A drop that lands with a slight settle; the exit accelerates out through the goal.
  a->BlockStartAnimCurve = engine::Curve<float>({{0, 0, 0, 4}, {0.35f, 1.02f, 0, 0}, {0.45f, 1, 0, 0}});
  a->BlockFinishAnimCurve = engine::Curve<float>({{0, 0, 0, 0}, {1.0f, 1, 2.5f, 0}});
  return a;
}

GameSceneObjects BuildGameScene3D(engine::Scene& scene) {
  GameSceneObjects out;
  out.assets = BuildSceneAssets(scene);

  engine::SceneObject* light = scene.CreateObject("Directional Light");
  light->AddComponent<engine::Light>();
  light->GetTransform().SetEulerAngles(glm::vec3(50, -30, 0));

  out.background = scene.CreateObject("Background");
  auto* bg = out.background->AddComponent<Background>();
  bg->mat = std::make_shared<engine::Material>("Background", engine::RenderQueue::Opaque);
  bg->ChangeBackground(engine::Texture::VerticalGradient(glm::vec4(0.17f, 0.23f, 0.33f, 1), glm::vec4(0.05f, 0.08f, 0.13f, 1)));

  out.camera = scene.CreateObject("Main Camera");
  out.camera->SetTag("MainCamera");
  auto* cam = out.camera->AddComponent<engine::Camera>();
  cam->FieldOfView = 30;
  cam->NearClip = 0.05f;
  cam->FarClip = 100;
  out.camera->AddComponent<CameraController>();

  out.controller = scene.CreateObject("JamgridController");
  // All three variants are added whatever the platform. Mobile and Mouse give opposite answers
  // from isValidPlatform and Tool answers false, so just one of them fits.
  out.controller->AddComponent<JamgridController_Mobile>();
  out.controller->AddComponent<JamgridController_Mouse>();
  out.controller->AddComponent<JamgridController_Tool>();
  out.controller->AddComponent<SetDragThreshold>();
  return out;
}

}  // namespace jamgrid
