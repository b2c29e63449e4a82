#pragma once
// The row of mode buttons of the stage top: Basic (the play button), Daily and Challenge. The
// button of the current mode stands in the centre and starts play; tapping another mode's button
// turns the row with a named clip and loads that mode's stage. While the daily puzzle is shut a
// lock button holds the daily place, and once today's puzzle is used up a reset button does.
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

  // Row clips, played on `anim`.
  static constexpr const char* MOVE_DAILY_ANIM = "Move_Daily";
  static constexpr const char* MOVE_DAILY_RESET_ANIM = "Move_Daily2";
  static constexpr const char* MOVE_CHALLENGE_ANIM = "Move_Challenge";
  static constexpr const char* MOVE_DAILY_TO_CHALLENGE_ANIM = "Move_DailyToChallenge";
  static constexpr const char* MOVE_DAILY_RESET_TO_CHALLENGE_ANIM = "Move_DailyToChallenge2";
  // Played on the daily button's own clips when the daily puzzle has just opened.
  static constexpr const char* DAILY_FIRST_APPEAR_ANIM = "Daily_FirstAppear";

  ButtonUI* PlayButton = nullptr;
  ButtonUI* DailyPuzzleButton = nullptr;
  ButtonUI* DailyResetButton = nullptr;
  ButtonUI* DailyPuzzleLockButton = nullptr;
  ButtonUI* ChallengeButton = nullptr;
  engine::SceneObject* DailyPuzzleButtonYet = nullptr;  // badge: today's puzzle is still to be played
  engine::SceneObject* DailyResetButtonAdObj = nullptr;  // video mark of the reset button, kept hidden
  engine::SceneObject* TextTimeAttack = nullptr;
  engine::SceneObject* PlayIcon = nullptr;  // play mark of the play button, for a Basic stage
  engine::SceneObject* ChallengeOpenIcon = nullptr;  // play mark of the challenge button, for a Challenge stage
  engine::SceneObject* dailyIcon = nullptr;  // moved and scaled by the reset clips
  engine::SceneObject* dailyIconPlay = nullptr;
  engine::SceneObject* ChallengeNewObj = nullptr;
  engine::Label* DailyPuzzleOpenConditionText = nullptr;
  engine::Label* BasicButtonText = nullptr;
  engine::Label* ChallengeButtonText = nullptr;
  engine::Label* DailyButtonText = nullptr;
  engine::Animation* anim = nullptr;
  bool isShow = false;

  void Start() override;
  void Update() override;
  bool IsShow() const override { return isShow; }
  void ShowAnim() override { Show(true); }
  void ShowImmediatly() override { Show(false); }
  void HideAnim() override;
  void HideImmediatly() override;

  void SetInfo(const StageInfo& info);
  State GetState() const { return state; }
  void SetStateDaily() { state = State::Daily; }
  bool IsStateDaily() const { return state == State::Daily; }
  // The button that starts play in the current arrangement.
  ButtonUI* CenterButton() const;
  // Back from the daily (or challenge) arrangement to Basic, as the play button does.
  void MoveToBasic();
  void SetPlayButtonShine();
  void UpdatePlayButton() { SetPlayButtonShine(); }
  void UpdateDailyPuzzleButtonYet();
  void UpdatePlayButtonIcon(const StageInfo& info);
  // The unlock popup has closed: the daily button comes in, and shines a second later.
  void OpenDailyButton();
  // The reset button's place goes back to the daily button, today's puzzle set up again.
  void DailyResetButtonToDailyButton();

  void OnClickedPlayButton();
  void OnClickedChallengeButton();
  void OnClickedDailyPuzzleButton();
  // Another play of today's puzzle: a new day's reset when the clock saw one, else one replay
  // granted through the reward gate.
  void OnClickedDailyResetButton();

 private:
  void Show(bool animated);
  void ShowButton(ButtonUI* b, bool animated);
  void Pose(const char* clip, bool atEnd);
  void SetCaptions();
  bool ResetShowing() const;
  void RestoreDailyIcon();
  void HideDailyPanel();
  // The reset and daily buttons share one place: only one of them is up.
  void SwapResetForDaily();
  bool RowMoving() const;
  bool StageTopComingIn() const;
  const StageInfo* Loaded() const;

  State state = State::Basic;
  std::optional<StageInfo> info;
  bool bound = false;
  int appearTask = 0;
  // A tap on the play button while the stage top comes in (the button's show clip, the title bar
  // still to follow): the button looks ready from the clip's first frames, so the tap is answered
  // once both are in instead of being lost. Seconds left to answer it; 0 when none is held.
  float playTapHeld = 0;
};

}  // namespace jamgrid::ui
