#pragma once
// The separator line of the stage top.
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

class SeparatorUI : public BaseUI {
 public:
  static constexpr const char* SEPARATOR_SHOW = "Separator_Show";
  static constexpr const char* SEPARATOR_HIDE = "Separator_Hide";
  bool isShow = false;
  // The row the line sits above (the common buttons): without it showing, the line divides
  // nothing (the daily screen) and is not drawn, whatever the screens asked of it.
  BaseUI* Below = nullptr;
  void Awake() override;
  void LateUpdate() override;
  bool IsShow() const override { return isShow; }
  void ShowAnim() override;
  void HideAnim() override;
  void ShowImmediatly() override;
  void HideImmediatly() override;
};

}  // namespace jamgrid::ui
