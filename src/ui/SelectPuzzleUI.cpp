/*
 * Opens, closes and switches the mode of the theme and stage selection screen. ShowUI sets up the
 * buttons and labels, records the set and starts ShowTask; HideUI animates the visible buttons
 * away and starts HideTask. Both flip isShow before their task starts, and isAnim, while true,
 * turns away show, hide and toggle requests. SetMode only updates the mode and its labels and
 * icons, whereas ChangeMode also calls UpdateData.
 */
#include "ui/SelectPuzzleUI.h"

#include <algorithm>
#include <cmath>

#include "catalog/StageInfo.h"
#include "catalog/StageManager.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Log.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "player/UserData.h"
#include "session/GameManager.h"
#include "session/FlowServices.h"
#include "online/DailyPuzzleManager.h"
#include "ui/CloneRemap.h"
#include "ui/MainUI.h"
#include "ui/TitleUI.h"
#include "ui/RoundedImage.h"
#include "ui/UITextLanguage.h"

namespace jamgrid::ui {

void SelectPuzzleUI::Awake() {
  if (!anim) anim = GetComponent<engine::Animation>();
  // Each default applies only to a curve that is still empty, so a curve assigned before Awake is
  // kept.
  if (OpenCurve.Empty()) OpenCurve = engine::Curve<float>::EaseInOut(1.6f);
  if (CloseCurve.Empty()) CloseCurve = engine::Curve<float>::Line(1.2f, 1, 0);
  if (OpenButtonMoveCurve.Empty()) OpenButtonMoveCurve = engine::Curve<float>::EaseInOut(0.35f);
  if (CloseButtonMoveCurve.Empty()) CloseButtonMoveCurve = engine::Curve<float>::EaseInOut(0.3f);
  BaseUI::Awake();
}

void SelectPuzzleUI::Start() {
  if (ModeToggleButton) ModeToggleButton->SetDel([this] { OnClickedModeToggle(); });
  if (DailyPuzzleButton)
    DailyPuzzleButton->SetDel([] {
      // MainUI::Instance is looked up at click time, so it need not exist yet when Start binds the
      // button.
      if (MainUI::Instance) MainUI::Instance->OnClickedSelectPuzzleDailyButton();
    });
  if (DailyLockButton)
    DailyLockButton->SetDel([] {
      if (MainUI::Instance) MainUI::Instance->ShowDailyLocked();
    });
}

void SelectPuzzleUI::SetMode(GameMode m) {
  // The requested mode is first mapped to its list mode, so the field holds a list mode whatever
  // the caller passed, and the star check below reads that list's entry.
  mode = ModeOf(m).listMode;
  const bool challenge = ModeOf(mode).stars;
  if (auto* l = TitleText ? TitleText->Object().GetComponent<UITextLanguage>() : nullptr)
    l->SetKey(challenge ? CHALLENGE_MODE_TITLE : BASIC_MODE_TITLE);
  // The toggle names the mode it would switch to, the opposite of the title: in the Challenge list
  // it reads Basic.
  if (auto* l = ModeToggleText ? ModeToggleText->Object().GetComponent<UITextLanguage>() : nullptr)
    l->SetKey(challenge ? BASIC_MODE_TITLE : CHALLENGE_MODE_TITLE);
  if (TitleIconBasic) TitleIconBasic->SetActive(!challenge);
  if (TitleIconChallenge) TitleIconChallenge->SetActive(challenge);
  // Shown only in the Basic list while Challenge is not opened. Without a UserData instance it
  // counts as not opened, and the HasInstance test keeps Instance() from being called.
  if (ChallengePuzzleButtonYet)
    ChallengePuzzleButtonYet->SetActive(!challenge && !(UserData::HasInstance() && UserData::Instance().ChallengeOpened()));
}

void SelectPuzzleUI::ChangeMode(GameMode m) {
  SetMode(m);
  UpdateData();
}

void SelectPuzzleUI::OnClickedModeToggle() {
  if (isAnim) return;
  ChangeMode(ModeOf(mode).otherList);
}

void SelectPuzzleUI::ShowUI(GameMode m, bool tuto, const jamgrid::StageSet* set) {
  if (isAnim || isShow) return;
  Object().SetActive(true);
  isTuto = tuto;
  if (isTuto) AnalyticsManager::Instance().DesignEvent("tutorial:stage_003:start");
  // In the tutorial neither daily button is touched here, so both keep the state they had.
  if (!isTuto) {
    FlowServices& services = FlowServices::Instance();
    // Open is open: a lock still reading "45" right after the 45th clear tells the player the
    // clear did not count (the stage top's unlock popup still introduces it).
    if (set && services.IsDailyPuzzleOpen()) {
      if (DailyLockButton) DailyLockButton->HideImmediatly();
      if (DailyPuzzleButton) DailyPuzzleButton->ShowAnim();
      if (DailyPuzzleButtonYet) DailyPuzzleButtonYet->SetActive(services.DailyPuzzlePossible(""));
    } else {
      SetLabelText(DailyOpenConditinoText, std::to_string(DailyPuzzleManager::DailyPuzzleOpenClearCut), false);
      if (DailyPuzzleButton) DailyPuzzleButton->HideImmediatly();
      if (DailyLockButton) DailyLockButton->ShowAnim();
    }
  }
  // A null set reports empty strings; a set whose key is "abc" reports "abc" and "/abc".
  AnalyticsManager::Instance().ScreenEvent("select_puzzle", set ? set->analyticsKey : "", set ? "/" + set->analyticsKey : "");
  SetMode(m);
  if (ModeToggleButton) {
    // The tutorial leads straight to the first Basic stage: no mode switch yet.
    if (isTuto) ModeToggleButton->HideImmediatly();
    else ModeToggleButton->ShowAnim();
  }
  // Both fields are set before the task starts, so ShowTask sees the new set and a shown screen
  // from its first step.
  stageSet = set;
  isShow = true;
  StartTask(ShowTask());
}

void SelectPuzzleUI::HideUI() {
  if (isAnim || !isShow) return;
  if (ModeToggleButton) ModeToggleButton->HideAnim();
  // Only the form that is showing gets the hide animation, since ShowUI hides the locked or the
  // open one.
  for (ButtonUI* daily : {DailyPuzzleButton, DailyLockButton})
    if (daily && daily->IsShow()) daily->HideAnim();
  isShow = false;
  StartTask(HideTask());
}

bool SelectPuzzleUI::AnswerBack(MainUI& ui) {
  if (!IsShow()) return false;
  // The tutorial's list is its way on: there is nothing to go back to.
  const StageInfo* info = ui.Loaded();
  // The key is still answered, with nothing closed, during an animation, with no stage loaded or
  // when the list leads on. Returning true keeps it from counting as unanswered.
  if (IsAnim() || !info || ModeOf(info->mode).listLeadsOn) return true;
  HideUI();
  if (ui.Title) ui.Title->ShowListbutton();
  ui.AfterHideScreenUI(0.5f);
  return true;
}

}  // namespace jamgrid::ui
