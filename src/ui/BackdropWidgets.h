#pragma once
// Widgets that make the interface sit well over the 3D picture: a blurred copy of the frame behind
// panels (at a quarter of the screen's resolution, redrawn only on request), gradients and colours
// taken from the background, and a fit for screens whose safe area is shorter than the screen.
#include <memory>

#include <glm/glm.hpp>

#include "scene/SceneBackdrop.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"

namespace jamgrid {
class Background;
}

namespace jamgrid::ui {

class RoundedImage;

// Shows the blurred frame behind its rectangle. Every instance shares one blurred texture; the
// first one to reach LateUpdate after a request (NeedUpdate) redraws it once.
class UIBlur : public engine::Graphic {
 public:
  int iterations = 3;
  float blurSpread = 0.6f;
  // How much of the blurred picture shows through (the panel's own tint is drawn over it).
  float Opacity = 1.0f;

  static void NeedUpdate();
  static bool NeedsUpdate() { return needUpdate; }
  static const std::shared_ptr<engine::Texture>& BlurTexture() { return blurTexture; }
  // The texture rectangle (u, v, width, height) of an element centred at `pos` of `size` pixels on
  // a W x H screen.
  static glm::vec4 TextureRect(glm::vec2 pos, glm::vec2 size, glm::vec2 screen);

  void Awake() override;
  void OnEnable() override { NeedUpdate(); }
  void LateUpdate() override;
  void Paint(engine::UiPainter& painter, float alpha) override;
  std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<UIBlur>(*this); }
  glm::vec4 UvRect() const { return uv; }

 private:
  static inline bool needUpdate = false;
  static inline std::shared_ptr<engine::Texture> blurTexture;
  glm::vec4 uv{0, 0, 1, 1};
  glm::vec4 prev{-1};
};

// What the 3D scene tells the blurred backdrop: on every view turn and during stage animations it
// asks for a new copy.
class BlurBackdrop : public SceneBackdrop {
 public:
  void NeedUpdate() override { UIBlur::NeedUpdate(); }
};

// A vertical gradient that follows the background behind its rectangle, at `alpha`: a panel that
// hides the 3D picture behind it while looking like the background itself.
class UIBackgroundAlpha : public engine::Component {
 public:
  float alpha = 0.8f;
  bool Following() const { return background != nullptr; }
  void Start() override;
  void LateUpdate() override;
  void OnDisable() override;

 private:
  RoundedImage* image = nullptr;
  Background* background = nullptr;
  bool updated = false;
  float prevPos = -1, prevSize = -1, prevAnim = -1;
  const void* prevTexture = nullptr;
};

// Colours its image or label with the background's colour at its own height.
class UIColorFromBackground : public engine::Component {
 public:
  void Start() override;
  void LateUpdate() override;
  float YPos() const { return yPos; }

 private:
  float MeasureYPos() const;
  void Apply();
  Background* background = nullptr;
  float yPos = 0.5f;
  float prevAnim = -1;
  const void* prevTexture = nullptr;
};

// On screens whose safe area is shorter than the screen, keeps the element inside the band the
// banner and the notch leave free.
class ScreenSizeByBanner : public engine::Component {
 public:
  void Start() override;
};

}  // namespace jamgrid::ui
