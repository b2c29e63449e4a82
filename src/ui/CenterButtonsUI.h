#pragma once
// The row of centre buttons of the stage top: the play button of the shown mode in the middle,
// below it the button of the other of Basic and Challenge (back to Basic from the daily puzzle)
// and the Daily button, which opens today's puzzle (or says how to unlock it).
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
  ButtonUI* DailyButton = nullptr;  // on the daily top it is the reset button ("Play Again")
  engine::Label* DailyText = nullptr;
  engine::SceneObject* DailyLockIcon = nullptr;  // shown while the daily puzzle is still shut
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
  void OnClickedDailyButton();
  // Another play of today's puzzle: a new day's reset when the clock saw one, else one replay
  // granted through the reward gate.
  void OnClickedDailyResetButton();

 private:
  void Refresh();
  State state = State::Basic;
  std::optional<StageInfo> info;
  bool bound = false;
};

}  // namespace jamgrid::ui
