/*
 * Drives the in-game HUD, the challenge stars and the tutorial steps. Init stores the stage's
 * mode, and that mode's table row then decides which group of buttons is on, what ShowAnim and
 * HideAnim play and which figure Update writes. Update reads the move count, clock and hint state
 * from the game player and touches a label or button on a change. Closing sequences run as tasks
 * that wait for their clips before switching objects off, so the show flags, not the active state,
 * tell whether the HUD is open.
 */
#include "ui/GameUI.h"

#include <cmath>
#include <cstdio>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Label.h"
#include "session/GamePlayer.h"
#include "ui/MainUI.h"
#include "ui/TitleUI.h"
#include "ui/UITextLanguage.h"

namespace jamgrid::ui {

// Whole seconds, rounded down: 65.9 gives "01:05" and 6000 gives "100:00". Zero and negative input
// give "00:00".
std::string GameUI::TimeText(float seconds) {
  const int s = seconds > 0 ? static_cast<int>(std::floor(seconds)) : 0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d", s / 60, s % 60);
  return buf;
}

GamePlayer* GameUI::Game() {
  // A search that finds nothing is repeated at the next call; a found player is kept.
  if (!game) game = GetScene().FindObjectOfType<GamePlayer>(true);
  return game;
}

void GameUI::Start() {
  if (bound) return;
  bound = true;
  if (HintButton) HintButton->SetDel([this] { OnClickedHintButton(); });
  if (UndoButton) UndoButton->SetDel([this] { OnClickedUndoButton(); });
  if (DailyPuzzleBackButton) DailyPuzzleBackButton->sound = ButtonSound::Cancel;
}

void GameUI::SetupAndShow(const StageInfo& info) {
  Init(info);
  ShowAnim();
}

void GameUI::RefreshAndShow() {
  UpdateUI();
  ShowAnim();
}

void GameUI::Init(const StageInfo& info) {
  mode = info.mode;
  const ModeTable& row = ModeOf(mode);
  switch (row.playButtons) {
    case PlayButtons::None:
      if (MainGameUI) MainGameUI->SetActive(false);
      if (DailyPuzzleUI) DailyPuzzleUI->SetActive(false);
      break;
    case PlayButtons::HintUndo:
      if (MainGameUI) MainGameUI->SetActive(true);
      if (DailyPuzzleUI) DailyPuzzleUI->SetActive(false);
      if (MoveObj) MoveObj->SetActive(row.stars);
      if (row.stars) {
        // -1 matches no real count, so the next Update writes the label even at 0 moves.
        prevMoveCount = -1;
        SetLabelText(BestMoveText, "/ " + std::to_string(info.stage.move), false);
      }
      UpdateUI();
      break;
    case PlayButtons::Daily:
      if (MainGameUI) MainGameUI->SetActive(false);
      if (DailyPuzzleUI) DailyPuzzleUI->SetActive(true);
      prevDailySecond = -1;
      break;
  }
  Game();
  if (HintUI) HintUI->SetActive(false);
}

void GameUI::UpdateUI() {
  // Hints and undos are never used up: both buttons show the unlimited mark.
  if (UndoAttach) UndoAttach->SetActive(ModeOf(mode).undoCounter);
  if (UndoInfiniteObj) UndoInfiniteObj->SetActive(true);
  if (HintInfiniteObj) HintInfiniteObj->SetActive(true);
  if (auto* l = UndoDescText ? UndoDescText->Object().GetComponent<UITextLanguage>() : nullptr) l->SetKey(UndoStrKey);
  if (auto* l = HintDescText ? HintDescText->Object().GetComponent<UITextLanguage>() : nullptr) l->SetKey(HintStrKey);
}

void GameUI::OnClickedUndoButton() {
  GamePlayer* g = Game();
  if (!g || !g->IsPlay()) return;
  g->UndoBlock();
  UpdateUI();
}

void GameUI::OnClickedHintButton() {
  GamePlayer* g = Game();
  if (!g || !g->IsPlay() || g->IsHintNow()) return;
  g->Hint();
}

void GameUI::ShowAnim() {
  if (isShow) return;
  isShow = true;
  Object().SetActive(true);
  switch (ModeOf(mode).playButtons) {
    case PlayButtons::HintUndo:
      if (HintButton) HintButton->ShowAnim();
      if (UndoButton) UndoButton->ShowAnim();
      if (ModeOf(mode).stars && MoveIconAnim) MoveIconAnim->Play(MoveShowAnimName);
      break;
    case PlayButtons::Daily:
      if (DailyPuzzleBackButton) DailyPuzzleBackButton->ShowAnim();
      if (DailyTimeAnim) DailyTimeAnim->Play(DailyTimeShowAnimName);
      break;
    case PlayButtons::None:
      break;
  }
}

void GameUI::ShowImmediatly() {
  isShow = true;
  Object().SetActive(true);
  // Unlike ShowAnim, this ignores the mode and whether the HUD is already shown: whatever exists
  // jumps to its shown pose.
  for (ButtonUI* b : {HintButton, UndoButton, DailyPuzzleBackButton})
    if (b) b->ShowImmediatly();
  if (MoveIconAnim) MoveIconAnim->SampleEnd(MoveShowAnimName);
  if (DailyTimeAnim) DailyTimeAnim->SampleEnd(DailyTimeShowAnimName);
}

void GameUI::HideImmediatly() {
  isShow = false;
  Object().SetActive(false);
}

void GameUI::HideAnim() {
  if (!isShow) return;
  // Must come before isShow is cleared: ShineHintButton does nothing on a hidden HUD, and the glow
  // would stay on.
  ShineHintButton(false);
  isShow = false;
  StartTask([](GameUI* self) -> engine::Task {
    // The clips all start in the switch and are then awaited one by one, so the wait lasts as long
    // as the longest, not the sum: 0.3 s and 0.5 s take about 0.5 s.
    std::vector<engine::Animation*> wait;
    switch (ModeOf(self->mode).playButtons) {
      case PlayButtons::None:
        break;
      case PlayButtons::HintUndo:
        for (ButtonUI* b : {self->HintButton, self->UndoButton})
          if (b) {
            b->HideAnim();
            wait.push_back(b->buttonAnim);
          }
        if (ModeOf(self->mode).stars && self->MoveIconAnim) {
          self->MoveIconAnim->Play(MoveHideAnimName);
          wait.push_back(self->MoveIconAnim);
        }
        break;
      case PlayButtons::Daily:
        if (self->DailyPuzzleBackButton) {
          self->DailyPuzzleBackButton->HideAnim();
          wait.push_back(self->DailyPuzzleBackButton->buttonAnim);
        }
        if (self->DailyTimeAnim) {
          self->DailyTimeAnim->Play(DailyTimeHideAnimName);
          wait.push_back(self->DailyTimeAnim);
        }
        break;
    }
    for (engine::Animation* p : wait) co_await WaitClip(p);
    // ShowAnim may have run during the wait; the HUD then stays active.
    if (!self->isShow) self->Object().SetActive(false);
  }(this));
}

void GameUI::Update() {
  GamePlayer* g = Game();
  if (!g) return;
  // Undo is refused while a hint shows: the button says so by looking disabled.
  if (const bool undoable = !g->IsHintNow(); UndoButton && undoable != undoEnabled) {
    undoEnabled = undoable;
    UndoButton->SetButtonEnable(undoable);
  }
  const ModeTable& row = ModeOf(mode);
  if (row.stars && g->MoveCount() != prevMoveCount) {
    prevMoveCount = g->MoveCount();
    SetLabelText(MoveCountText, std::to_string(prevMoveCount), false);
  } else if (row.playButtons == PlayButtons::Daily) {
    // Compared as whole seconds, so the text is written once a second: 12.3 and 12.9 both give 12.
    const int s = static_cast<int>(std::floor(g->ElapsedTime));
    if (s != prevDailySecond) {
      prevDailySecond = s;
      SetLabelText(DailyTimeText, TimeText(g->ElapsedTime), false);
    }
  }
}

void GameUI::ShineHintButton(bool shine) {
  if (!isShow || shine == shineHintButton) return;
  shineHintButton = shine;
  if (HintButton) HintButton->SetHintShine(shine);
}

void GameUI::ShowHint() {
  if (!HintUI) return;
  HintUI->SetActive(true);
  // All glows are put at the clip's first frame before the task starts, so those still waiting for
  // their turn don't show an old pose. They then start a sixth of a second apart: the fourth
  // follows the first by half a second.
  for (engine::Animation* g : HintGlows) g->Sample("Hint_Show01", 0);
  StartTask([](std::vector<engine::Animation*> glows) -> engine::Task {
    for (engine::Animation* g : glows) {
      g->Play("Hint_Show01");
      co_await engine::Seconds(1.0 / 6);
    }
  }(HintGlows));
}

void GameUI::UseHint(int remainCount) {
  // The remaining count is the index of the glow to fade: with three glows, 2 fades the last one
  // and 0 the first. A count outside the list is ignored.
  if (remainCount >= 0 && remainCount < static_cast<int>(HintGlows.size()))
    HintGlows[static_cast<size_t>(remainCount)]->Play("Hint_Glow_Disappear");
}

engine::Task GameUI::HideHintsTask() {
  // Lets a running disappear clip finish before Hint_Hide01 replaces it. The hide clips start
  // together, so the task waits for the last one alone.
  for (engine::Animation* g : HintGlows) co_await WaitClip(g);
  for (engine::Animation* g : HintGlows) g->Play("Hint_Hide01");
  if (!HintGlows.empty()) co_await WaitClip(HintGlows.back());
  if (HintUI) HintUI->SetActive(false);
}

void GameUI::HideHints() {
  // An inactive object runs no task. Init switches HintUI off for the next stage.
  if (!Object().ActiveInHierarchy() || !HintUI) return;
  StartTask(HideHintsTask());
}

// ---- ChallengeUI -----------------------------------------------------------------------------

void ChallengeUI::SetStar(int star) {
  // A count of 2 lights indexes 0 and 1; 0 clears them all.
  for (size_t i = 0; i < Stars.size(); ++i) Stars[i]->SetActive(static_cast<int>(i) < star);
}

void ChallengeUI::ShowAnim() {
  BaseUI::ShowAnim();
  ShowTitle();
}

void ChallengeUI::HideAnim() {
  BaseUI::HideAnim();
  HideTitle();
}

void ChallengeUI::ShowTitle() {
  isShowTitle = true;
  if (TitleAnimation) TitleAnimation->Play(TitleShowAnimName);
}

void ChallengeUI::HideTitle() {
  if (!isShowTitle) return;
  if (TitleAnimation) TitleAnimation->Play(TitleHideAnimName);
  isShowTitle = false;
}

void ChallengeUI::GetStar(int idx) {
  if (idx < 0 || idx >= static_cast<int>(Stars.size())) return;
  Stars[static_cast<size_t>(idx)]->SetActive(true);
  // The star at index 2, the third, has its own clip.
  if (auto* a = Stars[static_cast<size_t>(idx)]->GetComponent<engine::Animation>())
    a->Play(idx == 2 ? "Challenge_Star_GetFinal" : "Challenge_Star_Get");
}

// ---- TutorialUI ------------------------------------------------------------------------------

bool TutorialUI::IsStepCamera() const { return StepCamera && StepCamera->ActiveSelf() && !hideStepCamera; }

void TutorialUI::ShowStepDrag() {
  if (!StepDrag) return;
  StepDrag->SetActive(true);
  if (StepDragAnimation) StepDragAnimation->Play("Tutorial1_Show");
}

void TutorialUI::ShowStepCamera() {
  if (!StepCamera) return;
  hideStepCamera = false;
  StepCamera->SetActive(true);
  if (StepCameraAnimation) StepCameraAnimation->Play("Tutorial2_Show");
}

void TutorialUI::HideStepCamera() {
  // hideStepCamera also stops a second call during the clip from starting a second task.
  if (!StepCamera || !StepCamera->ActiveSelf() || hideStepCamera) return;
  hideStepCamera = true;
  if (StepCameraAnimation) StepCameraAnimation->Play("Tutorial2_Hide");
  StartTask([](TutorialUI* self) -> engine::Task {
    co_await WaitClip(self->StepCameraAnimation);
    self->StepCamera->SetActive(false);
    self->hideStepCamera = false;
    self->ShowStepBlockMove();
  }(this));
}

void TutorialUI::ShowStepBlockMove() {
  if (!StepBlockMove) return;
  ApplyBlockMoveText();
  StepBlockMove->SetActive(true);
  if (StepBlockMoveAnimation) StepBlockMoveAnimation->Play("Tutorial3_Show");
}

void TutorialUI::SetHintedTarget(bool target) {
  // Kept, so a change made before the step opens still shows when ShowStepBlockMove applies the
  // text.
  hintedTarget = target;
  ApplyBlockMoveText();
}

void TutorialUI::ApplyBlockMoveText() {
  // The block-move words are wrong once the way is clear and the hinted block is the pink one:
  // then it asks for the pink block into the goal.
  engine::SceneObject* text = StepBlockMove ? StepBlockMove->FindChild("Text") : nullptr;
  if (auto* l = text ? text->GetComponent<UITextLanguage>() : nullptr)
    l->SetKey(hintedTarget ? "TUTORIAL_DRAG" : "TUTORIAL_BLOCK_MOVE");
}

void TutorialUI::HideAll() {
  // Stopped first, or a pending HideStepCamera task would open the block-move step after
  // everything was hidden. The stopped task can't reset its flag, so that is done here.
  StopAllTasks();
  hideStepCamera = false;
  for (engine::SceneObject* o : {StepDrag, StepCamera, StepBlockMove})
    if (o) o->SetActive(false);
}

bool GameUI::AnswerBack(MainUI& ui) {
  GamePlayer* g = ui.Game();
  // The mode comes from the loaded stage, not from the HUD's own copy. Outside play the key is
  // left unanswered.
  const StageInfo* info = ui.Loaded();
  if (!g || !g->IsPlay() || !info) return false;
  switch (ModeOf(info->mode).back) {
    case BackInPlay::DailyBack: ui.OnClickedDailyBackButton(); return true;
    case BackInPlay::AskQuit: ui.AskQuit(); return true;
    case BackInPlay::Pause: ui.PauseToStageTop(*info); return true;
  }
  return true;
}

}  // namespace jamgrid::ui
