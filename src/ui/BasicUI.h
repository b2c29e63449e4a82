#pragma once
// The clear mark of a Basic stage.
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "catalog/StageInfo.h"
#include "ui/BaseUI.h"

namespace engine {
class Label;
}

namespace jamgrid::ui {

// The clear mark of a Basic stage.
class BasicUI : public BaseUI {
 public:
  engine::SceneObject* ClearIcon = nullptr;
  void SetClear(bool clear);
};

}  // namespace jamgrid::ui
