/*
 * Declares a button group that answers IsShow from its own flag, not from the object's active
 * state. The button pointers start null and may stay so.
 */
#pragma once
// The row of common buttons of the stage top.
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

class CommonButtonsUI : public BaseUI {
 public:
  ButtonUI* OptionButton = nullptr;
  ButtonUI* CollectionButton = nullptr;
  ButtonUI* RankingButton = nullptr;
  ButtonUI* StarButton = nullptr;
  ButtonUI* PresentButton = nullptr;
  bool isShow = false;

  void Start() override;
  bool IsShow() const override { return isShow; }
  void ShowAnim() override;
  void HideAnim() override;
  void ShowImmediatly() override;
  void HideImmediatly() override;

 private:
  // Defined in the source file, so only code there can instantiate it.
  template <class F>
  void Each(F f);
};

}  // namespace jamgrid::ui
