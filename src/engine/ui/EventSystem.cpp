#include "engine/ui/EventSystem.h"

namespace engine {

void EventSystem::Process() {}
bool EventSystem::IsPointerOverUi(glm::vec2) const { return false; }
void EventSystem::Forget(SceneObject* o) {
  if (selected_ == o) selected_ = nullptr;
}

}  // namespace engine
