/*
 * Builds a stage as a tree of scene objects and keeps it turning and framed. Show lays out the
 * camera, light, background, box and optional title, then hands box and camera to a BoxTurner and
 * a CameraRig on the same root object. From there pointer drags rotate only the box, while the rig
 * moves camera and background when the screen or box size changes. Blocks, walls and goal sit in
 * the box's local space, so turning the box carries them along.
 */
#include "app/StageView.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Platform.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/EventSystem.h"
#include "model/Block.h"

namespace jamgrid {

using engine::SceneObject;

namespace {

glm::vec3 ToGlm(const Vec3f& v) { return {v.x, v.y, v.z}; }
glm::vec3 CellCenter(Int3 size, Int3 cell) { return ToGlm(BlockHelper::blockPosToWorldPos(size, cell, BLOCK_SCALE)); }
glm::vec4 ToGlm(const Color& c) { return {c.r, c.g, c.b, c.a}; }

std::shared_ptr<engine::Material> TransparentMaterial(glm::vec4 color) {
  auto m = std::make_shared<engine::Material>("Unlit", engine::RenderQueue::Transparent);
  m->SetMainColor(color);
  m->cullBack = false;
  return m;
}

}  // namespace

// Both turns are multiplied on the left, so their axes are world-space directions. A drag of 60 to
// the right turns the box by -10 degrees about its own up axis.
void BoxTurner::MoveRotation(glm::vec2 delta) {
  if (LockRotation || !Box) return;
  engine::Transform& t = Box->GetTransform();
  glm::quat rotation = t.Rotation();
  const glm::vec3 boxUp = rotation * glm::vec3(0, 1, 0);
  rotation = glm::angleAxis(glm::radians(-delta.x / 6.0f), glm::normalize(boxUp)) * rotation;
  // GamePhi holds the tilt reached so far, and only the part that survives the clamp is applied.
  // At 65 a drag of 90 asks for 75, gets 70, and so turns the box by 5 degrees.
  const float phi = std::clamp(GamePhi + delta.y / 9.0f, -70.0f, 70.0f);
  const glm::vec3 right = ViewCamera ? ViewCamera->Object().GetTransform().Right() : glm::vec3(1, 0, 0);
  rotation = glm::angleAxis(glm::radians(phi - GamePhi), glm::normalize(right)) * rotation;
  GamePhi = phi;
  t.SetRotation(rotation);
}

// A drag begins only with a press that is not over the interface, and it goes on only for the
// finger, or the mouse, that began it. The last movement is applied before a release ends the
// drag.
void BoxTurner::Update() {
  engine::Engine& e = GetEngine();
  const engine::Input& in = e.GetInput();
  engine::EventSystem& events = e.GetEventSystem();
  // The first finger, or the mouse when no finger is down.
  if (in.TouchCount() > 0) {
    const engine::Touch& t = in.GetTouch(0);
    if (t.Phase == engine::TouchPhase::Began && !events.IsPointerOverUi(t.Position)) {
      dragging = true;
      finger = t.FingerId;
      previous = t.Position;
    } else if (dragging && t.FingerId == finger) {
      MoveRotation(t.Position - previous);
      previous = t.Position;
      if (t.Phase == engine::TouchPhase::Ended) dragging = false;
    }
    // While a finger is down the mouse is not looked at, so one gesture cannot turn the box twice.
    return;
  }
  if (in.GetMouseButtonDown() && !events.IsPointerOverUi(in.MousePosition())) {
    dragging = true;
    finger = engine::MOUSE_FINGER;
    previous = in.MousePosition();
  } else if (dragging && finger == engine::MOUSE_FINGER) {
    MoveRotation(in.MousePosition() - previous);
    previous = in.MousePosition();
    if (!in.GetMouseButton()) dragging = false;
  }
}

void CameraRig::Fit() {
  if (!ViewCamera) return;
  const engine::Screen& screen = GetEngine().GetScreen();
  // At least 1, so a screen of zero size cannot cause a division by zero below.
  const float w = static_cast<float>(std::max(1, screen.Width)), h = static_cast<float>(std::max(1, screen.Height));
  const glm::vec3 s = glm::max(glm::vec3(1.0f), glm::vec3(BoxSize));
  // Degrees to radians. The distances below divide a length by this angle directly, without a
  // tangent. A 6x6x6 box on a 1080x1920 screen at 25 degrees counts as tall (1920 * 0.74 = 1420.8
  // > 1080): its floor diagonal of 1.697 over 0.436, times 1920/1080, gives a distance of about
  // 6.9.
  const float fov = ViewCamera->FieldOfView * 0.017453292f;
  // Fit the box's floor diagonal on a tall screen, its full diagonal otherwise.
  if (h * 0.74f > w)
    Distance = glm::length(glm::vec2(s.x, s.z)) * BLOCK_SCALE / fov * h / w;
  else
    Distance = glm::length(s) * BLOCK_SCALE / 0.74f / fov;
  // A box whose height exceeds both other sides gets a fifth more distance.
  if (s.y > s.x && s.y > s.z) Distance *= 1.2f;

  const float phi = glm::radians(Phi), theta = glm::radians(Theta);
  engine::Transform& cam = ViewCamera->Object().GetTransform();
  cam.SetPosition(Distance * glm::vec3(std::cos(phi) * std::cos(theta), std::sin(phi), -std::cos(phi) * std::sin(theta)));
  cam.LookAt(glm::vec3(0.0f));
  // The background plane lies Distance + 5 from the camera along the view, so this is four times
  // as far and leaves room for the corners, which are further off than the middle.
  ViewCamera->FarClip = Distance * 4 + 20;

  if (Background) {
    // A quad on a plane beyond the box, facing the camera and filling the view.
    const glm::vec3 c = cam.Position(), f = cam.Forward();
    const engine::Plane plane = engine::Plane::FromNormalAndPoint(-f, c + f * (glm::length(c) + 5.0f));
    glm::vec3 corners[3];
    // The first corner is shared by two sides of the view and the other two lie opposite each
    // other. Their midpoint is therefore the quad's centre, and the distances from the first give
    // its width and height.
    const glm::vec2 viewport[3] = {{0, 0}, {1, 0}, {0, 1}};
    for (int i = 0; i < 3; ++i) {
      const engine::Ray ray = ViewCamera->ViewportPointToRay(viewport[i]);
      float d = 0;
      // Returning here leaves the fitted sizes unrecorded, so LateUpdate tries again while they
      // differ from the current ones.
      if (!plane.Raycast(ray, d)) return;
      corners[i] = ray.GetPoint(d);
    }
    engine::Transform& bg = Background->GetTransform();
    bg.SetPosition((corners[1] + corners[2]) * 0.5f);
    bg.SetRotation(engine::LookRotation(-f, glm::vec3(0, 1, 0)));
    // A little larger than the view so no edge ever shows.
    bg.SetLocalScale({glm::length(corners[0] - corners[1]) * 1.02f, glm::length(corners[0] - corners[2]) * 1.02f, 1});
  }
  fittedSize = BoxSize;
  fittedWidth = screen.Width;
  fittedHeight = screen.Height;
}

// Only the screen and box sizes are compared. After a change to Phi, Theta or the field of view,
// Fit has to be called directly.
void CameraRig::LateUpdate() {
  const engine::Screen& screen = GetEngine().GetScreen();
  if (screen.Width != fittedWidth || screen.Height != fittedHeight || BoxSize != fittedSize) Fit();
}

// Only the direct children of the root are in owned_; blocks, walls, goal and title hang below
// those. The turner and rig stay on the root, and Show points them at the new objects.
void StageView::Clear() {
  for (SceneObject* o : owned_) GetScene().Destroy(o);
  owned_.clear();
  blocks_.clear();
  camera_ = nullptr;
  box_ = walls_ = goal_ = nullptr;
  title_ = nullptr;
  targetIndex_ = -1;
}

// An index out of range throws, and so does a negative one, which becomes a huge size_t.
glm::vec3 StageView::BlockCenter(int index) const {
  return blocks_.at(static_cast<size_t>(index))->GetTransform().Position();
}

void StageView::Show(const StageData& stage) {
  Clear();
  engine::Scene& scene = GetScene();
  engine::Engine& eng = GetEngine();
  SceneObject* root = &Object();

  // Camera and light.
  SceneObject* camObj = scene.CreateObject("Main Camera", root);
  camObj->SetTag("MainCamera");
  camera_ = camObj->AddComponent<engine::Camera>();
  camera_->FieldOfView = settings_.FieldOfView;
  camera_->NearClip = 0.1f;
  camera_->BackgroundColor = settings_.BackgroundBottom;
  owned_.push_back(camObj);

  SceneObject* lightObj = scene.CreateObject("Light", root);
  lightObj->AddComponent<engine::Light>();
  lightObj->GetTransform().SetRotation(engine::LookRotation(glm::normalize(glm::vec3(-0.25f, -1.0f, 0.55f))));
  owned_.push_back(lightObj);

  // Background: the gradient texture on a quad behind everything.
  SceneObject* bgObj = scene.CreateObject("Background", root);
  auto bgMat = std::make_shared<engine::Material>("Background");
  bgMat->SetTexture(engine::Material::MAIN_TEX,
                    engine::Texture::VerticalGradient(settings_.BackgroundTop, settings_.BackgroundBottom, 256));
  bgMat->SetFloat(engine::Material::GRAD, 0.0f);
  bgMat->cullBack = false;
  bgObj->AddComponent<engine::MeshRenderer>(engine::MeshBuilder::Quad(), bgMat);
  owned_.push_back(bgObj);

  // The box: the holder turns; blocks, walls and goal live in its space.
  box_ = scene.CreateObject("Stage", root);
  box_->GetTransform().SetLocalScale(glm::vec3(HOLDER_SCALE));
  box_->GetTransform().SetLocalEulerAngles(settings_.PlayerRotation);
  owned_.push_back(box_);

  const Int3 size = stage.size;
  const glm::vec3 boxSize = glm::vec3(size.x, size.y, size.z) * BLOCK_SCALE;
  const int blockLayer = eng.GetLayers().NameToLayer("Block");
  engine::Random random(settings_.Seed);
  // Blocks of equal extent share a mesh and blocks of equal colour a material. The keys are exact
  // floats, so a rounding difference only costs one more mesh.
  std::map<std::tuple<float, float, float>, std::shared_ptr<engine::Mesh>> meshes;
  std::map<std::tuple<float, float, float, float>, std::shared_ptr<engine::Material>> materials;
  Int3 goalDir{0, 0, 0}, goalPos{-1, -1, -1};
  for (size_t i = 0; i < stage.blocks.size(); ++i) {
    const BlockData& b = stage.blocks[i];
    // A block is drawn as one box around its cell centres. Two cells along x span 0.2 between
    // centres, which makes a mesh 0.388 long and 0.188 thick.
    glm::vec3 center(0.0f);
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const Int3& c : b.positions) {
      const glm::vec3 p = CellCenter(size, c);
      center += p;
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    center /= static_cast<float>(std::max<size_t>(1, b.positions.size()));
    // A little gap between neighbours so every block reads on its own.
    const glm::vec3 extent = hi - lo + glm::vec3(BLOCK_SCALE * 0.94f);
    auto& mesh = meshes[{extent.x, extent.y, extent.z}];
    if (!mesh) mesh = engine::MeshBuilder::RoundedBox(extent, BLOCK_SCALE * 0.14f, 4);
    // The generator starts from the seed on each Show and is drawn from in block order, so the
    // same stage and seed give the same colours.
    const Color c = BlockHelper::randomBlockColor(b.isTarget, [&](int n) { return random.Index(n); });
    auto& mat = materials[{c.r, c.g, c.b, c.a}];
    if (!mat) {
      mat = std::make_shared<engine::Material>("Lit");
      mat->SetMainColor(ToGlm(c));
      mat->SetFloat("_Glossiness", b.isTarget ? 0.55f : 0.35f);
      mat->SetColor(engine::Material::EMISSION, glm::vec4(0, 0, 0, 1));
    }
    SceneObject* o = scene.CreateObject(b.isTarget ? "Target" : "Block " + std::to_string(i), box_);
    o->GetTransform().SetLocalPosition(center);
    o->AddComponent<engine::MeshRenderer>(mesh, mat);
    o->SetTag("Block");
    o->SetLayer(blockLayer);
    auto* col = o->AddComponent<engine::Collider>();
    // The collider fills the whole cells without the visual gap, so the colliders of neighbouring
    // blocks meet.
    col->Size = hi - lo + glm::vec3(BLOCK_SCALE);
    // blocks_ keeps the order of stage.blocks; targetIndex_ and BlockCenter rely on the indices
    // matching.
    blocks_.push_back(o);
    // A single cell has no direction, so a one-cell target leaves targetIndex_ at -1 and no goal
    // is made.
    if (b.isTarget && b.positions.size() >= 2) {
      targetIndex_ = static_cast<int>(i);
      goalDir = b.Direction();
      // Clears the coordinate along the exit direction: with direction (1,0,0) and front cell
      // (2,3,4) this is (0,3,4).
      goalPos = (Int3{1, 1, 1} - goalDir) * b.positions.front();
    }
  }

  // Walls: six thin transparent panels and the twelve edges of the box.
  walls_ = scene.CreateObject("Wall", box_);
  auto panelMat = TransparentMaterial({0.95f, 0.97f, 1.0f, 0.10f});
  auto edgeMat = TransparentMaterial({1.0f, 1.0f, 1.0f, 0.55f});
  const float thin = BLOCK_SCALE * 0.015f;
  for (int axis = 0; axis < 3; ++axis) {
    for (float sign : {-1.0f, 1.0f}) {
      glm::vec3 extent = boxSize;
      extent[axis] = thin;
      glm::vec3 pos(0.0f);
      pos[axis] = sign * boxSize[axis] * 0.5f;
      SceneObject* panel = scene.CreateObject("Panel", walls_);
      panel->GetTransform().SetLocalPosition(pos);
      panel->AddComponent<engine::MeshRenderer>(engine::MeshBuilder::Box(extent), panelMat);
    }
    // The two other axes, found cyclically. Four sign pairs on each of three axes give the twelve
    // edges.
    const int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
    for (float s1 : {-1.0f, 1.0f})
      for (float s2 : {-1.0f, 1.0f}) {
        glm::vec3 extent(thin * 2.0f);
        // Longer by one edge thickness, so edges meeting at a corner close it without a notch.
        extent[axis] = boxSize[axis] + thin * 2.0f;
        glm::vec3 pos(0.0f);
        pos[a1] = s1 * boxSize[a1] * 0.5f;
        pos[a2] = s2 * boxSize[a2] * 0.5f;
        SceneObject* edge = scene.CreateObject("Edge", walls_);
        edge->GetTransform().SetLocalPosition(pos);
        edge->AddComponent<engine::MeshRenderer>(engine::MeshBuilder::Box(extent), edgeMat);
      }
  }

  // The goal: a glowing square on the outside of the wall at the target's exit.
  if (goalDir != Int3{0, 0, 0}) {
    // The first cell outside the box in the exit direction: (0,3,4) in a box 6 long on x becomes
    // (6,3,4).
    const Int3 cell = goalDir * size + goalPos;
    const glm::vec3 dir(goalDir.x, goalDir.y, goalDir.z);
    // Back half a cell onto the wall, then out by 0.004. The panel reaches only 0.0015 outwards,
    // so the two surfaces do not coincide.
    const glm::vec3 center = CellCenter(size, cell) - dir * (BLOCK_SCALE * 0.5f) + dir * (BLOCK_SCALE * 0.02f);
    const float l = 0.8f * BLOCK_SCALE;
    glm::vec3 u, v;
    if (goalDir.x > 0) {
      u = {0, l, 0};
      v = {0, 0, l};
    } else if (goalDir.y > 0) {
      u = {0, 0, l};
      v = {l, 0, 0};
    } else {
      u = {l, 0, 0};
      v = {0, l, 0};
    }
    goal_ = scene.CreateObject("Goal", box_);
    goal_->GetTransform().SetLocalPosition(center);
    goal_->GetTransform().SetLocalScale(glm::vec3(1.0f / 0.6f));
    auto goalMat = std::make_shared<engine::Material>("Glow", engine::RenderQueue::Additive);
    goalMat->SetMainColor(settings_.GoalColor);
    goalMat->SetColor(engine::Material::EMISSION, settings_.GoalCore);
    goalMat->cullBack = false;
    goal_->AddComponent<engine::MeshRenderer>(engine::MeshBuilder::GoalSquare(u, v), goalMat);
  }

  // Reused when Show runs again; a second turner would apply each drag twice.
  auto* turner = root->GetComponent<BoxTurner>();
  if (!turner) turner = root->AddComponent<BoxTurner>();
  turner->Box = box_;
  turner->ViewCamera = camera_;
  // Within the limits of ±70, a start at -30 leaves 40 degrees of tilt one way and 100 the other.
  turner->GamePhi = -settings_.Phi;

  auto* rig = root->GetComponent<CameraRig>();
  if (!rig) rig = root->AddComponent<CameraRig>();
  rig->ViewCamera = camera_;
  rig->Background = bgObj;
  rig->BoxSize = {size.x, size.y, size.z};
  rig->Phi = settings_.Phi;
  rig->Theta = settings_.Theta;
  // Needed even though LateUpdate refits: showing another stage of the same size on an unchanged
  // screen looks already fitted, and the new camera would never be placed.
  rig->Fit();

  // The title above the box, in the interface.
  if (!settings_.Title.empty()) {
    SceneObject* canvasObj = scene.CreateObject("Canvas", root);
    canvasObj->AddComponent<engine::Canvas>();
    owned_.push_back(canvasObj);
    SceneObject* safe = scene.CreateObject("SafeArea", canvasObj);
    safe->AddComponent<engine::RectTransform>()->Stretch();
    safe->AddComponent<engine::SafeAreaFitter>();
    SceneObject* titleObj = scene.CreateObject("Title", safe);
    auto* rt = titleObj->AddComponent<engine::RectTransform>();
    rt->AnchorMin = {0.0f, 1.0f};
    rt->AnchorMax = {1.0f, 1.0f};
    rt->Pivot = {0.5f, 1.0f};
    // Anchored to the top edge, 110 below it, and 120 narrower than the safe area, so 60 stay free
    // on each side.
    rt->AnchoredPosition = {0, -110};
    rt->SizeDelta = {-120, 160};
    title_ = titleObj->AddComponent<engine::Label>();
    title_->LanguageCode = settings_.LanguageCode;
    title_->FontSize = 84;
    title_->Bold = true;
    title_->Color = {1, 1, 1, 1};
    title_->AlignH = engine::TextAlignH::Center;
    title_->AlignV = engine::TextAlignV::Middle;
    title_->SetText(settings_.Title);
  }
}

// Stage and settings are captured by value, so the scene can be built after the caller's own
// copies are gone.
void RegisterShellScene(engine::Engine& engine, const StageData& stage, StageViewSettings settings) {
  engine.RegisterScene("Game", [stage, settings](engine::Scene& scene) {
    SceneObject* root = scene.CreateObject("StageView");
    root->AddComponent<StageView>(settings)->Show(stage);
  });
}

}  // namespace jamgrid
