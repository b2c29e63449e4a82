/*
 * Places an element by resolving its anchors against the parent's rectangle, then builds the
 * matrices, corners and pixel tests from that. LocalRect and CanvasMatrix climb the parents on
 * each call and keep no result, so a changed anchor counts at once and deep trees cost more. An
 * object with its own Canvas ends the climb. ScaleFactor converts between pixels and canvas units,
 * last on the way out and first on the way in.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"

namespace engine {

namespace {
glm::mat3 Translate(glm::vec2 t) {
  glm::mat3 m(1.0f);
  m[2] = glm::vec3(t, 1.0f);
  return m;
}
}  // namespace

RectTransform* RectTransform::Stretch() {
  AnchorMin = {0, 0};
  AnchorMax = {1, 1};
  AnchoredPosition = {0, 0};
  SizeDelta = {0, 0};
  return this;
}

RectTransform* RectTransform::ParentRect() const {
  if (Object().GetComponent<Canvas>()) return nullptr;
  SceneObject* p = Object().Parent();
  return p ? p->GetComponent<RectTransform>() : nullptr;
}

Canvas* RectTransform::GetCanvas() const { return Object().GetComponentInParent<Canvas>(); }

float RectTransform::ScaleFactor() const {
  Canvas* c = GetCanvas();
  return c ? c->ScaleFactor() : 1.0f;
}

Rect RectTransform::LocalRect() const {
  if (Canvas* own = Object().GetComponent<Canvas>()) return own->CanvasRect();
  Rect parent;
  if (RectTransform* p = ParentRect()) {
    parent = p->LocalRect();
    parent.X = parent.Y = 0;  // children are placed in the parent's own space, origin at its corner
  } else if (Canvas* c = GetCanvas()) {
    parent = c->CanvasRect();
  }
  const glm::vec2 pmin(parent.X, parent.Y), psize(parent.Width, parent.Height);
  const glm::vec2 aMin = pmin + AnchorMin * psize;
  const glm::vec2 aMax = pmin + AnchorMax * psize;
  // SizeDelta is added to the anchor span. With a parent 200 wide, anchors 0.25 and 0.75,
  // SizeDelta 20 and pivot 0.5, the span is 50 to 150, the width 120 and the left edge 40.
  const glm::vec2 size = (aMax - aMin) + SizeDelta;
  const glm::vec2 pivotPoint = aMin + (aMax - aMin) * Pivot + AnchoredPosition;
  const glm::vec2 min = pivotPoint - size * Pivot;
  return Rect{min.x, min.y, size.x, size.y};
}

glm::mat3 RectTransform::CanvasMatrix() const {
  const Rect r = LocalRect();
  const glm::vec2 pivot(r.X + r.Width * Pivot.x, r.Y + r.Height * Pivot.y);
  const Transform& t = Object().GetTransform();
  const glm::vec3 offset = t.LocalPosition();
  const glm::vec3 scale = t.LocalScale();
  const float angle = glm::radians(t.LocalEulerAngles().z);
  glm::mat3 rs(1.0f);
  const float c = std::cos(angle), s = std::sin(angle);
  // Columns are the images of the axes, scaled before they are turned: at 90 degrees with scale
  // (2, 1) the x axis lands on (0, 2).
  rs[0] = glm::vec3(c * scale.x, s * scale.x, 0);
  rs[1] = glm::vec3(-s * scale.y, c * scale.y, 0);
  // Read from the right: the pivot goes to the origin, is scaled and turned there, then returns
  // with the offset added. Otherwise the turn would swing around the parent's corner.
  glm::mat3 local = Translate(pivot + glm::vec2(offset)) * rs * Translate(-pivot);
  // The parent's space has its origin at the parent's bottom-left corner.
  if (RectTransform* p = ParentRect()) {
    // The child counts from the parent's corner, but the parent's matrix takes points where that
    // corner sits at (pr.X, pr.Y), hence the extra shift.
    const Rect pr = p->LocalRect();
    return p->CanvasMatrix() * Translate({pr.X, pr.Y}) * local;
  }
  return local;
}

void RectTransform::CanvasCorners(glm::vec2 out[4]) const {
  const Rect r = LocalRect();
  const glm::mat3 m = CanvasMatrix();
  const glm::vec2 local[4] = {{r.X, r.Y}, {r.XMax(), r.Y}, {r.XMax(), r.YMax()}, {r.X, r.YMax()}};
  for (int i = 0; i < 4; ++i) out[i] = glm::vec2(m * glm::vec3(local[i], 1.0f));
}

void RectTransform::ScreenCorners(glm::vec2 out[4]) const {
  CanvasCorners(out);
  const float s = ScaleFactor();
  for (int i = 0; i < 4; ++i) out[i] *= s;
}

Rect RectTransform::ScreenRect() const {
  glm::vec2 c[4];
  ScreenCorners(c);
  glm::vec2 lo = c[0], hi = c[0];
  for (const auto& p : c) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  return Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

glm::vec2 RectTransform::ScreenToLocal(glm::vec2 pixel) const {
  const glm::mat3 inv = glm::inverse(CanvasMatrix());
  return glm::vec2(inv * glm::vec3(pixel / ScaleFactor(), 1.0f));
}

bool RectTransform::ContainsScreenPoint(glm::vec2 pixel) const {
  // Testing in the element's own space follows a turned shape exactly, where ScreenRect would also
  // accept its empty corners. Edges count as inside.
  const glm::vec2 p = ScreenToLocal(pixel);
  const Rect r = LocalRect();
  return p.x >= r.X && p.x <= r.XMax() && p.y >= r.Y && p.y <= r.YMax();
}

}  // namespace engine
