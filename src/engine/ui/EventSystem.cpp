/*
 * Follows one pointer, a finger or the mouse, and turns its state each frame into calls on
 * PointerHandler components. Process finds the graphic under the pointer and, on a press, looks up
 * the handlers for the press and for a drag. It keeps both until release, sending them down, drag,
 * up and click events. Callbacks may remove controls, so Forget clears the stored pointers, and
 * Process tests them again before use.
 */
#include "engine/ui/EventSystem.h"

#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiWalk.h"
#include "engine/ui/Widgets.h"

namespace engine {

Graphic* EventSystem::RaycastAt(glm::vec2 position) const {
  static std::vector<UiEntry> entries;
  CollectInterface(engine_.GetScene(), entries);
  // Walks from the end, so among overlapping elements the one collected last wins.
  for (size_t i = entries.size(); i-- > 0;) {
    const UiEntry& e = entries[i];
    if (!e.Element->RaycastTarget || !e.BlocksRaycasts) continue;
    if (e.Clipped && !e.Clip.Contains(position)) continue;
    RectTransform* rt = e.Element->Rect();
    if (rt && rt->ContainsScreenPoint(position)) return e.Element;
  }
  return nullptr;
}

bool EventSystem::IsPointerOverUi(glm::vec2 position) const { return RaycastAt(position) != nullptr; }

// Climbs from the graphic through its parents and takes the first active handler. A Selectable
// that is not interactable is passed over for presses, so a parent may receive the press, but it
// still counts for drags. The same component goes out through owner, which Forget compares
// against.
PointerHandler* EventSystem::HandlerAbove(Graphic* g, bool forDrag, Component** owner) const {
  for (SceneObject* o = g ? &g->Object() : nullptr; o; o = o->Parent()) {
    for (auto& c : o->Components()) {
      if (c->IsDestroyed() || !c->IsActiveAndEnabled()) continue;
      auto* h = dynamic_cast<PointerHandler*>(c.get());
      if (!h || (forDrag && !h->TakesDrags())) continue;
      if (auto* s = dynamic_cast<Selectable*>(c.get()); s && !s->IsInteractable() && !forDrag) continue;
      *owner = c.get();
      return h;
    }
  }
  *owner = nullptr;
  return nullptr;
}

// Handler and owner are cleared as a pair. pressed_ stays set, so a pointer still held down does
// not begin a new press on whatever lies beneath.
void EventSystem::Forget(Component* c) {
  if (pressOwner_ == c) {
    press_ = nullptr;
    pressOwner_ = nullptr;
  }
  if (dragOwner_ == c) {
    drag_ = nullptr;
    dragOwner_ = nullptr;
    dragging_ = false;
  }
  if (c && selected_ == &c->Object()) selected_ = nullptr;
}

void EventSystem::Forget(SceneObject* o) {
  if (selected_ == o) selected_ = nullptr;
  if (pressOwner_ && &pressOwner_->Object() == o) Forget(pressOwner_);
  if (dragOwner_ && &dragOwner_->Object() == o) Forget(dragOwner_);
}

void EventSystem::Process() {
  const Input& in = engine_.GetInput();
  bool down = false, up = false, held = false;
  glm::vec2 position(0.0f);
  int finger = MOUSE_FINGER;
  if (in.TouchCount() > 0) {
    // Follow the finger that pressed; a new press takes the first finger.
    const Touch* t = &in.GetTouch(0);
    for (int i = 0; i < in.TouchCount(); ++i)
      if (pressed_ && in.GetTouch(i).FingerId == finger_) t = &in.GetTouch(i);
    finger = t->FingerId;
    position = t->Position;
    down = t->Phase == TouchPhase::Began;
    up = t->Phase == TouchPhase::Ended;
    held = !up;
  } else {
    position = in.MousePosition();
    down = in.GetMouseButtonDown();
    up = in.GetMouseButtonUp();
    held = in.GetMouseButton();
    // The press came from a finger but no touches remain, so a release is made up at the last
    // known position. Without it pressed_ would stay set and block later presses.
    if (pressed_ && finger_ != MOUSE_FINGER && !down) {
      up = true;  // the pressing finger is gone
      position = lastPosition_;
    }
  }

  // Found once, before any callback runs, and used for both the press and the click test.
  Graphic* hit = RaycastAt(position);
  pointerOverUi_ = hit != nullptr;

  PointerEventData e;
  e.Position = position;
  e.PressPosition = pressPosition_;
  e.Delta = position - lastPosition_;
  e.FingerId = finger;
  e.Dragging = dragging_;

  if (down && !pressed_) {
    pressed_ = true;
    dragging_ = false;
    finger_ = finger;
    pressPosition_ = position;
    e.PressPosition = position;
    e.Delta = glm::vec2(0.0f);
    // Press and drag are looked up separately: with a button inside a draggable parent, the button
    // can get the click while the parent gets the drag.
    press_ = HandlerAbove(hit, false, &pressOwner_);
    drag_ = HandlerAbove(hit, true, &dragOwner_);
    // Each new press drops the selection first, so pressing empty space deselects.
    selected_ = nullptr;
    if (pressOwner_ && dynamic_cast<Selectable*>(pressOwner_)) selected_ = &pressOwner_->Object();
    if (press_) press_->OnPointerDown(e);
    if (drag_ && drag_ != press_) drag_->OnPointerDown(e);
  } else if (pressed_ && (held || up) && position != lastPosition_) {
    const glm::vec2 travel = position - pressPosition_;
    // Compares squared lengths. With a threshold of 10, a travel of (6, 8) gives 100 and starts a
    // drag, while (6, 7) gives 85 and does not.
    if (!dragging_ && drag_ && glm::dot(travel, travel) >= float(PixelDragThreshold * PixelDragThreshold)) {
      dragging_ = true;
      e.Dragging = true;
      drag_->OnBeginDrag(e);
    }
    // Tested again because OnBeginDrag may have led to Forget.
    if (dragging_ && drag_) drag_->OnDrag(e);
  }

  // Not an else branch, so a mouse press and release within one frame still gives both down and
  // click.
  if (up && pressed_) {
    e.Dragging = dragging_;
    // The pressed handler gets its release even after a drag, but then no click.
    if (press_) press_->OnPointerUp(e);
    if (dragging_ && drag_) {
      drag_->OnEndDrag(e);
    } else if (press_) {
      // A click needs the release over the element that was pressed and no drag in between.
      Component* releaseOwner = nullptr;
      if (HandlerAbove(hit, false, &releaseOwner) == press_) press_->OnPointerClick(e);
    }
    pressed_ = false;
    dragging_ = false;
    press_ = drag_ = nullptr;
    pressOwner_ = dragOwner_ = nullptr;
  }
  // Updated on every call, pressed or not, so Delta is the movement since the last one.
  lastPosition_ = position;

  if (in.MouseScrollDelta() != 0) {
    PointerEventData w;
    w.Position = in.MouseScrollPosition();
    w.FingerId = MOUSE_FINGER;
    w.ScrollDelta = in.MouseScrollDelta();
    if (PointerHandler* h = ScrollHandlerAt(w.Position)) h->OnScroll(w);
  }
}

// Looks for the nearest active ancestor that takes scrolling, independent of any press, and passes
// over handlers that do not.
PointerHandler* EventSystem::ScrollHandlerAt(glm::vec2 position) const {
  Graphic* g = RaycastAt(position);
  for (SceneObject* o = g ? &g->Object() : nullptr; o; o = o->Parent()) {
    for (auto& c : o->Components()) {
      if (c->IsDestroyed() || !c->IsActiveAndEnabled()) continue;
      auto* h = dynamic_cast<PointerHandler*>(c.get());
      if (h && h->TakesScroll()) return h;
    }
  }
  return nullptr;
}

}  // namespace engine
