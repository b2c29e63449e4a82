/*
 * Turns pointer events into presses, toggles, slider values and scrolling. Selectable keeps the
 * pressed state and shows it as a tint in LateUpdate, while buttons, toggles and sliders ask
 * IsInteractable before they act on a pointer. A slider expresses its value through the anchors of
 * its fill and handle; a scroll view moves its content's AnchoredPosition and calls Clamp after
 * each move to hold it against the viewport. After a copy, OnCloned points references at the
 * copied objects.
 */
#include "engine/ui/Widgets.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {
// A reference to a component on an object of the copied tree: the same component on the copy.
template <class T>
void RemapToCopy(T*& p, const CloneMap& map) {
  if (!p) return;
  auto it = map.find(&p->Object());
  // A target outside the copied tree is not in the map and stays shared with the original.
  if (it != map.end()) p = it->second->template GetComponent<T>();
}

void RemapToCopy(SceneObject*& o, const CloneMap& map) {
  if (!o) return;
  auto it = map.find(o);
  if (it != map.end()) o = it->second;
}
}  // namespace

// Leaves out pressed_ and tinted_. A copy that shared tinted_ would reset the tint of the
// original's graphic from its own LateUpdate or OnDisable.
Selectable::Selectable(const Selectable& other)
    : Component(other),
      PointerHandler(other),
      Interactable(other.Interactable),
      TargetGraphic(other.TargetGraphic),
      PressedTint(other.PressedTint),
      DisabledTint(other.DisabledTint) {}

void Selectable::OnCloned(const CloneMap& map) { RemapToCopy(TargetGraphic, map); }

void Toggle::OnCloned(const CloneMap& map) {
  Selectable::OnCloned(map);
  RemapToCopy(Checkmark, map);
}

void Slider::OnCloned(const CloneMap& map) {
  Selectable::OnCloned(map);
  RemapToCopy(Fill, map);
  RemapToCopy(Handle, map);
}

void ScrollView::OnCloned(const CloneMap& map) {
  RemapToCopy(Viewport, map);
  RemapToCopy(Content, map);
}

bool Selectable::IsInteractable() const {
  if (!Interactable) return false;
  // Starts at the object itself; a single group with Interactable off anywhere up the chain is
  // enough to block it.
  for (const SceneObject* o = &Object(); o; o = o->Parent())
    if (auto* g = o->GetComponent<CanvasGroup>(); g && !g->Interactable) return false;
  return true;
}

void Selectable::OnPointerDown(const PointerEventData&) {
  if (IsInteractable()) pressed_ = true;
}

// Clears without asking IsInteractable, so a control disabled during a press does not stay
// pressed.
void Selectable::OnPointerUp(const PointerEventData&) { pressed_ = false; }

void Selectable::OnDisable() {
  pressed_ = false;
  // LateUpdate may not run again to restore the graphic, so its tint is given back here.
  if (tinted_) tinted_->Tint = glm::vec4(1.0f);
  tinted_ = nullptr;
  GetEngine().GetEventSystem().Forget(this);
}

void Selectable::LateUpdate() {
  Graphic* g = TargetGraphic ? TargetGraphic : Object().GetComponent<Graphic>();
  // When the target changes, the old graphic would otherwise keep its last tint.
  if (tinted_ && tinted_ != g) tinted_->Tint = glm::vec4(1.0f);
  tinted_ = g;
  if (!g) return;
  // Disabled wins over pressed, and white leaves the graphic's colour as it is.
  g->Tint = !IsInteractable() ? DisabledTint : pressed_ ? PressedTint : glm::vec4(1.0f);
}

void Button::OnPointerClick(const PointerEventData&) {
  if (IsInteractable()) OnClick.Invoke();
}

void Toggle::Awake() {
  if (Checkmark) Checkmark->SetActive(isOn_);
}

void Toggle::SetIsOn(bool on, bool notify) {
  // Set before the early return, so a checkmark out of step is corrected even when the value does
  // not change.
  if (Checkmark) Checkmark->SetActive(on);
  if (on == isOn_) return;
  isOn_ = on;
  if (notify) OnValueChanged.Invoke(on);
}

