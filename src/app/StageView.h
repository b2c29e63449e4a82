#pragma once
// The shell's view of one stage: camera, key light, gradient background and the box with its
// blocks, thin transparent walls and the glowing goal; dragging turns the box. The play session
// replaces this with the real game scene; until then it is all the game shows.
//
// Geometry follows the game's: one cell is BLOCK_SCALE units in the box's space, the box is
// centred on the origin, the box holder is drawn at HOLDER_SCALE, the camera sits on a fixed orbit
// point and the box itself turns.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "model/StageData.h"

namespace engine {
class Camera;
class Engine;
class Label;
class SceneObject;
}

namespace jamgrid {

inline constexpr float BLOCK_SCALE = 0.2f;
inline constexpr float HOLDER_SCALE = 0.95f;
inline constexpr const char* TARGET_COLOR = "#c56f82";

struct StageViewSettings {
  float FieldOfView = 25;                      // vertical, degrees
  float Phi = 30, Theta = 45;                  // camera elevation and azimuth, degrees
  glm::vec3 PlayerRotation{0.0f};              // the box's starting orientation, Euler degrees
  glm::vec4 BackgroundTop{0.86f, 0.90f, 0.95f, 1};
  glm::vec4 BackgroundBottom{0.42f, 0.52f, 0.66f, 1};
  glm::vec4 GoalColor{1.0f, 0.72f, 0.30f, 0.9f};  // halo
  glm::vec4 GoalCore{0.9f, 0.75f, 0.45f, 1};    // centre
  unsigned Seed = 7;                           // picks the colours of the other blocks
  std::string Title;                           // shown above the box; empty shows none
  std::string LanguageCode = "en";             // font set of the title
};

// Turns the box by pointer drags beside it: −dx/6 degrees about the box's own up axis, and dy/9
// degrees about the camera's right axis with the tilt kept within [−70, 70].
class BoxTurner : public engine::CloneableComponent<BoxTurner> {
 public:
  engine::SceneObject* Box = nullptr;
  engine::Camera* ViewCamera = nullptr;
  float GamePhi = -30;
  bool LockRotation = false;
  void MoveRotation(glm::vec2 delta);
  void Update() override;

 private:
  bool dragging = false;
  int finger = 0;
  glm::vec2 previous{0.0f};
};

// Keeps the camera on its orbit at the distance that fits the box on the screen, and the
// background quad filling the view behind everything.
class CameraRig : public engine::CloneableComponent<CameraRig> {
 public:
  engine::Camera* ViewCamera = nullptr;
  engine::SceneObject* Background = nullptr;
  glm::ivec3 BoxSize{1, 1, 1};
  float Phi = 30, Theta = 45;
  float Distance = 5;
  void LateUpdate() override;
  // Places the camera and the background for the current screen now.
  void Fit();

 private:
  glm::ivec3 fittedSize{0};
  int fittedWidth = 0, fittedHeight = 0;
};

class StageView : public engine::CloneableComponent<StageView> {
 public:
  explicit StageView(StageViewSettings settings = {}) : settings_(std::move(settings)) {}

  // Builds the whole view of `stage` under this object (replacing a previous one).
  void Show(const StageData& stage);

  engine::Camera* GetCamera() const { return camera_; }
  engine::SceneObject* Box() const { return box_; }
  const std::vector<engine::SceneObject*>& Blocks() const { return blocks_; }
  engine::SceneObject* Goal() const { return goal_; }
  engine::SceneObject* Walls() const { return walls_; }
  engine::Label* Title() const { return title_; }
  int TargetIndex() const { return targetIndex_; }
  // World-space centre of block `index` (for tests that look at its pixels).
  glm::vec3 BlockCenter(int index) const;
  const StageViewSettings& Settings() const { return settings_; }

 private:
  void Clear();
  StageViewSettings settings_;
  engine::Camera* camera_ = nullptr;
  engine::SceneObject* box_ = nullptr;
  engine::SceneObject* walls_ = nullptr;
  engine::SceneObject* goal_ = nullptr;
  engine::Label* title_ = nullptr;
  std::vector<engine::SceneObject*> owned_;
  std::vector<engine::SceneObject*> blocks_;
  int targetIndex_ = -1;
};

// Registers the scene "Game" showing `stage` with the shell's view.
void RegisterShellScene(engine::Engine& engine, const StageData& stage, StageViewSettings settings);

}  // namespace jamgrid
