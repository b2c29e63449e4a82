#pragma once
// The interface in drawing order: every active, enabled Graphic under every active Canvas
// (lower SortOrder first; within a canvas parents before children, earlier siblings first), with
// the alpha of the CanvasGroups above it and the clip of the RectMasks above it. Drawing walks it
// forwards; hit testing walks it backwards so the topmost element wins.
#include <vector>

#include "engine/core/Screen.h"

namespace engine {

class Graphic;
class Scene;

struct UiEntry {
  Graphic* Element = nullptr;
  float Alpha = 1;
  bool Clipped = false;
  Rect Clip;                  // screen pixels, when Clipped
  bool BlocksRaycasts = true; // false under a CanvasGroup that lets presses through
};

void CollectInterface(const Scene& scene, std::vector<UiEntry>& out);

}  // namespace engine
