#pragma once
// A panel with rounded corners, drawn as nine pieces of a disc so the corners stay round at any
// size; with a vertical (top/bottom) or horizontal (left/right) two-colour gradient.
#include <memory>

#include <glm/glm.hpp>

#include "engine/ui/Graphic.h"

namespace jamgrid::ui {

class RoundedImage : public engine::Graphic {
 public:
  float Radius = 40;  // canvas units; clamped to half the shorter side
  bool Horizontal = false;
  glm::vec4 From{1.0f};  // top, or left when Horizontal
  glm::vec4 To{1.0f};    // bottom, or right when Horizontal
  // An outline only, this many canvas units wide (0: filled).
  float Outline = 0;

  std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<RoundedImage>(*this); }
  void SetColors(glm::vec4 from, glm::vec4 to) {
    From = from;
    To = to;
  }
  void Paint(engine::UiPainter& painter, float alpha) override;
};

// A sprite drawn in its rectangle, keeping its aspect (icons).
std::shared_ptr<engine::Texture> DiscTexture();

}  // namespace jamgrid::ui
