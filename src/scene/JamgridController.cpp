/*
 * Turns one pointer's press, drag and release into either a block slide or a turn of the whole
 * box. The Update variants read their input and pass it on as Click, then Move, then Release.
 * Click picks the gesture with a raycast, and the later calls follow that choice through the
 * session's selected block or cameraRotate. Slides are measured in world units on touchedPlane,
 * which is fixed at the press, while turns use raw screen pixels. The mouse and touch variants
 * also call CheckScreenRatio, which sets the camera distance anew when the window or the box
 * changes size.
 */
#include "scene/JamgridController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "catalog/JamgridHelper.h"
#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/ui/EventSystem.h"
#include "scene/Background.h"
#include "scene/Block.h"
#include "scene/BoxSession.h"
#include "scene/CameraController.h"
#include "scene/SceneBackdrop.h"

namespace jamgrid {

bool JamgridController::isPlatformMobile() {
  // Negative leaves the answer to the platform; 0 forces desktop and a positive value forces
  // mobile.
  if (forcePlatformMobile >= 0) return forcePlatformMobile != 0;
  return JamgridHelper::isPlatformMobile();
}

void JamgridController::Awake() {
  if (!isValidPlatform()) GetScene().Destroy(this);
  game = GetScene().FindObjectOfType<BoxSession>();
  // Without a session the whole object goes, not just this component, so the session must exist
  // first.
  if (!game) {
    GetScene().Destroy(&Object());
    return;
  }
  cam = engine::Camera::Main(GetScene());
  cc = GetScene().FindObjectOfType<CameraController>();
  background = GetScene().FindObjectOfType<Background>();
}

void JamgridController::Start() {
  // The screens are made after the 3D scene; nothing here needs them yet.
  if (!cam) cam = engine::Camera::Main(GetScene());
  if (!cc) cc = GetScene().FindObjectOfType<CameraController>();
}

// Meaningful only once Click has set touchedPlane. Without a camera, or when the ray misses the
// plane, the world origin comes back.
glm::vec3 JamgridController::PlanePoint(glm::vec3 screen) const {
  if (!cam) return glm::vec3(0);
  engine::Ray ray = cam->ScreenPointToRay(glm::vec2(screen));
  float d = 0;
  if (!touchedPlane.Raycast(ray, d)) return glm::vec3(0);
  return ray.GetPoint(d);
}

void JamgridController::Click(glm::vec3 position) {
  if (!game || !cam) return;
  engine::Ray ray = cam->ScreenPointToRay(glm::vec2(position));
  engine::RaycastHit hit;
  uint32_t mask = GetEngine().GetLayers().GetMask({"Block"});
  bool hitBlock = GetEngine().GetPhysics().Raycast(ray, hit, std::numeric_limits<float>::max(), mask);
  if (hitBlock && game->IsPlay()) {
    Block* block = hit.Object ? hit.Object->GetComponentInParent<Block>() : nullptr;
    // A refused block ends the press here: it does not turn into a rotation.
    if (!game->SelectBlock(block)) return;
    // The plane faces the camera and passes through the grabbed point. It has to be set before
    // PlanePoint gives the starting position on it.
    glm::vec3 normal = -cam->GetTransform().Forward();
    touchedPlane = engine::Plane::FromNormalAndPoint(normal, hit.Point);
    worldPrevMouse = PlanePoint(position);
    return;
  }
  if (hitBlock && (game->IsBeforePlay() || game->IsPause()) && ModeOf(game->CurrentMode()).tapToPlay) {
    game->PlayFromBox();
    return;
  }
  cameraRotate = true;
  prevMousePos = position;
  rotateSum = 0;
}

// Moves the reference point without moving anything. When the number of fingers changes, the first
// one may be a different finger, and a Move would make the block or box jump.
void JamgridController::SetPrevPosition(glm::vec3 position) {
  if (game && game->IsBlockSelected()) {
    worldPrevMouse = PlanePoint(position);
  } else if (cameraRotate) {
    prevMousePos = position;
  }
}

void JamgridController::Move(glm::vec3 position) {
  if (!game) return;
  if (game->IsBlockSelected()) {
    glm::vec3 p = PlanePoint(position);
    glm::vec3 d = p - worldPrevMouse;
    if (glm::length(d) > 0) {
      glm::vec3 a = game->BlockMovableDirection();
      if (glm::length(a) > 0) a = glm::normalize(a);
      glm::vec3 n = touchedPlane.Normal;
      // The slide axis as seen on the drag plane. Its length shrinks as the axis turns towards the
      // camera and is 0 when it points straight at it; then the block stays put.
      glm::vec3 ap = a - n * glm::dot(a, n);
      float len = glm::length(ap);
      if (len > 0) {
        // Dividing by the foreshortening keeps the block under the pointer: with len 0.5, a drag
        // of 1 along the projected axis slides it 2. The cap of 2.5 stops an almost end-on axis
        // (len 0.2 would give 5) from making it race.
        float amount = glm::dot(ap / len, d) * std::clamp(1.0f / len, 1.0f, 2.5f);
        game->MoveBlock(amount);
      }
    }
    worldPrevMouse = p;
  } else if (cameraRotate) {
    glm::vec3 delta = position - prevMousePos;
    if (cc) {
      cc->MoveRotation(glm::vec2(delta));
      if (game) game->Backdrop().NeedUpdate();
      // Sums the path, not the net offset: 10 pixels right and 10 back count as 20.
      rotateSum += glm::length(glm::vec2(delta));
    }
    prevMousePos = position;
  }
}

void JamgridController::Release() {
  if (game && game->IsBlockSelected()) game->ReleaseSelectedBlock();
  if (cameraRotate) {
    // A press that hardly moved is not reported as a rotation.
    if (rotateSum > 1 && game) game->RotateEvent();
    cameraRotate = false;
    rotateSum = 0;
  }
}

float BoxFitDistance(const engine::Camera& camera, const glm::quat& rotation, Int3 size, float aspect) {
  const auto& t = camera.Object().GetTransform();
  const glm::vec3 f = t.Forward(), r = t.Right(), u = t.Up();
  // A little inside the edges, so nothing touches them.
  const float tanV = std::tan(camera.FieldOfView * 0.017453292f / 2) * 0.94f;
  const float tanH = tanV * aspect;
  const glm::vec3 half = glm::vec3(float(size.x), float(size.y), float(size.z)) * 0.5f + glm::vec3(0.5f);
  float need = 0;
  // The bits of i pick the signs: 5 is binary 101, giving +x, -y, +z.
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 corner((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z);
    const glm::vec3 p = BoxSession::PlayPosition + rotation * (corner * BoxSession::BlockScale * BoxSession::PlayScale);
    // The camera looks at the origin from -f × D: the point lies D + p·f in front of it.
    const float depthBeyond = glm::dot(p, f);
    // A corner fits when its sideways offset is at most tanH × (D + depthBeyond), solved here for
    // D. Offset 2, depth -1 and tanH 0.5 need 2 / 0.5 + 1 = 5.
    need = std::max(need, std::abs(glm::dot(p, r)) / tanH - depthBeyond);
    need = std::max(need, std::abs(glm::dot(p, u)) / tanV - depthBeyond);
  }
  return need;
}

void JamgridController::CheckScreenRatio() {
  const auto& screen = GetEngine().GetScreen();
  int w = screen.Width, h = screen.Height;
  Int3 s = Int3::Max(Int3One, game ? game->Size() : Int3Zero);
  if (w == prevScreenWitdh && h == prevScreenHeight && s == prevSize) return;
  if (game) game->Backdrop().NeedUpdate();
  if (cc && cc->Cam() && w > 0 && h > 0) {
    float fov = cc->Cam()->FieldOfView * 0.017453292f;
    float D;
    // A 600 x 1000 window is narrow (740 > 600), so the floor diagonal is fitted to the width;
    // otherwise the full diagonal is fitted to 0.74 of the height.
    if (h * 0.74f > w) {
      D = std::sqrt(float(s.x * s.x + s.z * s.z)) * BoxSession::BlockScale / fov * h / w;
    } else {
      D = std::sqrt(float(s.x * s.x + s.y * s.y + s.z * s.z)) * BoxSession::BlockScale / 0.74f / fov;
    }
    if (s.y > s.x && s.y > s.z) D *= 1.2f;
    // That estimate can cut the box's corners and the goal's glow off at the sides of a narrow
    // window: go back as far as it takes to show the box, grown by half a cell for the glow.
    if (game) D = std::max(D, BoxFitDistance(*cc->Cam(), game->GetRotation(), s, float(w) / float(h)));
    cc->SetDistance(D);
  }
  if (background) background->ResetTransform();
  prevScreenWitdh = w;
  prevScreenHeight = h;
  prevSize = s;
}

void JamgridController_Mouse::Update() {
  auto& in = GetEngine().GetInput();
  glm::vec3 pos(in.MousePosition(), 0);
  if (in.GetMouseButtonDown()) {
    // No gesture has begun, so the Moves of this held press do nothing.
    if (GetEngine().GetEventSystem().IsPointerOverUi()) return;
    Click(pos);
  } else if (in.GetMouseButton()) {
    Move(pos);
  }
  // Tested apart from the press, so a press and release within one frame still ends the gesture.
  if (in.GetMouseButtonUp()) Release();
  CheckScreenRatio();
}

void JamgridController_Tool::Update() {
  auto& in = GetEngine().GetInput();
  glm::vec3 pos(in.MousePosition(), 0);
  if (in.GetMouseButtonDown()) {
    if (GetEngine().GetEventSystem().IsPointerOverUi()) return;
    Click(pos);
  } else if (in.GetMouseButton()) {
    Move(pos);
  }
  if (in.GetMouseButtonUp()) Release();
}

void JamgridController_Mobile::Update() {
  auto& in = GetEngine().GetInput();
  auto& es = GetEngine().GetEventSystem();
  // Fingers lifted this frame are still listed (phase Ended); they no longer count as down.
  int n = 0;
  for (int i = 0; i < in.TouchCount(); ++i)
    if (in.GetTouch(i).Phase != engine::TouchPhase::Ended) ++n;
  auto firstDown = [&]() {
    for (int i = 0; i < in.TouchCount(); ++i)
      if (in.GetTouch(i).Phase != engine::TouchPhase::Ended) return glm::vec3(in.GetTouch(i).Position, 0);
    return glm::vec3(0);
  };
  int p = prevTouchCount;
  if (p > 0 && n > 0) {
    glm::vec3 pos = firstDown();
    // Only an unchanged finger count is a drag; going from two fingers to one just rebases.
    if (n == p) {
      Move(pos);
    } else {
      SetPrevPosition(pos);
    }
    prevTouchCount = n;
    CheckScreenRatio();
    return;
  }
  if (p > 0 && n == 0) {
    Release();
  } else if (p == 0 && n > 0) {
    glm::vec3 pos = firstDown();
    if (es.IsPointerOverUi(glm::vec2(pos)) && es.IsElementSelected()) {
      // Recording the count makes the next frames see a held finger instead of a new press.
      prevTouchCount = n;
      return;
    }
    Click(pos);
    prevTouchCount = n;
    CheckScreenRatio();
    return;
  }
  prevTouchCount = n;
  if (n == 0) {
    glm::vec3 pos(in.MousePosition(), 0);
    if (es.IsPointerOverUi(glm::vec2(pos)) && es.IsElementSelected()) return;
    if (in.GetMouseButtonDown()) {
      Click(pos);
      // Only a press accepted here may later move or release, so one that began on the interface
      // is not picked up halfway.
      penDown = true;
    } else if (penDown) {
      if (in.GetMouseButton()) Move(pos);
      if (in.GetMouseButtonUp()) {
        Release();
        penDown = false;
      }
    }
  }
  CheckScreenRatio();
}

}  // namespace jamgrid
