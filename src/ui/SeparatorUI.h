/*
 * Declares a line widget whose IsShow() returns a flag of its own rather than the object's active
 * state, because the object stays active while the hide clip is still playing.
 */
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
  void Awake() override;
  bool IsShow() const override { return isShow; }
  void ShowAnim() override;
  void HideAnim() override;
  void ShowImmediatly() override;
  void HideImmediatly() override;
};

}  // namespace jamgrid::ui
