#pragma once
// The game's title artwork.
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

// The game's title artwork: shown at most once per run.
class TitleTextUI : public BaseUI {
 public:
  static inline int showCount = 0;
  void ShowAnim() override;
  void HideAnim() override;
};

}  // namespace jamgrid::ui
