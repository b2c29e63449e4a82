#include "ui/CenterButtonsUI.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Label.h"
#include "player/UserData.h"
#include "session/GameManager.h"
#include "session/GameServices.h"
#include "offers/GameAdManager.h"
#include "online/DailyPuzzleManager.h"
#include "online/TimeManager.h"
#include "ui/CommonPopupUI.h"
#include "ui/MainUI.h"
#include "ui/UITextLanguage.h"

namespace jamgrid::ui {

void CenterButtonsUI::Start() {
  if (bound) return;
  bound = true;
  if (PlayButton) PlayButton->SetDel([this] { OnClickedPlayButton(); });
  if (ModeButton) ModeButton->SetDel([this] { OnClickedModeButton(); });
  if (DailyButton) DailyButton->SetDel([this] { OnClickedDailyButton(); });
}

void CenterButtonsUI::SetInfo(const StageInfo& i) {
  info = i;
  state = i.mode == GameMode::Challenge ? State::Challenge : i.mode == GameMode::Daily ? State::Daily : State::Basic;
  Refresh();
}

void CenterButtonsUI::Refresh() {
  const bool tutorial = info && info->mode == GameMode::Tutorial;
  const bool toBasic = state != State::Basic;
  if (ModeButton) ModeButton->Object().SetActive(!tutorial);
  if (ModeIconBasic) ModeIconBasic->SetActive(toBasic);
  if (ModeIconChallenge) ModeIconChallenge->SetActive(!toBasic);
  if (ModeText)
    if (auto* l = ModeText->Object().GetComponent<UITextLanguage>())
      l->SetKey(toBasic ? "SELECT_PUZZLE_BASIC_MODE" : "SELECT_PUZZLE_CHALLENGE_MODE");
  FlowServices& services = FlowServices::Instance();
  const bool daily = state == State::Daily;
  const bool replay = daily && info && !services.DailyPuzzlePossible(info->dateStr);
  if (DailyButton) DailyButton->Object().SetActive(!tutorial && (!daily || replay));
  if (DailyLockIcon) DailyLockIcon->SetActive(!daily && !services.IsDailyPuzzleOpen());
  if (DailyText)
    if (auto* l = DailyText->Object().GetComponent<UITextLanguage>()) l->SetKey(daily ? "DAILY_RESET" : "MODE_DAILY");
}

void CenterButtonsUI::ShowAnim() {
  if (isShow) return;
  isShow = true;
  Object().SetActive(true);
  Refresh();
  if (PlayButton) PlayButton->ShowAnim();
  if (ModeButton && ModeButton->Object().ActiveSelf()) ModeButton->ShowAnim();
  if (DailyButton && DailyButton->Object().ActiveSelf()) DailyButton->ShowAnim();
  // The unlock has been seen once the stage top shows again.
  FlowServices::Instance().DailyPuzzleOpenNow = false;
}

void CenterButtonsUI::HideAnim() {
  if (!isShow) return;
  isShow = false;
  if (PlayButton) PlayButton->HideAnim();
  if (ModeButton && ModeButton->Object().ActiveSelf()) ModeButton->HideAnim();
  if (DailyButton && DailyButton->Object().ActiveSelf()) DailyButton->HideAnim();
}

void CenterButtonsUI::ShowImmediatly() {
  isShow = true;
  Object().SetActive(true);
  Refresh();
  if (PlayButton) PlayButton->ShowImmediatly();
  if (ModeButton && ModeButton->Object().ActiveSelf()) ModeButton->ShowImmediatly();
  if (DailyButton && DailyButton->Object().ActiveSelf()) DailyButton->ShowImmediatly();
}

void CenterButtonsUI::HideImmediatly() {
  isShow = false;
  if (PlayButton) PlayButton->HideImmediatly();
  if (ModeButton) ModeButton->HideImmediatly();
  if (DailyButton) DailyButton->HideImmediatly();
}

void CenterButtonsUI::OnClickedPlayButton() {
  if (MainUI::Instance) MainUI::Instance->Play();
}

void CenterButtonsUI::OnClickedModeButton() {
  MainUI* m = MainUI::Instance;
  GameManager* gm = GameManager::Instance;
  if (!m || !gm || !m->IsButtonPossible() || !isShow) return;
  if (state != State::Basic) gm->LoadBasic(true);
  else gm->LoadChallenge();
}

void CenterButtonsUI::OnClickedDailyButton() {
  if (!isShow || !MainUI::Instance) return;
  if (state == State::Daily) {
    OnClickedDailyResetButton();
  } else {
    MainUI::Instance->OnClickedSelectPuzzleDailyButton();
  }
}

void CenterButtonsUI::OnClickedDailyResetButton() {
  MainUI* m = MainUI::Instance;
  GameManager* gm = GameManager::Instance;
  TimeManager* clock = TimeManager::Existing();
  if (!m || !gm || !info) return;
  FlowServices& services = FlowServices::Instance();
  const bool needReset = clock && clock->NeedReset();
  if (clock && clock->IsSync) {
    if (!needReset) {
      const std::string dateStr = info->dateStr;
      if (services.DailyPuzzlePossible(dateStr)) {
        gm->ResetDaily();
        Refresh();
        return;
      }
      if (GameAdManager* gate = GameAdManager::Instance())
        gate->ShowAdVideo("RESET_DAILY", "DAILY", "daily_reset", "", "", [this, dateStr] {
          UserData::Instance().GetDailyReset(dateStr);
          if (GameManager::Instance) GameManager::Instance->ResetDaily();
          Refresh();
        });
      return;
    }
    // The day changed while the daily top was open: today's figures and today's puzzle.
    DailyPuzzleManager::Reset();
    clock->SetNeedReset(false);
    if (gm->LoadDaily()) return;
  } else {
    m->ShowCommonPopup(CommonPopupUI::ErrorTimeSyncStrKey);
    if (!needReset) return;
  }
  gm->LoadBasic(true);
}

}  // namespace jamgrid::ui