void Toggle::OnPointerClick(const PointerEventData&) {
  if (IsInteractable()) SetIsOn(!isOn_);
}

float Slider::NormalizedValue() const {
  // An empty or reversed range gives 0 instead of dividing by zero or less. From 10 to 20, the
  // value 15 gives 0.5.
  return MaxValue > MinValue ? (value_ - MinValue) / (MaxValue - MinValue) : 0.0f;
}

void Slider::SetValue(float v, bool notify) {
  // std::clamp requires its low bound not to exceed the high one, so the limits are ordered first.
  v = std::clamp(v, std::min(MinValue, MaxValue), std::max(MinValue, MaxValue));
  if (WholeNumbers) v = std::round(v);
  const bool changed = v != value_;
  value_ = v;
  // Runs even for an unchanged value, because the limits may have moved since the last call.
  UpdateVisuals();
  if (changed && notify) OnValueChanged.Invoke(v);
}

void Slider::UpdateVisuals() {
  const float n = NormalizedValue();
  if (Fill) {
    Fill->AnchorMin = {0, 0};
    // At 0.25 the fill covers the left quarter; with SizeDelta zero its rectangle is exactly the
    // anchor span.
    Fill->AnchorMax = {n, 1};
    Fill->SizeDelta = {0, 0};
    Fill->AnchoredPosition = {0, 0};
  }
  if (Handle) {
    // Both anchors meet at n, so the handle's width comes from its own SizeDelta, which is left
    // alone.
    Handle->AnchorMin = {n, 0};
    Handle->AnchorMax = {n, 1};
    Handle->AnchoredPosition = {0, 0};
  }
}

void Slider::SetFromPointer(glm::vec2 position) {
  auto* rt = Object().GetComponent<RectTransform>();
  if (!rt || !IsInteractable()) return;
  const Rect r = rt->LocalRect();
  const glm::vec2 local = rt->ScreenToLocal(position);
  // Both values are in the element's local space, so scale and turn are already undone. A left
  // edge at 40, width 200 and pointer at 90 give 0.25; dragging past an end holds at 0 or 1.
  const float n = r.Width > 0 ? std::clamp((local.x - r.X) / r.Width, 0.0f, 1.0f) : 0.0f;
  SetValue(MinValue + (MaxValue - MinValue) * n);
}

void Slider::OnPointerDown(const PointerEventData& e) {
  Selectable::OnPointerDown(e);
  SetFromPointer(e.Position);
}

void Slider::OnDrag(const PointerEventData& e) { SetFromPointer(e.Position); }

glm::vec2 ScrollView::Range() const {
  if (!Viewport || !Content) return glm::vec2(0.0f);
  const Rect v = Viewport->LocalRect();
  const Rect c = Content->LocalRect();
  // How far the content can travel: 300 high in a viewport of 200 gives 100, and an axis that fits
  // gives 0.
  return glm::max(glm::vec2(c.Width - v.Width, c.Height - v.Height), glm::vec2(0.0f));
}

glm::vec2 ScrollView::NormalizedPosition() const {
  if (!Viewport || !Content) return glm::vec2(0.0f);
  const Rect c = Content->LocalRect();
  const glm::vec2 range = Range();
  // The content's corner travels from 0 to -range as the position goes from 0 to 1. With y up,
  // vertical 0 shows the bottom and 1 the top.
  return {range.x > 0 ? std::clamp(-c.X / range.x, 0.0f, 1.0f) : 0.0f,
          range.y > 0 ? std::clamp(-c.Y / range.y, 0.0f, 1.0f) : 0.0f};
}

void ScrollView::SetNormalizedPosition(glm::vec2 p) {
  if (!Viewport || !Content) return;
  const Rect c = Content->LocalRect();
  const glm::vec2 range = Range();
  const glm::vec2 want(-std::clamp(p.x, 0.0f, 1.0f) * range.x, -std::clamp(p.y, 0.0f, 1.0f) * range.y);
  // Moves by the difference, since AnchoredPosition also depends on anchors and pivot and is not
  // the edge itself. Wanting -25 with the edge at -10 adds -15.
  if (Horizontal) Content->AnchoredPosition.x += want.x - c.X;
  if (Vertical) Content->AnchoredPosition.y += want.y - c.Y;
  Clamp();
}

