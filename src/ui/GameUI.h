/*
 * Declares the in-game overlays that the play session drives through its own interfaces. GameUI
 * and TutorialUI implement the session's classes of the same names, so the session can show, hide
 * and refresh them through those, while ChallengeUI builds on BaseUI. The public pointers are the
 * widgets' parts and start null; private fields such as prevMoveCount remember what was last
 * shown, so updates can skip unchanged values.
 */
#pragma once
// The in-game HUD: hint and undo buttons, the move counter against the best move count in
// Challenge mode, the daily clock and give-up button, and the hint glow marks. Also the stars of a
// Challenge stage (ChallengeUI) and the three tutorial overlays (TutorialUI).
#include <string>
#include <vector>

#include "catalog/GameMode.h"
#include "catalog/StageInfo.h"
#include "session/GameScreens.h"
#include "ui/BaseUI.h"

namespace engine {
class Label;
}

namespace jamgrid {
class GamePlayer;
}

namespace jamgrid::ui {

class MainUI;

// The base must be written with jamgrid::, because plain GameUI in this namespace means the class
// itself.
class GameUI : public jamgrid::GameUI, public UiWidget {
 public:
  // The back key while this screen is open: true if it answered it (see BackKey.h).
  bool AnswerBack(MainUI& ui);
  static constexpr const char* HintStrKey = "GAME_HINT";
  static constexpr const char* UndoStrKey = "GAME_UNDO";
  static constexpr const char* ButtonShowAnimName = "Button_Show";
  static constexpr const char* ButtonHideAnimName = "Button_Hide";
  static constexpr const char* MoveShowAnimName = "Move_Show";
  static constexpr const char* MoveHideAnimName = "Move_Hide";
  static constexpr const char* DailyTimeShowAnimName = "DailyTime_Show";
  static constexpr const char* DailyTimeHideAnimName = "DailyTime_Hide";

  // On in modes with hint and undo buttons; Init keeps at most one of this and DailyPuzzleUI
  // active.
  engine::SceneObject* MainGameUI = nullptr;
  engine::SceneObject* DailyPuzzleUI = nullptr;
  ButtonUI* HintButton = nullptr;
  engine::Label* HintDescText = nullptr;
  engine::SceneObject* HintInfiniteObj = nullptr;
  ButtonUI* UndoButton = nullptr;
  engine::Label* UndoDescText = nullptr;
  engine::SceneObject* UndoInfiniteObj = nullptr;
  // Active when the mode's row has undoCounter set.
  engine::SceneObject* UndoAttach = nullptr;
  engine::SceneObject* MoveObj = nullptr;
  engine::Label* MoveCountText = nullptr;
  engine::Label* BestMoveText = nullptr;
  engine::Animation* MoveIconAnim = nullptr;
  engine::Animation* DailyTimeAnim = nullptr;
  engine::SceneObject* HintUI = nullptr;
  // Order matters: ShowHint starts them from the front, and UseHint takes the remaining count as
  // the index. The entries are used without a null check, so each must be set.
  std::vector<engine::Animation*> HintGlows;
  engine::Label* DailyTimeText = nullptr;
  ButtonUI* DailyPuzzleBackButton = nullptr;

  void Start() override;
  void Update() override;

  // ---- what the session calls ----
  void SetupAndShow(const StageInfo& info) override;
  void RefreshAndShow() override;
  void ShowHint() override;
  // Refreshes the undo marks and both button texts as well.
  void UpdateHintButton() override { UpdateUI(); }
  void UseHint(int remainCount) override;
  void HideHints() override;
  void SetHintShine(bool shine) override { ShineHintButton(shine); }

  void Init(const StageInfo& info);
  void UpdateUI();
  bool IsShow() const override { return isShow; }
  void ShowAnim() override;
  void ShowImmediatly() override;
  void HideAnim() override;
  void HideImmediatly() override;
  void ShineHintButton(bool shine);
  void OnClickedHintButton();
  void OnClickedUndoButton();
  GameMode Mode() const { return mode; }
  // "{0:00}:{1:00}" of whole seconds: minutes grow past two digits.
  static std::string TimeText(float seconds);

 private:
  GamePlayer* Game();
  engine::Task HideHintsTask();
  GameMode mode = GameMode::Basic;
  GamePlayer* game = nullptr;
  bool isShow = false;
  // The value last written to the label; -1 makes the next Update write it again.
  int prevMoveCount = -1;
  int prevDailySecond = -1;
  // Must agree with the button's starting look, as Update calls SetButtonEnable on a difference
  // alone.
  bool undoEnabled = true;
  bool shineHintButton = false;
  bool bound = false;
};

class ChallengeUI : public BaseUI {
 public:
  static constexpr const char* TitleShowAnimName = "ChallengeTitle_Show";
  static constexpr const char* TitleHideAnimName = "ChallengeTitle_Hide";
  std::vector<engine::SceneObject*> Stars;
  engine::Animation* TitleAnimation = nullptr;
  // Lets HideTitle skip the hide clip when the title isn't showing.
  bool isShowTitle = false;

  void SetStar(int star);
  void ShowAnim() override;
  void HideAnim() override;
  void ShowTitle();
  void HideTitle();
  void GetStar(int idx);
};

class TutorialManager {
 public:
  static constexpr int StepDragStageIdx = 0;
  static constexpr int StepCamearStageIdx = 1;
};

class TutorialUI : public jamgrid::TutorialUI {
 public:
  engine::SceneObject* StepDrag = nullptr;
  engine::SceneObject* StepCamera = nullptr;
  engine::SceneObject* StepBlockMove = nullptr;
  engine::Animation* StepDragAnimation = nullptr;
  engine::Animation* StepCameraAnimation = nullptr;
  engine::Animation* StepBlockMoveAnimation = nullptr;
  // True from the start of the camera step's hide clip until its end, HideAll or a new
  // ShowStepCamera.
  bool hideStepCamera = false;

  bool IsStepCamera() const override;
  void HideStepCamera() override;
  void HideAll() override;
  void ShowStepDrag() override;
  void ShowStepCamera() override;
  void ShowStepBlockMove() override;
  void SetHintedTarget(bool target) override;

 private:
  void ApplyBlockMoveText();
  bool hintedTarget = false;
};

}  // namespace jamgrid::ui
