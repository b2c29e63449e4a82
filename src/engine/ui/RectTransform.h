#pragma once
// An interface element's rectangle: anchors in its parent's rectangle, a pivot, an anchored
// position and a size delta, all in canvas units (the reference resolution's pixels). The
// object's Transform adds a local offset (x, y), a scale (x, y) and a turn about z around the
// pivot, so tweens and clips that move, scale or spin objects work on interface elements too.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Screen.h"

namespace engine {

class Canvas;

class RectTransform : public CloneableComponent<RectTransform> {
 public:
  glm::vec2 AnchorMin{0.5f, 0.5f};
  glm::vec2 AnchorMax{0.5f, 0.5f};
  glm::vec2 Pivot{0.5f, 0.5f};
  glm::vec2 AnchoredPosition{0.0f};
  glm::vec2 SizeDelta{100.0f, 100.0f};

  // Fills the parent: anchors at the corners, no offsets.
  RectTransform* Stretch();

  // The rectangle in the parent's unturned space, canvas units (y up).
  Rect LocalRect() const;
  // Canvas units -> this element's unturned space is the inverse; this maps the element's local
  // rectangle space into the canvas, through every parent's offset, scale and turn.
  glm::mat3 CanvasMatrix() const;
  // The four corners in canvas units: bottom-left, bottom-right, top-right, top-left.
  void CanvasCorners(glm::vec2 out[4]) const;
  // The same in screen pixels.
  void ScreenCorners(glm::vec2 out[4]) const;
  // Axis-aligned bounds of the corners, in pixels.
  Rect ScreenRect() const;
  // Whether a screen pixel falls inside the (possibly turned) rectangle.
  bool ContainsScreenPoint(glm::vec2 pixel) const;
  // A screen pixel in this element's local rectangle space (canvas units).
  glm::vec2 ScreenToLocal(glm::vec2 pixel) const;

  // The canvas this element belongs to (nearest ancestor with one), or null.
  Canvas* GetCanvas() const;
  // Canvas units -> pixels of that canvas (1 without a canvas).
  float ScaleFactor() const;

 private:
  RectTransform* ParentRect() const;
};

}  // namespace engine