void ScrollView::Clamp() {
  if (!Viewport || !Content) return;
  const Rect v = Viewport->LocalRect();
  const Rect c = Content->LocalRect();
  // The correction that brings the content back. In a viewport 200 high, content 300 high with its
  // bottom at 20 leaves a gap below, so fix.y is -20.
  glm::vec2 fix(0.0f);
  // Content smaller than the viewport rests at the top-left; larger content must cover it.
  if (c.Width <= v.Width)
    fix.x = -c.X;
  else
    fix.x = c.X > 0 ? -c.X : (c.XMax() < v.Width ? v.Width - c.XMax() : 0.0f);
  if (c.Height <= v.Height)
    fix.y = v.Height - c.YMax();
  else
    fix.y = c.YMax() < v.Height ? v.Height - c.YMax() : (c.Y > 0 ? -c.Y : 0.0f);
  // A corrected axis has hit its limit; keeping its speed would push inertia against the edge
  // every frame.
  if (fix.x != 0) velocity_.x = 0;
  if (fix.y != 0) velocity_.y = 0;
  Content->AnchoredPosition += fix;
}

void ScrollView::OnBeginDrag(const PointerEventData&) {
  dragging_ = true;
  velocity_ = glm::vec2(0.0f);
}

void ScrollView::OnDrag(const PointerEventData& e) {
  if (!Content) return;
  const float scale = Content->ScaleFactor();
  // The pointer moves in pixels and the content in canvas units: at scale 2, 10 pixels move it by
  // 5.
  glm::vec2 d = e.Delta / scale;
  if (!Horizontal) d.x = 0;
  if (!Vertical) d.y = 0;
  const glm::vec2 before = Content->AnchoredPosition;
  Content->AnchoredPosition += d;
  Clamp();
  // Measured after Clamp, so dragging against an edge counts as no movement and builds no speed.
  lastMove_ = Content->AnchoredPosition - before;
  const float dt = static_cast<float>(GetEngine().GetTime().UnscaledDeltaTime);
  // Weights the newest speed at 80 percent to smooth uneven frames: 100 followed by 200 gives 180.
  // A frame without elapsed time is left out.
  if (dt > 0) velocity_ = glm::mix(velocity_, lastMove_ / dt, 0.8f);
  OnValueChanged.Invoke(NormalizedPosition());
}

void ScrollView::OnScroll(const PointerEventData& e) {
  if (!Content || dragging_) return;
  // Turning the wheel away from the player brings the top of the content into view.
  glm::vec2 d(0.0f);
  if (Vertical)
    d.y = -e.ScrollDelta * ScrollSensitivity;
  else if (Horizontal)
    d.x = e.ScrollDelta * ScrollSensitivity;
  // A wheel step stops any glide, so the two do not add up.
  velocity_ = glm::vec2(0.0f);
  Content->AnchoredPosition += d;
  Clamp();
  OnValueChanged.Invoke(NormalizedPosition());
}

void ScrollView::LateUpdate() {
  if (dragging_ || !Inertia || !Content) return;
  // Below one canvas unit per second the glide ends, which also stops the stream of change events.
  if (glm::length(velocity_) < 1.0f) {
    velocity_ = glm::vec2(0.0f);
    return;
  }
  const float dt = static_cast<float>(GetEngine().GetTime().UnscaledDeltaTime);
  // Raising the rate to the elapsed time makes the slowdown independent of frame rate: a rate of
  // 0.25 halves the speed in half a second, however many frames that takes.
  velocity_ *= std::pow(DecelerationRate, dt);
  Content->AnchoredPosition += velocity_ * dt;
  Clamp();
  OnValueChanged.Invoke(NormalizedPosition());
}

void ScrollView::OnDisable() {
  dragging_ = false;
  velocity_ = glm::vec2(0.0f);
  GetEngine().GetEventSystem().Forget(this);
}

}  // namespace engine
