#pragma once
// Visible interface elements. A Graphic draws inside its object's RectTransform; with
// RaycastTarget it also catches presses, which is what makes the pointer "over the interface".
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/render/Texture.h"

namespace engine {

class RectTransform;
class UiPainter;

class Graphic : public Component {
 public:
  glm::vec4 Color{1.0f};
  // Laid over Color when drawn (a pressed or disabled control's tint); game code keeps Color.
  glm::vec4 Tint{1.0f};
  bool RaycastTarget = true;

  RectTransform* Rect() const;
  // Draws into the painter; `alpha` is the product of the CanvasGroups above.
  virtual void Paint(UiPainter& painter, float alpha) = 0;
};

// Named sprites (the coin symbol, icons) that images and inline text sprites refer to.
namespace Sprites {
void Register(const std::string& name, std::shared_ptr<Texture> texture);
std::shared_ptr<Texture> Find(const std::string& name);
void Clear();
}  // namespace Sprites

// A rectangle showing a sprite (or plain colour), optionally with a vertical two-colour gradient
// laid over it: the top edge takes GradientTop, the bottom edge GradientBottom, both multiplied
// by Color.
class Image : public Graphic {
 public:
  std::shared_ptr<Texture> Sprite;  // null: SpriteName, else plain white
  std::string SpriteName;
  bool UseGradient = false;
  glm::vec4 GradientTop{1.0f};
  glm::vec4 GradientBottom{1.0f};

  std::unique_ptr<Component> Clone() const override { return std::make_unique<Image>(*this); }
  void SetGradient(glm::vec4 top, glm::vec4 bottom) {
    UseGradient = true;
    GradientTop = top;
    GradientBottom = bottom;
  }
  void Paint(UiPainter& painter, float alpha) override;
};

}  // namespace engine
