#pragma once
// Interface event system: turns pointer input into presses, clicks and drags on interface
// elements, and answers "is the pointer over an interface element" and "is an element selected".
// Runs in the input step, before Update.
#include <glm/glm.hpp>

namespace engine {

class Engine;
class SceneObject;

class EventSystem {
 public:
  explicit EventSystem(Engine& engine) : engine_(engine) {}
  void Process();

  // Pixels a pointer must travel before a press becomes a drag.
  int PixelDragThreshold = 10;

  bool IsPointerOverUi() const { return pointerOverUi_; }
  bool IsPointerOverUi(glm::vec2 position) const;
  SceneObject* CurrentSelected() const { return selected_; }
  bool IsElementSelected() const { return selected_ != nullptr; }
  void SetSelected(SceneObject* o) { selected_ = o; }
  // Called when an object goes away so no dangling element stays selected or pressed.
  void Forget(SceneObject* o);

 private:
  Engine& engine_;
  bool pointerOverUi_ = false;
  SceneObject* selected_ = nullptr;
};

}  // namespace engine
