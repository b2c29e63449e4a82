#pragma once
// The row of centre buttons of the stage top: the play button of the shown mode in the middle
// and the button of the other mode beside it, which loads that mode's stage.
#include <optional>

#include "catalog/StageInfo.h"
#include "ui/BaseUI.h"

namespace engine {
class Label;
}

namespace jamgrid::ui {

class CenterButtonsUI : public BaseUI {
 public:
  enum class State { Basic = 0, Daily = 1, Challenge = 2 };
  ButtonUI* PlayButton = nullptr;
  ButtonUI* ModeButton = nullptr;  // switches to the other of Basic and Challenge
  engine::Label* ModeText = nullptr;
  engine::SceneObject* ModeIconBasic = nullptr;
  engine::SceneObject* ModeIconChallenge = nullptr;
  bool isShow = false;

  void Start() override;
  bool IsShow() const override { return isShow; }
  void ShowAnim() override;
  void HideAnim() override;
  void ShowImmediatly() override;
  void HideImmediatly() override;
  void SetInfo(const StageInfo& info);
  State GetState() const { return state; }
  void OnClickedPlayButton();
  void OnClickedModeButton();

 private:
  void Refresh();
  State state = State::Basic;
  std::optional<StageInfo> info;
  bool bound = false;
};

}  // namespace jamgrid::ui
