#pragma once
// Interface event system: turns pointer input into presses, clicks and drags on interface
// elements, and answers "is the pointer over an interface element" and "is an element selected".
// Runs in the input step, before Update, with the first finger (or the mouse when no finger is
// down) as its pointer.
#include <glm/glm.hpp>

namespace engine {

class Component;
class Engine;
class Graphic;
class PointerHandler;
class SceneObject;

class EventSystem {
 public:
  explicit EventSystem(Engine& engine) : engine_(engine) {}
  void Process();

  // Pixels a pointer must travel before a press becomes a drag.
  int PixelDragThreshold = 10;

  // Whether this frame's pointer is over an element that catches presses.
  bool IsPointerOverUi() const { return pointerOverUi_; }
  bool IsPointerOverUi(glm::vec2 position) const;
  // The topmost element catching presses at a screen pixel, or null.
  Graphic* RaycastAt(glm::vec2 position) const;

  SceneObject* CurrentSelected() const { return selected_; }
  bool IsElementSelected() const { return selected_ != nullptr; }
  void SetSelected(SceneObject* o) { selected_ = o; }
  bool IsDragging() const { return dragging_; }
  // Called when a control goes away so nothing dangling stays pressed, dragged or selected.
  void Forget(Component* c);
  void Forget(SceneObject* o);

 private:
  PointerHandler* HandlerAbove(Graphic* g, bool forDrag, Component** owner) const;
  PointerHandler* ScrollHandlerAt(glm::vec2 position) const;
  Engine& engine_;
  bool pointerOverUi_ = false;
  SceneObject* selected_ = nullptr;
  bool pressed_ = false;
  bool dragging_ = false;
  int finger_ = -1;
  glm::vec2 pressPosition_{0.0f};
  glm::vec2 lastPosition_{0.0f};
  PointerHandler* press_ = nullptr;
  Component* pressOwner_ = nullptr;
  PointerHandler* drag_ = nullptr;
  Component* dragOwner_ = nullptr;
};

}  // namespace engine
