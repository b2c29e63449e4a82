#pragma once
// The root of an interface: it scales the reference resolution (portrait 1080 × 1920) to the
// screen, blending between fitting the width and fitting the height by MatchWidthOrHeight, and
// draws its elements over the 3D picture. Canvases with a higher SortOrder draw later, on top.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Screen.h"

namespace engine {

class Canvas : public CloneableComponent<Canvas> {
 public:
  glm::vec2 ReferenceResolution{1080.0f, 1920.0f};
  float MatchWidthOrHeight = 0.5f;  // 0 fits the width, 1 the height
  int SortOrder = 0;

  // Pixels per canvas unit for the current screen.
  float ScaleFactor() const;
  static float ScaleFactorFor(glm::vec2 reference, float match, int screenWidth, int screenHeight);
  // The canvas's own rectangle in canvas units: the whole screen.
  Rect CanvasRect() const;
};

// Keeps its element's anchors on the screen's safe area, so what it holds stays clear of notches
// and rounded corners.
class SafeAreaFitter : public CloneableComponent<SafeAreaFitter> {
 public:
  void Awake() override { Apply(); }
  void LateUpdate() override { Apply(); }
  void Apply();
};

// Fades and locks a whole subtree: alpha multiplies every graphic below; not interactable or not
// blocking stops presses.
class CanvasGroup : public CloneableComponent<CanvasGroup> {
 public:
  float Alpha = 1;
  bool Interactable = true;
  bool BlocksRaycasts = true;
};

// The object's CanvasGroup, added when it has none.
CanvasGroup& GroupOf(SceneObject& object);

// Clips the drawing and the hit testing of everything below to its element's rectangle (the
// viewport of a scroll view).
class RectMask : public CloneableComponent<RectMask> {};

}  // namespace engine
