#pragma once
// The popup that announces that the daily puzzle has just opened. Closing it brings the daily
// button of the stage top in.
#include "ui/BaseUI.h"

namespace jamgrid::ui {

class MainUI;

class DailyUnlockPopupUI : public engine::Component {
 public:
  // The back key while this screen is open: true if it answered it (see BackKey.h).
  bool AnswerBack(MainUI& ui);
  static constexpr const char* ShowAnimName = "DailyUnlockPopup_Show";
  static constexpr const char* HideAnimName = "DailyUnlockPopup_Hide";

  engine::Animation* anim = nullptr;
  ButtonUI* OKButton = nullptr;

  void Start() override;
  void ShowPopup();
  void HidePopup();
  bool IsShow() const { return isShow; }
  void Update() override;  // Enter is its OK

 private:
  bool isShow = false;
  bool bound = false;
};

}  // namespace jamgrid::ui
