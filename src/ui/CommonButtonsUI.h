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
  static constexpr const char* SignedOutStrKey = "GAME_SERVICES_SIGNED_OUT";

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
  template <class F>
  void Each(F f);
  // The boards and the achievements need the sign-in: signed out, the player is told so and a
  // sign-in starts.
  static void ShowOrSignIn(void (*show)());
};

}  // namespace jamgrid::ui
