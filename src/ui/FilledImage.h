#pragma once
// An image shown only up to a fill level, from the bottom: a mask that grows with the fill over
// an image of the full size.
#include "engine/core/Component.h"

namespace engine {
class RectTransform;
}

namespace jamgrid::ui {

class FilledImage : public engine::Component {
 public:
  engine::RectTransform* mask = nullptr;  // the growing part; its child is the full image
  void SetFill(float amount);
  float Fill() const { return fill; }

 private:
  float fill = 1;
};

}  // namespace jamgrid::ui
