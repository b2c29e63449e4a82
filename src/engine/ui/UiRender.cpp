/*
 * Flattens the active canvases into a list of graphics in drawing order, then paints that list.
 * Walk passes alpha, clip and press blocking by value, so what one object changes reaches its
 * descendants but not its siblings. Each collection clears the list and fills it again.
 */
#include "engine/ui/UiRender.h"

#include <algorithm>
#include <functional>

#include "engine/core/Scene.h"
#include "engine/render/UiPainter.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiWalk.h"

namespace engine {

namespace {

Rect Intersect(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.X, b.X), y0 = std::max(a.Y, b.Y);
  const float x1 = std::min(a.XMax(), b.XMax()), y1 = std::min(a.YMax(), b.YMax());
  // Rectangles that don't meet give zero size, not a negative one: 0 to 10 against 20 to 30 has
  // width 0.
  return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

void Walk(SceneObject& o, float alpha, bool clipped, Rect clip, bool blocks, std::vector<UiEntry>& out) {
  if (!o.ActiveSelf() || o.IsDestroyed()) return;
  if (auto* g = o.GetComponent<CanvasGroup>(); g && g->IsActiveAndEnabled()) {
    // Nested groups multiply: 0.5 inside 0.5 draws at 0.25. Blocking, once off, stays off for
    // everything below.
    alpha *= g->Alpha;
    blocks = blocks && g->BlocksRaycasts;
  }
  for (Graphic* g : o.GetComponents<Graphic>())
    if (g->IsActiveAndEnabled()) out.push_back({g, alpha, clipped, clip, blocks});
  // Comes after the object's own graphics are listed, so a mask clips its children but not itself.
  // A turned mask clips to its upright bounds.
  if (auto* m = o.GetComponent<RectMask>(); m && m->IsActiveAndEnabled()) {
    if (auto* rt = o.GetComponent<RectTransform>()) {
      const Rect r = rt->ScreenRect();
      clip = clipped ? Intersect(clip, r) : r;
      clipped = true;
    }
  }
  for (size_t i = 0; i < o.ChildCount(); ++i) Walk(*o.Child(i), alpha, clipped, clip, blocks, out);
}

}  // namespace

void CollectInterface(const Scene& scene, std::vector<UiEntry>& out) {
  out.clear();
  std::vector<Canvas*> canvases;
  for (Canvas* c : scene.FindObjectsOfType<Canvas>())
    if (c->IsActiveAndEnabled()) {
      // A canvas inside another canvas draws as part of it.
      SceneObject* p = c->Object().Parent();
      if (p && p->GetComponentInParent<Canvas>()) continue;
      canvases.push_back(c);
    }
  // Stable, so canvases with equal SortOrder keep the order in which the scene returned them.
  std::stable_sort(canvases.begin(), canvases.end(), [](Canvas* a, Canvas* b) { return a->SortOrder < b->SortOrder; });
  for (Canvas* c : canvases) Walk(c->Object(), 1.0f, false, Rect{}, true, out);
}

void PaintInterface(Scene& scene, UiPainter& painter) {
  static std::vector<UiEntry> entries;
  CollectInterface(scene, entries);
  for (const UiEntry& e : entries) {
    // Fully faded elements are skipped here but stay in the collected list, so other users of the
    // list still see them.
    if (e.Alpha <= 0) continue;
    if (e.Clipped) painter.PushClip({e.Clip.X, e.Clip.Y, e.Clip.Width, e.Clip.Height});
    e.Element->Paint(painter, e.Alpha);
    if (e.Clipped) painter.PopClip();
  }
}

}  // namespace engine
