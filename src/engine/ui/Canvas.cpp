/*
 * Works out how canvas units map to screen pixels, and from that the canvas rectangle. It also
 * pins an element to the safe area and finds or adds an object's CanvasGroup.
 */
#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"

namespace engine {

float Canvas::ScaleFactorFor(glm::vec2 reference, float match, int w, int h) {
  if (reference.x <= 0 || reference.y <= 0 || w <= 0 || h <= 0) return 1.0f;
  // Blending in log space keeps the scale the same whichever way the screen is off the reference.
  const float lw = std::log2(static_cast<float>(w) / reference.x);
  // With a 1080 × 1920 reference, a 2160 × 1920 screen and match 0.5, lw is 1 and lh is 0, giving
  // 2^0.5, about 1.41.
  const float lh = std::log2(static_cast<float>(h) / reference.y);
  return std::exp2(lw + (lh - lw) * std::clamp(match, 0.0f, 1.0f));
}

float Canvas::ScaleFactor() const {
  const Screen& s = GetEngine().GetScreen();
  return ScaleFactorFor(ReferenceResolution, MatchWidthOrHeight, s.Width, s.Height);
}

Rect Canvas::CanvasRect() const {
  const Screen& s = GetEngine().GetScreen();
  const float k = ScaleFactor();
  return Rect{0, 0, static_cast<float>(s.Width) / k, static_cast<float>(s.Height) / k};
}

void SafeAreaFitter::Apply() {
  auto* rt = Object().GetComponent<RectTransform>();
  if (!rt) return;
  const Screen& s = GetEngine().GetScreen();
  if (s.Width <= 0 || s.Height <= 0) return;
  const glm::vec2 size(static_cast<float>(s.Width), static_cast<float>(s.Height));
  // Anchors are fractions of the screen; with offset and size zeroed below, the element's
  // rectangle is exactly the anchored area.
  rt->AnchorMin = glm::vec2(s.SafeArea.X, s.SafeArea.Y) / size;
  rt->AnchorMax = glm::vec2(s.SafeArea.XMax(), s.SafeArea.YMax()) / size;
  rt->AnchoredPosition = {0, 0};
  rt->SizeDelta = {0, 0};
}

CanvasGroup& GroupOf(SceneObject& object) {
  if (auto* g = object.GetComponent<CanvasGroup>()) return *g;
  return *object.AddComponent<CanvasGroup>();
}

}  // namespace engine
