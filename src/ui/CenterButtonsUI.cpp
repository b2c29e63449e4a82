#include "ui/CenterButtonsUI.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Label.h"
#include "offers/GameAdManager.h"
#include "online/DailyPuzzleManager.h"
#include "online/TimeManager.h"
#include "player/UserData.h"
#include "services/AnalyticsManager.h"
#include "session/GameManager.h"
#include "session/GamePlayer.h"
#include "session/FlowServices.h"
#include "ui/BasicUI.h"
#include "ui/CommonPopupUI.h"
#include "ui/DailyPuzzleUI.h"
#include "ui/GameUI.h"
#include "ui/MainUI.h"
#include "ui/SeparatorUI.h"
#include "ui/TitleUI.h"
#include "ui/UITextLanguage.h"

namespace jamgrid::ui {

namespace {

bool Active(const engine::SceneObject* o) { return o && o->ActiveSelf(); }
// The call is skipped when the object's own flag already has the wanted value, so repeated updates
// cause no needless activation.
void SetActive(engine::SceneObject* o, bool on) {
  if (o && o->ActiveSelf() != on) o->SetActive(on);
}
// Fades through the group on the label's object, which leaves the label's own colour alone.
void SetAlpha(engine::Label* l, float alpha) {
  if (l) engine::GroupOf(l->Object()).Alpha = alpha;
}
bool Animating(const ButtonUI* b) { return b && b->IsAnimating(); }

}  // namespace

void CenterButtonsUI::Start() {
  // A second run would bind the handlers again and throw the row back to Basic, losing a state set
  // in between.
  if (bound) return;
  bound = true;
  state = State::Basic;
  if (!anim) anim = GetComponent<engine::Animation>();
  if (PlayButton) PlayButton->SetDel([this] { OnClickedPlayButton(); });
  if (ChallengeButton) ChallengeButton->SetDel([this] { OnClickedChallengeButton(); });
  if (DailyPuzzleButton) DailyPuzzleButton->SetDel([this] { OnClickedDailyPuzzleButton(); });
  if (DailyResetButton) DailyResetButton->SetDel([this] { OnClickedDailyResetButton(); });
  // Beyond its feedback, the lock says what opens the daily puzzle.
  if (DailyPuzzleLockButton)
    DailyPuzzleLockButton->SetDel([] {
      if (MainUI::Instance && MainUI::Instance->IsButtonPossible()) MainUI::Instance->ShowDailyLocked();
    });
  UpdateDailyPuzzleButtonYet();
}

// The stage the player holds now, or null when a link on the way is absent. It can differ from
// `info`, which changes only through SetInfo.
const StageInfo* CenterButtonsUI::Loaded() const {
  MainUI* m = MainUI::Instance;
  GamePlayer* g = m ? m->Game() : nullptr;
  return g ? g->GetStageInfo() : nullptr;
}

// `info` is stored first because the badge reads its date. The icons come before the shine, since
// the shine of a Basic stage depends on the play mark being active.
void CenterButtonsUI::SetInfo(const StageInfo& i) {
  info = i;
  UpdateDailyPuzzleButtonYet();
  UpdatePlayButtonIcon(i);
  // A stage set from the flow while the row shows: its shine follows the new stage.
  if (isShow) SetPlayButtonShine();
}

void CenterButtonsUI::UpdateDailyPuzzleButtonYet() {
  FlowServices& services = FlowServices::Instance();
  const std::string date = info && ModeOf(info->mode).dated ? info->dateStr : std::string();
  const bool yet = services.DailyPuzzlePossible(date) && services.IsDailyPuzzleOpen();
  SetActive(DailyPuzzleButtonYet, yet);
  SetActive(TextTimeAttack, yet);
}

void CenterButtonsUI::UpdatePlayButtonIcon(const StageInfo& i) {
  const CenterRow row = ModeOf(i.mode).centerRow;
  const bool basic = row == CenterRow::Basic || row == CenterRow::PlayAlone;
  const bool challenge = row == CenterRow::Challenge;
  SetActive(PlayIcon, basic);
  if (PlayIcon && PlayIcon->Parent())
    SetActive(PlayIcon->Parent()->FindChild("Icon"), !basic);
  SetActive(ChallengeOpenIcon, challenge);
  if (ChallengeOpenIcon && ChallengeOpenIcon->Parent())
    SetActive(ChallengeOpenIcon->Parent()->FindChild("Icon"), !challenge);
  if (PlayButton) PlayButton->SetButtonEnable(true);
  if (ChallengeButton) ChallengeButton->SetButtonEnable(true);
}

// Sets the row to one end of a clip without playing it: the last frame when `atEnd` is true,
// otherwise time 0.
void CenterButtonsUI::Pose(const char* clip, bool atEnd) {
  if (!anim) return;
  if (atEnd) anim->SampleEnd(clip);
  else anim->Sample(clip, 0);
}

// Hides the caption of the current mode and dims the other two to 0.6. It reads `state`, so it has
// to be called after each change of state.
void CenterButtonsUI::SetCaptions() {
  SetAlpha(BasicButtonText, state == State::Basic ? 0.0f : 0.6f);
  SetAlpha(ChallengeButtonText, state == State::Challenge ? 0.0f : 0.6f);
  SetAlpha(DailyButtonText, state == State::Daily ? 0.0f : 0.6f);
}

void CenterButtonsUI::ShowButton(ButtonUI* b, bool animated) {
  if (!b) return;
  if (animated) b->ShowAnim();
  else b->ShowImmediatly();
}

bool CenterButtonsUI::ResetShowing() const { return DailyResetButton && DailyResetButton->IsShow(); }

bool CenterButtonsUI::RowMoving() const { return anim && anim->IsPlaying(); }

void CenterButtonsUI::Show(bool animated) {
  if (!info) return;
  Object().SetActive(true);
  SetCaptions();
  FlowServices& services = FlowServices::Instance();
  const UserData* ud = UserData::HasInstance() ? &UserData::Instance() : nullptr;
  const bool challengeSeen = ud && ud->ChallengeOpened();
  // The daily arrangement belongs to the daily stage; any other stage shown takes its own.
  const CenterRow row = ModeOf(info->mode).centerRow;
  if (state == State::Daily && row != CenterRow::Daily) state = State::Basic;
  if (state != State::Daily) {
    if (row == CenterRow::Challenge) {
      Pose(MOVE_CHALLENGE_ANIM, true);
      state = State::Challenge;
      // Shown afresh below, with its clip.
      if (PlayButton && PlayButton->ControlObject()) PlayButton->ControlObject()->SetActive(false);
    } else {
      Pose(MOVE_CHALLENGE_ANIM, false);
      Pose(MOVE_DAILY_ANIM, false);
      state = State::Basic;
    }
    SetCaptions();
    // The reset button belongs to the daily arrangement only.
    if (DailyResetButton) DailyResetButton->HideImmediatly();
    switch (row) {
      case CenterRow::PlayAlone:
        ShowButton(PlayButton, animated);
        SetPlayButtonShine();
        isShow = true;
        return;
      case CenterRow::Basic:
        ShowButton(PlayButton, animated);
        ShowButton(ChallengeButton, animated);
        SetActive(ChallengeNewObj, !challengeSeen);
        break;
      case CenterRow::Challenge:
        ShowButton(ChallengeButton, animated);
        SetActive(ChallengeNewObj, false);
        ShowButton(PlayButton, animated);
        break;
      case CenterRow::Daily:
        SetPlayButtonShine();
        isShow = true;
        return;
    }
    isShow = true;
    if (services.DailyPuzzleOpenNow) {
      // The unlock popup brings the daily button in when it closes.
      services.DailyPuzzleOpenNow = false;
      if (DailyPuzzleButton) DailyPuzzleButton->HideImmediatly();
      if (DailyPuzzleLockButton) DailyPuzzleLockButton->HideImmediatly();
      return;
    }
    if (services.IsDailyPuzzleOpen()) {
      if (DailyPuzzleLockButton) DailyPuzzleLockButton->HideImmediatly();
      ShowButton(DailyPuzzleButton, animated);
    } else {
      SetLabelText(DailyPuzzleOpenConditionText, std::to_string(DailyPuzzleManager::DailyPuzzleOpenClearCut), false);
      if (DailyPuzzleButton) DailyPuzzleButton->HideImmediatly();
      ShowButton(DailyPuzzleLockButton, animated);
    }
    SetPlayButtonShine();
    return;
  }
  if (DailyPuzzleLockButton) DailyPuzzleLockButton->HideImmediatly();
  if (services.DailyPuzzlePossible(info->dateStr)) {
    Pose(MOVE_DAILY_TO_CHALLENGE_ANIM, false);
    Pose(MOVE_DAILY_ANIM, true);
    if (DailyResetButton) DailyResetButton->HideImmediatly();
    ShowButton(DailyPuzzleButton, animated);
    UpdateDailyPuzzleButtonYet();
  } else {
    Pose(MOVE_DAILY_RESET_TO_CHALLENGE_ANIM, false);
    Pose(MOVE_DAILY_RESET_ANIM, true);
    if (DailyPuzzleButton) DailyPuzzleButton->HideImmediatly();
    if (DailyResetButton && DailyResetButton->ControlObject()) DailyResetButton->ControlObject()->SetActive(false);
    ShowButton(DailyResetButton, animated);
  }
  SetActive(DailyResetButtonAdObj, false);
  ShowButton(PlayButton, animated);
  ShowButton(ChallengeButton, animated);
  SetActive(ChallengeNewObj, !challengeSeen);
  isShow = true;
}

void CenterButtonsUI::SetPlayButtonShine() {
  FlowServices& services = FlowServices::Instance();
  if (services.IsDailyPuzzleOpen() && !DailyPuzzleManager::DailyPuzzleVisit()) {
    if (DailyPuzzleButton) DailyPuzzleButton->SetShine(true);
    return;
  }
  if (!PlayButton || !info) return;
  switch (ModeOf(info->mode).centerRow) {
    case CenterRow::PlayAlone:
      PlayButton->SetShine(true);
      break;
    case CenterRow::Basic: {
      const bool cleared = UserData::HasInstance() && UserData::Instance().GetBasicClear(info->stage.name);
      PlayButton->SetShine(!cleared && Active(PlayIcon));
      break;
    }
    default:
      PlayButton->SetShine(false);
      break;
  }
}

void CenterButtonsUI::HideAnim() {
  playTapHeld = 0;
  for (ButtonUI* b : {PlayButton, DailyPuzzleButton, DailyPuzzleLockButton, ChallengeButton}) {
    if (b && b->Object().ActiveSelf() && b->IsShow()) b->HideAnim();
    // A shine left looping on a hidden button would keep the screen drawing; showing sets it again.
    if (b && b->effectAnim && b->effectAnim->IsPlaying(ButtonUI::ButtonEffectShineAnimName)) b->HideEffectAnim();
  }
  if (appearTask) StopTask(appearTask);
  appearTask = 0;
  isShow = false;
}

void CenterButtonsUI::HideImmediatly() {
  playTapHeld = 0;
  for (ButtonUI* b : {PlayButton, DailyPuzzleButton, DailyPuzzleLockButton, ChallengeButton})
    if (b) b->HideImmediatly();
  if (appearTask) StopTask(appearTask);
  appearTask = 0;
  isShow = false;
}

// Puts the icon back to unit scale at its origin when the row leaves the reset arrangement;
// otherwise it would keep whatever pose the reset clip had given it.
void CenterButtonsUI::RestoreDailyIcon() {
  if (dailyIcon) {
    dailyIcon->GetTransform().SetLocalScale(glm::vec3(1));
    dailyIcon->GetTransform().SetLocalPosition(glm::vec3(0));
  }
  SetActive(dailyIconPlay, false);
}

void CenterButtonsUI::HideDailyPanel() {
  MainUI* m = MainUI::Instance;
  if (m && m->DailyPuzzle) m->DailyPuzzle->HideImmediatly();
}

// Does nothing unless the reset button is up. Callers that need to know which button was there
// must ask ResetShowing first, because this call hides the one it asks about.
void CenterButtonsUI::SwapResetForDaily() {
  if (!ResetShowing()) return;
  DailyResetButton->HideImmediatly();
  if (DailyPuzzleButton) DailyPuzzleButton->ShowImmediatly();
}

ButtonUI* CenterButtonsUI::CenterButton() const {
  switch (state) {
    case State::Challenge: return ChallengeButton;
    case State::Daily: return ResetShowing() ? DailyResetButton : DailyPuzzleButton;
    default: return PlayButton;
  }
}

// The check matters: in Basic the click handler would start play instead of moving the row.
void CenterButtonsUI::MoveToBasic() {
  if (state != State::Basic) OnClickedPlayButton();
}

namespace {
// How long a tap on the play button waits for the stage top to come in; the title bar follows the
// button by half a second.
constexpr float PLAY_TAP_HOLD_SECONDS = 1.0f;
}  // namespace

bool CenterButtonsUI::StageTopComingIn() const {
  return (PlayButton && PlayButton->buttonAnim && PlayButton->buttonAnim->IsPlaying(ButtonUI::ButtonShowAnimName)) ||
         (state == State::Basic && MainUI::Instance && !MainUI::Instance->IsButtonPossible());
}

void CenterButtonsUI::Update() {
  if (playTapHeld <= 0) return;
  playTapHeld -= static_cast<float>(GetEngine().GetTime().DeltaTime);
  if (!isShow || !PlayButton || !PlayButton->IsShow()) playTapHeld = 0;
  if (playTapHeld <= 0 || StageTopComingIn()) return;
  playTapHeld = 0;
  OnClickedPlayButton();
}

void CenterButtonsUI::OnClickedPlayButton() {
  if (StageTopComingIn()) {
    playTapHeld = PLAY_TAP_HOLD_SECONDS;
    return;
  }
  if (Animating(PlayButton)) return;
  GameManager* gm = GameManager::Instance;
  switch (state) {
    case State::Basic:
      if (MainUI::Instance) MainUI::Instance->Play();
      return;
    case State::Challenge:
      if (anim) {
        if (anim->IsPlaying(MOVE_CHALLENGE_ANIM)) anim->PlayReversible(MOVE_CHALLENGE_ANIM, -1);
        else anim->PlayBackwards(MOVE_CHALLENGE_ANIM);
      }
      state = State::Basic;
      SetCaptions();
      SetPlayButtonShine();
      if (gm) gm->LoadBasic(true);
      return;
    case State::Daily: {
      const bool reset = ResetShowing();
      if (reset) RestoreDailyIcon();
      const char* clip = reset ? MOVE_DAILY_RESET_ANIM : MOVE_DAILY_ANIM;
      if (!reset && anim && anim->IsPlaying(MOVE_DAILY_RESET_ANIM)) clip = MOVE_DAILY_RESET_ANIM;
      SwapResetForDaily();
      if (anim) anim->PlayReversible(clip, -1);
      state = State::Basic;
      SetCaptions();
      SetPlayButtonShine();
      HideDailyPanel();
      if (gm) gm->LoadBasic(false);
      return;
    }
  }
}

void CenterButtonsUI::OnClickedChallengeButton() {
  // Ignored during a turn, as a new clip would start from a half-turned row.
  if (RowMoving() || Animating(ChallengeButton)) return;
  GameManager* gm = GameManager::Instance;
  switch (state) {
    case State::Challenge:
      if (MainUI::Instance) MainUI::Instance->Play();
      return;
    case State::Basic:
      if (anim) anim->Play(MOVE_CHALLENGE_ANIM);
      if (PlayButton) PlayButton->SetShine(false);
      break;
    case State::Daily: {
      // Kept in a local because the swap below hides the reset button, while the clip choice still
      // depends on it having been up.
      const bool reset = ResetShowing();
      if (reset) RestoreDailyIcon();
      SwapResetForDaily();
      if (anim) anim->Play(reset ? MOVE_DAILY_RESET_TO_CHALLENGE_ANIM : MOVE_DAILY_TO_CHALLENGE_ANIM);
      HideDailyPanel();
      break;
    }
  }
  // Reached from Basic and Daily alike, once the matching clip has been started. A tap in
  // Challenge has already returned.
  state = State::Challenge;
  SetCaptions();
  if (gm) gm->LoadChallenge();
  SetActive(ChallengeNewObj, false);
}

void CenterButtonsUI::OnClickedDailyPuzzleButton() {
  if (RowMoving() || Animating(DailyPuzzleButton)) return;
  MainUI* m = MainUI::Instance;
  GameManager* gm = GameManager::Instance;
  if (!m) return;
  if (state == State::Daily) {
    // The flow counts the day's plays; the panel, the separator and this row leave once it starts.
    m->Play();
    return;
  }
  if (!m->IsButtonPossible() || !gm || !gm->LoadDaily()) return;
  const StageInfo* daily = Loaded();
  const std::string date = daily && ModeOf(daily->mode).dated ? daily->dateStr : info ? info->dateStr : "";
  const bool possible = FlowServices::Instance().DailyPuzzlePossible(date);
  if (!possible) {
    SetActive(DailyResetButtonAdObj, false);
    // The reset button takes the daily place before the row turns.
    if (DailyPuzzleButton) DailyPuzzleButton->HideImmediatly();
    if (DailyResetButton) DailyResetButton->ShowImmediatly();
  }
  UiWidget* mark = nullptr;
  if (state == State::Basic) {
    if (anim) anim->Play(possible ? MOVE_DAILY_ANIM : MOVE_DAILY_RESET_ANIM);
    if (PlayButton) PlayButton->SetShine(false);
    mark = m->Basic;
  } else {
    if (anim) anim->PlayBackwards(possible ? MOVE_DAILY_TO_CHALLENGE_ANIM : MOVE_DAILY_RESET_TO_CHALLENGE_ANIM);
    mark = m->Challenge;
  }
  state = State::Daily;
  SetCaptions();
  if (m->Title) m->Title->HideAnim();
  m->AddUIAnimation(mark, 0, false, false);
  m->ShowDailyPuzzleUI();
  MainUI::PlayUIBGM(GameMode::Daily);
}

// Sets the pose straight to the end of the daily clip, without a turn. Badge and time text are
// switched on directly, without asking whether the date is still possible.
void CenterButtonsUI::DailyResetButtonToDailyButton() {
  Pose(MOVE_DAILY_ANIM, true);
  if (DailyResetButton) DailyResetButton->HideImmediatly();
  if (DailyPuzzleButton) DailyPuzzleButton->ShowImmediatly();
  SetActive(DailyPuzzleButtonYet, true);
  SetActive(TextTimeAttack, true);
  MainUI* m = MainUI::Instance;
  if (m && m->DailyPuzzle) m->DailyPuzzle->Init();
}

void CenterButtonsUI::OpenDailyButton() {
  UpdateDailyPuzzleButtonYet();
  if (DailyPuzzleButton) {
    DailyPuzzleButton->Object().SetActive(true);
    if (DailyPuzzleButton->buttonAnim) {
      // Any clip still running on the button is stopped first so that the appear clip has it to
      // itself.
      DailyPuzzleButton->buttonAnim->Stop();
      DailyPuzzleButton->buttonAnim->Play(DAILY_FIRST_APPEAR_ANIM);
    } else if (DailyPuzzleButton->ControlObject()) {
      DailyPuzzleButton->ControlObject()->SetActive(true);
    }
    DailyPuzzleButton->SetShine(false);
  }
  if (PlayButton) PlayButton->SetShine(false);
  // Drops an earlier wait, so at most one delayed shine is pending.
  if (appearTask) StopTask(appearTask);
  // The lambda captures nothing and takes `self` as a parameter: a coroutine keeps its parameters
  // in its own frame, whereas captures would go away with this temporary lambda.
  appearTask = StartTask([](CenterButtonsUI* self) -> engine::Task {
    co_await engine::Seconds{1.0f};
    // Cleared before the shine, so a later hide does not try to stop a task that is finishing.
    self->appearTask = 0;
    if (self->DailyPuzzleButton) self->DailyPuzzleButton->SetShine(true);
  }(this));
}

void CenterButtonsUI::OnClickedDailyResetButton() {
  if (RowMoving() || Animating(DailyResetButton)) return;
  GameManager* gm = GameManager::Instance;
  MainUI* m = MainUI::Instance;
  if (!gm || !m) return;
  FlowServices& services = FlowServices::Instance();
  TimeManager* clock = TimeManager::Existing();
  const bool synced = clock ? clock->IsSync : services.IsTimeSync();
  const bool needReset = clock && clock->NeedReset();
  if (synced) {
    const StageInfo* shown = Loaded();
    const std::string dateStr = shown && ModeOf(shown->mode).dated ? shown->dateStr : info ? info->dateStr : "";
    if (!needReset) {
      if (services.DailyPuzzlePossible(dateStr)) {
        DailyResetButtonToDailyButton();
        gm->ResetDaily();
        return;
      }
      if (shown) AnalyticsManager::Instance().DailyResetEvent(dateStr, shown->stage.move);
      if (GameAdManager* gate = GameAdManager::Instance())
        gate->ShowAdVideo("RESET_DAILY", "DAILY", "daily_reset", "", "", [this, dateStr] {
          UserData::Instance().GetDailyReset(dateStr);
          DailyResetButtonToDailyButton();
          if (GameManager::Instance) GameManager::Instance->ResetDaily();
        });
      return;
    }
    // The day changed while the daily top was open: today's figures and today's puzzle.
    DailyPuzzleManager::Reset();
    clock->SetNeedReset(false);
    if (gm->LoadDaily()) {
      DailyResetButtonToDailyButton();
      return;
    }
  } else {
    services.RetryOnlineNow();
    m->ShowCommonPopup(GameManager::TimeSyncErrorKey());
    if (!needReset) return;
  }
  if (state != State::Basic) OnClickedPlayButton();
}

}  // namespace jamgrid::ui
