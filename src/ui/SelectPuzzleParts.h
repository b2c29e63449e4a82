#pragma once
// Small helpers the selection screen's files share.
#include <glm/glm.hpp>

#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"

namespace jamgrid::ui {

inline glm::vec4 Mix(glm::vec4 a, glm::vec4 b, float f) { return a * (1 - f) + b * f; }
inline const glm::vec4 WHITE{1, 1, 1, 1};
inline engine::RectTransform* RectOf(engine::SceneObject* o) {
  return o ? o->GetComponent<engine::RectTransform>() : nullptr;
}

}  // namespace jamgrid::ui
