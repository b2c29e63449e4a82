/*
 * Decides which widgets are on screen and moves them in and out through one queue of delayed show
 * and hide requests. The game session and the button handlers add requests, and Update counts the
 * delays down, applies what is due and then reads the back key. A pending request for the title
 * bar also works as a lock, because play, the back button and the full screens refuse to act until
 * it has been applied. The loaded stage's mode table decides which widgets a situation gets.
 */
#include "ui/MainUI.h"

#include <algorithm>

#include "catalog/StageManager.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "player/UserData.h"
#include "session/GameManager.h"
#include "session/GamePlayer.h"
#include "session/FlowServices.h"
#include "offers/ShowRewardAdUI.h"
#include "online/DailyPuzzleManager.h"
#include "ui/CenterButtonsUI.h"
#include "ui/CollectionUI.h"
#include "services/AnalyticsManager.h"
#include "ui/DailyPuzzleUI.h"
#include "ui/DailyResultUI.h"
#include "ui/DailyUnlockPopupUI.h"
#include "ui/GiftUI.h"
#include "ui/SkinPurchaseUI.h"
#include "ui/GameUI.h"
#include "ui/OptionUI.h"
#include "ui/ResultUI.h"
#include "ui/SelectPuzzleUI.h"
#include "ui/CommonPopupUI.h"
#include "ui/ReviewPopupUI.h"
#include "ui/UITextLanguage.h"
#include "ui/TitleUI.h"
#include "ui/TitleTextUI.h"
#include "ui/SeparatorUI.h"
#include "ui/BasicUI.h"
#include "ui/CommonButtonsUI.h"
#include "ui/IndicatorUI.h"
#include "ui/LeftRightUI.h"
#include "ui/AchievementUI.h"
#include "ui/LeaderboardUI.h"
#include "ui/LinkDeviceUI.h"
#include "online/GameServiceManager.h"

namespace jamgrid::ui {

void MainUI::PlayUIBGM(GameMode mode) { FlowServices::Instance().PlayMenuBGM(mode); }

void MainUI::Awake() {
  Instance = this;
  GameServiceManager::SetScreens(this);
}

void MainUI::Start() {
  // A second Start must not bind again, or the handlers and the possessions would be set up twice.
  if (bound) return;
  bound = true;
  // The holders of the stage top, the result and the tutorial are always live; each widget
  // inside keeps itself hidden until shown. The HUD and the arrows come up when first shown.
  for (engine::Component* c : std::initializer_list<engine::Component*>{CommonButtons, CenterButtons, RestartButton, Result, Tutorial})
    if (c) c->Object().SetActive(true);
  if (Indicator) Indicator->Object().SetActive(false);
  if (DailyPuzzle) DailyPuzzle->Object().SetActive(false);
  // A handler assigned before Start is kept; quitting the engine is only the default.
  if (!QuitApplication) QuitApplication = [this] { GetEngine().RequestQuit(); };
  if (RestartButton) RestartButton->SetDel([this] { OnClickedRestartButton(); });
  if (Title && Title->listButton) Title->listButton->SetDel([this] { OnClickedStageListButton(); });
  if (Title && Title->backButton) {
    Title->backButton->sound = ButtonSound::Cancel;
    Title->backButton->SetDel([this] { OnClickedStageBackButton(); });
  }
  if (Hud && Hud->DailyPuzzleBackButton) Hud->DailyPuzzleBackButton->SetDel([this] { OnClickedDailyBackButton(); });
  BindPossessions();
}

void MainUI::OnDestroy() {
  // Only the instance the static still points to clears it, so destroying an old screen root does
  // not unhook a newer one that has taken its place.
  if (Instance != this) return;
  UnbindPossessions();
  Instance = nullptr;
  GameServiceManager::SetScreens(nullptr);
}

MainUI::~MainUI() {
  // After a normal OnDestroy the static is already null and this returns; the rest runs when the
  // object is freed without that hook.
  if (Instance != this) return;
  Instance = nullptr;
  // Never left pointing at screens that are gone.
  GameServiceManager::SetScreens(nullptr);
}

GamePlayer* MainUI::Game() {
  // Looked up once and cached; while nothing is found the search is repeated on each call, so
  // callers must allow for null.
  if (!game) game = GetScene().FindObjectOfType<GamePlayer>(true);
  return game;
}

const StageInfo* MainUI::Loaded() {
  GamePlayer* g = Game();
  return g ? g->GetStageInfo() : nullptr;
}

// ---- scheduler -------------------------------------------------------------------------------

void MainUI::AddUIAnimation(UiWidget* ui, float delay, bool isShow, bool isAnim) {
  if (!ui) return;
  // The queue holds at most one entry per widget. A repeated request in the same direction only
  // replaces the delay and the animation flag, so the latest timing wins.
  for (auto it = uiAnims.begin(); it != uiAnims.end(); ++it) {
    if (it->ui != ui) continue;
    if (it->isShow == isShow) {
      it->delay = delay;
      it->isAnim = isAnim;
      return;
    }
    // An opposite request cancels the pending one. If a hidden widget waits to show in 0.5 s and a
    // hide arrives, the show is dropped, and the check below queues nothing because the widget is
    // hidden already.
    uiAnims.erase(it);
    break;
  }
  if (ui->IsShow() == isShow) return;
  uiAnims.push_back({ui, delay, isShow, isAnim});
}

void MainUI::ApplyAnimation(const UiAnimation& a) {
  // The widget may have been shown or hidden directly since the request was queued, so its state
  // is tested again here.
  if (a.ui->IsShow() == a.isShow) return;
  if (a.isShow) a.isAnim ? a.ui->ShowAnim() : a.ui->ShowImmediatly();
  else a.isAnim ? a.ui->HideAnim() : a.ui->HideImmediatly();
}

void MainUI::Update() {
  const float dt = static_cast<float>(GetEngine().GetTime().DeltaTime);
  for (size_t i = 0; i < uiAnims.size();) {
    uiAnims[i].delay -= dt;
    if (uiAnims[i].delay <= 0) {
      // Copied and erased before it is applied, so a widget that queues further animations while
      // showing or hiding cannot invalidate the entry in use. The index stays put because the next
      // entry has moved into this slot.
      UiAnimation a = uiAnims[i];
      uiAnims.erase(uiAnims.begin() + static_cast<long>(i));
      ApplyAnimation(a);
    } else {
      ++i;
    }
  }
  // Counts down until it drops below zero and then rests; ShouldPlay refuses only while it is
  // above zero.
  if (playLockTime >= 0) playLockTime -= dt;
  ShowStoreNoticeWhenReady();
  // Read after the queue has been applied, so the handlers' title bar check sees this frame's
  // state and not the last one's.
  BackKey();
}

void MainUI::ShowStoreNoticeWhenReady() {
  if (storeNotice.kind == StoreNotice::Kind::None || !Popup || Popup->IsShow()) return;
  // Once the first stage is up and its screens have come in, so the message is not lost under them.
  if (!Loaded() || !IsButtonPossible() || !uiAnims.empty()) return;
  const char* key =
      storeNotice.kind == StoreNotice::Kind::ReadOnly ? ErrorStoreReadOnlyStrKey : ErrorStoreUnusableStrKey;
  Popup->ShowPopup(Format(Text(key), storeNotice.file));
  storeNotice = {};
}

bool MainUI::IsButtonPossible() const {
  // Held as the base pointer the queue stores. With no title bar this is null and matches nothing,
  // since AddUIAnimation never queues null.
  const UiWidget* title = Title;
  return std::none_of(uiAnims.begin(), uiAnims.end(), [&](const UiAnimation& a) { return a.ui == title; });
}

bool MainUI::IsPossibleResetDaily() const {
  // A missing daily panel or HUD counts as closed, but the centre buttons must exist and be
  // showing.
  return !(DailyPuzzle && DailyPuzzle->IsShow()) && !(Hud && Hud->IsShow()) && CenterButtons && CenterButtons->IsShow();
}

// ---- stage top -------------------------------------------------------------------------------

void MainUI::ShowUIs(const StageInfo& info, int delay, bool showTitleText) {
  ShowUIs(info, static_cast<float>(delay), showTitleText);
}

// Staggers the stage top by pushing the delay on after each part that has to come in first.
// Starting from 0 in a themed mode, with the title text wanted and the centre buttons hidden, the
// text comes at 0, the centre buttons at 0.5, the title bar and its companions at 1.0 and the
// badge at 1.2.
void MainUI::ShowUIs(const StageInfo& info, float delay, bool showTitleText) {
  const ModeTable& mode = ModeOf(info.mode);
  // Modes without a title bar get only the title text and the centre buttons. Nothing is queued
  // for the title here, so playLockTime alone holds back an immediate Play.
  if (!mode.showsTitleBar) {
    if (CenterButtons) CenterButtons->SetInfo(info);
    if (showTitleText) {
      AddUIAnimation(TitleText, delay, true, true);
      delay += 0.5f;
    }
    AddUIAnimation(CenterButtons, delay, true, true);
    PlayUIBGM(info.mode);
    playLockTime = 0.1f;
    return;
  }
  if (showTitleText) {
    AddUIAnimation(TitleText, delay, true, true);
    delay += 0.5f;
  }
  if (mode.themed) {
    if (CenterButtons) {
      CenterButtons->SetInfo(info);
      // Buttons that are already up need no entrance, so the parts after them do not wait the
      // extra half second.
      if (!CenterButtons->IsShow()) {
        AddUIAnimation(CenterButtons, delay, true, true);
        delay += 0.5f;
      }
    }
  }
  AddUIAnimation(Title, delay, true, true);
  AddUIAnimation(CommonButtons, delay, true, true);
  AddUIAnimation(Separator, delay, true, true);
  AddUIAnimation(LeftRightArrows, delay, true, true);
  // Refreshes the badge and queues both badges at delay 0. The calls below find those same pending
  // entries and move them to delay + 0.2, so the badge follows the title bar.
  SetModeUI(info);
  if (mode.badge == ModeBadge::Challenge) {
    AddUIAnimation(Challenge, delay + 0.2f, true, true);
    AddUIAnimation(Basic, delay + 0.2f, false, true);
  } else {
    // Also covers modes with no badge: the comparison is then false and both badges are hidden.
    AddUIAnimation(Basic, delay + 0.2f, mode.badge == ModeBadge::Basic, true);
    AddUIAnimation(Challenge, delay + 0.2f, false, true);
  }
  if (LeftRightArrows) LeftRightArrows->Init(info);
  PlayUIBGM(info.mode);
  FlowServices& services = FlowServices::Instance();
  if (services.DailyPuzzleOpenNow) {
    if (DailyUnlockPopup) DailyUnlockPopup->ShowPopup();
    AnalyticsManager::Instance().DailyUnlockedEvent();
  } else {
    AnalyticsManager::Instance().ScreenEvent("stage_top", info.analyticsKey, "");
  }
  playLockTime = 0.1f;
}

void MainUI::SetModeUI(const StageInfo& info) {
  const std::string& name = info.stage.name;
  const ModeBadge badge = ModeOf(info.mode).badge;
  if (badge == ModeBadge::Challenge) {
    if (Challenge) {
      const StageManager* sm = StageManager::Instance();
      // The stars are worked out from the saved move count; without user data a count of 0 is
      // passed on, and without a stage manager the badge shows 0 stars.
      const int move = UserData::HasInstance() ? UserData::Instance().GetChallengeMove(name) : 0;
      Challenge->SetStar(sm ? sm->GetStar(name, move) : 0);
    }
    AddUIAnimation(Challenge, 0, true, true);
    AddUIAnimation(Basic, 0, false, true);
  } else if (badge == ModeBadge::Basic) {
    if (Basic) Basic->SetClear(UserData::HasInstance() && UserData::Instance().GetBasicClear(name));
    AddUIAnimation(Basic, 0, true, true);
    AddUIAnimation(Challenge, 0, false, true);
  } else {
    AddUIAnimation(Basic, 0, false, true);
    AddUIAnimation(Challenge, 0, false, true);
  }
}

// Switches badges and music only. Unlike SetModeUI it does not refresh the stars or the clear
// mark.
void MainUI::ShowModeUI(const StageInfo& info) {
  AddUIAnimation(Basic, 0, ModeOf(info.mode).badge == ModeBadge::Basic, true);
  AddUIAnimation(Challenge, 0, ModeOf(info.mode).badge == ModeBadge::Challenge, true);
  PlayUIBGM(info.mode);
}

void MainUI::HideCommonButtons() {
  AddUIAnimation(CommonButtons, 0, false, true);
  AddUIAnimation(Separator, 0, false, true);
}

// Covers just the centre buttons and the title text; callers that want the common buttons,
// separator or arrows gone queue those themselves.
void MainUI::ClearMainUIs() {
  AddUIAnimation(CenterButtons, 0, false, true);
  AddUIAnimation(TitleText, 0, false, true);
}

void MainUI::ShowTitleBar(bool animated) { AddUIAnimation(Title, 0, true, animated); }
void MainUI::HideTitleBar() { AddUIAnimation(Title, 0, false, true); }
void MainUI::HideSeparator() { AddUIAnimation(Separator, 0, false, true); }
void MainUI::HideTitleText() { AddUIAnimation(TitleText, 0, false, true); }

void MainUI::TitleToGame() {
  if (Title) Title->ToGame();
}

void MainUI::SetTitle(const std::string& title) {
  if (Title) Title->SetTitle(title);
}

void MainUI::ShowTitleListButton() {
  if (Title) Title->ShowListbutton();
}

void MainUI::UpdateTitleText() {
  if (const StageInfo* info = Loaded()) SetTitle(GetTitleStr(*info));
}

void MainUI::ShowRestartButton(bool animated) { AddUIAnimation(RestartButton, 0, true, animated); }

void MainUI::SetCenterInfo(const StageInfo& info) {
  if (CenterButtons) CenterButtons->SetInfo(info);
}

void MainUI::ShowChallengeTitle(bool show) {
  if (!Challenge) return;
  if (show) Challenge->ShowTitle();
  else Challenge->HideTitle();
}

void MainUI::ShowCommonPopup(const std::string& textKey) {
  if (Popup) Popup->ShowPopup(Text(textKey));
}

void MainUI::ShowIndicator(const std::string& textKey) {
  if (!Indicator) return;
  Indicator->SetDesc(Text(textKey));
  Indicator->ShowUI();
}

void MainUI::HideIndicator() {
  if (Indicator) Indicator->HideUI();
}

// ---- play ------------------------------------------------------------------------------------

bool MainUI::ShouldPlay() {
  // Play is refused while the title bar has a pending change, a listed screen is open or the short
  // lock runs. A screen whose pointer is null counts as closed.
  if (!IsButtonPossible()) return false;
  if (Option && Option->IsShow()) return false;
  if (Leaderboard && Leaderboard->IsShow()) return false;
  if (Achievement && Achievement->IsShow()) return false;
  if (SelectPuzzle && SelectPuzzle->IsShow()) return false;
  if (Language && Language->IsShow()) return false;
  if (Collection && Collection->IsShow()) return false;
  if (Gift && Gift->IsShow()) return false;
  if (SkinPurchase && SkinPurchase->IsShow()) return false;
  if (DailyUnlockPopup && DailyUnlockPopup->IsShow()) return false;
  if (playLockTime > 0) return false;
  return Game() != nullptr;
}

void MainUI::Play() {
  if (!ShouldPlay()) return;
  GamePlayer* g = Game();
  const StageInfo* shown = g->GetStageInfo();
  if (shown && ModeOf(shown->mode).dated) {
    // A daily play starts through the flow: it counts the day's plays and posts the start.
    if (GameManager::Instance)
      GameManager::Instance->PlayDaily([this] {
        // Goes at once, without the queue, while the widgets below slide out with their
        // animations.
        if (DailyPuzzle) DailyPuzzle->HideImmediatly();
        ClearMainUIs();
        AddUIAnimation(CommonButtons, 0, false, true);
        AddUIAnimation(Separator, 0, false, true);
        AddUIAnimation(LeftRightArrows, 0, false, true);
        if (Title) Title->ToGame();
      });
    return;
  }
  // If the player refuses to start, nothing has been hidden yet and the stage top stays usable.
  if (!g->Play()) return;
  const StageInfo* info = g->GetStageInfo();
  ClearMainUIs();
  AddUIAnimation(CommonButtons, 0, false, true);
  AddUIAnimation(Separator, 0, false, true);
  AddUIAnimation(LeftRightArrows, 0, false, true);
  if (info && ModeOf(info->mode).restartButton) AddUIAnimation(RestartButton, 0, true, true);
  if (Title) Title->ToGame();
}

void MainUI::OnClickedRestartButton() {
  if (GamePlayer* g = Game()) g->Restart();
}

// ---- selection -------------------------------------------------------------------------------

void MainUI::SetSelectClearSetName(const std::string& setName) { SelectPuzzleUI::clearSetName = setName; }

void MainUI::ShowSelectPuzzleUI(bool openTheme) {
  // A selection that is open or still moving is left alone, so repeated presses do not restart it.
  if (!SelectPuzzle || SelectPuzzle->IsShow() || SelectPuzzle->IsAnim()) return;
  const StageInfo* info = Loaded();
  const StageSet* set = nullptr;
  const StageManager* sm = StageManager::Instance();
  // The set stays null unless the theme is asked for, a stage is loaded and the stage manager
  // exists.
  if (openTheme && info && sm) set = sm->GetStageSet(info->SetName);
  // With no stage loaded the list falls back to the Basic mode's table.
  const ModeTable& mode = ModeOf(info ? info->mode : GameMode::Basic);
  SelectPuzzle->ShowUI(mode.listMode, info && mode.listLeadsOn, set);
  if (info) {
    if (Title) {
      if (!Title->IsShow()) AddUIAnimation(Title, 0, true, true);
      else Title->ShowBackButton();
    }
    AddUIAnimation(Challenge, 0, false, true);
    AddUIAnimation(Basic, 0, false, true);
  }
  AddUIAnimation(CommonButtons, 0, false, true);
  AddUIAnimation(Separator, 0, false, true);
  AddUIAnimation(LeftRightArrows, 0, false, true);
}

void MainUI::OnClickedStageListButton() {
  // The first test catches a title bar change still waiting in the queue, the second one already
  // in motion.
  if (!IsButtonPossible() || (Title && Title->nowAnim())) return;
  GamePlayer* g = Game();
  if (g && g->IsAnimation()) return;
  if (Result && Result->IsAnim()) return;
  if (Result) Result->HideAnim();
  HideCoinUI();
  ClearMainUIs();
  if (const StageInfo* info = Loaded()) PlayUIBGM(info->mode);
  AnalyticsManager::Instance().StageListEvent();
  ShowSelectPuzzleUI(true);
  // ShowSelectPuzzleUI only queues a title bar that is hidden, so the back button is set here for
  // both cases.
  if (Title) Title->ShowBackButton();
}

// ---- full screens ----------------------------------------------------------------------------

// Every full screen (options, skins) opens over the same cleared stage top: the title keeps only
// its back button and the play screen's buttons hide.
void MainUI::ClearForFullScreen() {
  if (SelectPuzzle && SelectPuzzle->IsShow()) SelectPuzzle->HideUI();
  if (Title) {
    if (!Title->IsShow()) AddUIAnimation(Title, 0, true, true);
    Title->ShowBackButton();
  }
  AddUIAnimation(Challenge, 0, false, true);
  AddUIAnimation(Basic, 0, false, true);
  AddUIAnimation(CommonButtons, 0, false, true);
  AddUIAnimation(LeftRightArrows, 0, false, true);
  AddUIAnimation(Separator, 0, false, true);
  // A finished play's result is hidden too; AfterHideScreenUI brings it back when the full screen
  // closes.
  if (Result) Result->HideAnim();
  if (const StageInfo* info = Loaded()) PlayUIBGM(info->mode);
  ClearMainUIs();
}

void MainUI::ShowOption() {
  if (!IsButtonPossible() || (Title && Title->nowAnim())) return;
  GamePlayer* g = Game();
  if (g && g->IsAnimation()) return;
  if (SelectPuzzle && SelectPuzzle->IsAnim()) return;
  // Options already open or still sliding must not be opened again, as that would clear the stage
  // top a second time.
  if (Option && (Option->IsShow() || Option->IsAnim())) return;
  if (Language && (Language->IsShow() || Language->IsAnim())) return;
  ClearForFullScreen();
  if (Option) Option->ShowAnim();
  AnalyticsManager::Instance().ScreenEvent("setting_top", true);
}

void MainUI::HideOption() {
  // Does nothing while the options are sliding, so the title's list button returns only together
  // with a real close.
  if (Option && Option->IsShow() && !Option->IsAnim()) {
    if (Title) Title->ShowListbutton();
    // The link panel is closed along with the options it was opened from; its own guard ignores
    // the call when it is not showing.
    if (LinkDevice) LinkDevice->HideAnim();
    Option->HideAnim();
  }
}

bool MainUI::FullScreenPossible() {
  if (!IsButtonPossible() || (Title && Title->nowAnim())) return false;
  GamePlayer* g = Game();
  if (g && g->IsAnimation()) return false;
  if (SelectPuzzle && SelectPuzzle->IsAnim()) return false;
  // The listed screens block while showing. The leaderboard and achievements are tested below for
  // motion as well, so one cannot open while the other is still sliding.
  for (BaseUI* busy : std::initializer_list<BaseUI*>{Option, Language, Collection, Leaderboard, Achievement})
    if (busy && busy->IsShow()) return false;
  if (Leaderboard && Leaderboard->IsAnim()) return false;
  if (Achievement && Achievement->IsAnim()) return false;
  return true;
}

void MainUI::ShowLeaderBoard() {
  if (!Leaderboard || !FullScreenPossible()) return;
  ClearForFullScreen();
  Leaderboard->ShowAnim();
}

void MainUI::ShowAchievement() {
  if (!Achievement || !FullScreenPossible()) return;
  ClearForFullScreen();
  Achievement->ShowAnim();
}

void MainUI::AfterHideScreenUI(float delay) {
  GamePlayer* g = Game();
  const StageInfo* info = Loaded();
  if (!info) return;
  // Going back depends on how the play stood: a finished one returns to its result, and anything
  // else, or a missing result screen, returns to the stage top without the title text.
  if (g && g->IsFinish() && Result) {
    Result->ShowAnimEnum(*info, delay);
    return;
  }
  ShowUIs(*info, delay, false);
}

// ---- results ---------------------------------------------------------------------------------

void MainUI::ShowResult(const StageInfo& info, int fromStar, int moveCount) {
  // Done before the result check, so the title bar leaves its play state even when there is no
  // result screen.
  if (Title) Title->FromGame();
  if (!Result) return;
  // Basic and Challenge results may first offer a new skin; the offer shows the buttons after.
  Result->ShowResult(info, fromStar, moveCount, [this](ResultUI::ShowButtons showButtons) {
    // The result's buttons wait for showButtons, so exactly one side has to take it on: the offer
    // if there is one, otherwise it is run right here.
    if (ShowRewardAd) ShowRewardAd->ShowRewardADUI(showButtons);
    else showButtons();
  });
}

void MainUI::ShowResultDaily(float clearTime) {
  if (DailyResult) DailyResult->ShowResult(clearTime);
}

void MainUI::ShowDailyLocked() {
  if (Popup)
    Popup->ShowPopup(Format(Text("SELECT_PUZZLE_DAILY_LOCKED"), std::to_string(DailyPuzzleManager::DailyPuzzleOpenClearCut)));
}

void MainUI::ReportDailyTop(const StageInfo& info) {
  AnalyticsManager::Instance().ScreenEvent("daily_top", info.dateStr, "/" + info.dateStr);
  AnalyticsManager::Instance().DailyShowEvent(info.dateStr, info.stage.move);
  // Only Not_Shown becomes Ignored; a state that has already moved on is kept.
  if (UserData::HasInstance() && UserData::Instance().FirstDailyState == FirstDailyState::Not_Shown)
    UserData::Instance().SetDaliyFirstState(FirstDailyState::Ignored);
}

void MainUI::ShowDailyPuzzleUI() {
  AddUIAnimation(TitleText, 0, false, true);
  AddUIAnimation(CommonButtons, 0, false, true);
  AddUIAnimation(LeftRightArrows, 0, false, true);
  if (DailyPuzzle) {
    DailyPuzzle->Init();
    AddUIAnimation(DailyPuzzle, 0, true, true);
  }
  // The loaded stage may belong to another mode, which has no date to report, so the mode is
  // tested first.
  if (const StageInfo* info = Loaded(); info && ModeOf(info->mode).dated) ReportDailyTop(*info);
}

void MainUI::OnClickedSelectPuzzleDailyButton() {
  if (!SelectPuzzle || SelectPuzzle->IsAnim() || !Loaded()) return;
  if (!FlowServices::Instance().IsDailyPuzzleOpen()) {
    ShowDailyLocked();
    return;
  }
  // Without the trusted clock the flow says so with its popup, and the selection stays.
  if (!GameManager::Instance || !GameManager::Instance->LoadDaily()) return;
  SelectPuzzle->HideUI();
  if (CenterButtons) {
    CenterButtons->SetStateDaily();
    AddUIAnimation(CenterButtons, 0, true, true);
  }
  if (DailyPuzzle) DailyPuzzle->Init();
  // Asked for again because LoadDaily may have replaced the stage seen at the top of this method.
  if (const StageInfo* info = Loaded(); info && ModeOf(info->mode).dated) ReportDailyTop(*info);
  AddUIAnimation(Separator, 0.5f, true, true);
  AddUIAnimation(DailyPuzzle, 0.5f, true, true);
  // The daily top has no title bar: back leads to Basic through the row.
  AddUIAnimation(Title, 0, false, true);
  PlayUIBGM(GameMode::Daily);
}

void MainUI::HideForFinish() {
  AddUIAnimation(RestartButton, 0, false, true);
  AddUIAnimation(Hud, 0, false, true);
  AddUIAnimation(Basic, 0, false, true);
  AddUIAnimation(Challenge, 0, false, true);
}

// ---- back ------------------------------------------------------------------------------------

void MainUI::BackKey() {
  // One press is answered by one receiver only: the review dialog, then the message box, then the
  // ordinary back handling.
  if (!GetEngine().GetInput().GetKeyDown(engine::Key::Escape)) return;
  // Back closes the rate dialog as a dismissal, before anything under it.
  if (ReviewPopup && ReviewPopup->IsShow()) {
    ReviewPopup->Close(ReviewPopupManager::Answer::Dismiss);
    return;
  }
  // An open message box answers Escape as its Cancel (or single OK) button would.
  if (Popup && Popup->IsShow()) Popup->Cancel();
  else OnClickedStageBackButton();
}

void MainUI::AskQuit() {
  if (!Popup) return;
  // The second callback is empty, so declining just closes the question.
  Popup->ShowPopup(Text(CommonPopupUI::MessageQuiStrKey), [this] { if (QuitApplication) QuitApplication(); }, [] {});
}

void MainUI::OnClickedDailyBackButton() {
  if (!Popup) return;
  // The clock stops while the player decides; either answer lets it go.
  auto release = [this] {
    // Looks the player up again when the answer comes, since the popup may stay open for many
    // frames.
    if (GamePlayer* g = Game()) g->ClockHeld = false;
  };
  if (GamePlayer* g = Game()) g->ClockHeld = true;
  Popup->ShowPopup(Text(CommonPopupUI::MessageDailyGiveupStrKey), [this, release] {
    // The clock is let go before leaving, otherwise the hold would remain set on the player after
    // the daily top is back.
    release();
    BackToDailyMain();
  }, release);
}

namespace {

// A finished target has slid out through the goal; the stage text holds only cells inside the
// box, so it is put back along its own axis to the last place inside (its finishing place).
StageData BoardInsideTheBox(StageData board) {
  auto inside = [&](const Int3& p) {
    return p.x >= 0 && p.y >= 0 && p.z >= 0 && p.x < board.size.x && p.y < board.size.y && p.z < board.size.z;
  };
  for (BlockData& b : board.blocks) {
    // The direction is taken from the first two cells, so a block of one cell has none and is left
    // where it is.
    if (b.positions.size() < 2) continue;
    const Int3 step = b.positions[1] - b.positions[0];
    // Reduced to one cell per axis, keeping the sign, so that a shift moves the block by a single
    // cell.
    const Int3 axis(step.x > 0 ? 1 : step.x < 0 ? -1 : 0, step.y > 0 ? 1 : step.y < 0 ? -1 : 0,
                    step.z > 0 ? 1 : step.z < 0 ? -1 : 0);
    // Each pass moves the whole block one cell, eight at most, so the loop ends even if the block
    // never fits. With size.x 6 and cells at x 5, 6 and 7, two passes bring it to 3, 4 and 5, and
    // the third finds nothing outside and stops.
    for (int guard = 0; guard < 8; ++guard) {
      bool out = false;
      for (const Int3& p : b.positions) out = out || !inside(p);
      if (!out) break;
      // Step back toward the box: against the axis if the cells left on its positive side.
      bool beyond = false;
      for (const Int3& p : b.positions)
        beyond = beyond || (axis.x && p.x >= board.size.x) || (axis.y && p.y >= board.size.y) ||
                 (axis.z && p.z >= board.size.z) || (axis.x < 0 && p.x < 0) || (axis.y < 0 && p.y < 0) ||
                 (axis.z < 0 && p.z < 0);
      for (Int3& p : b.positions) p = beyond ? p - axis : p + axis;
    }
  }
  return board;
}

}  // namespace

void MainUI::BackToDailyMain() {
  GamePlayer* g = Game();
  const StageInfo* info = Loaded();
  if (!g || !info) return;
  // Paused before the board is read, so what is saved is the state the player left.
  if (g->IsPlay()) g->Pause();
  // The board is kept for the rest of the day, target included even after a finish: a board
  // without its target is no stage, and coming back would start the puzzle over.
  if (StageManager* sm = StageManager::Instance())
    sm->SaveDailyPuzzleRemainStage(info->dateStr, BoardInsideTheBox(g->CurrentStateStageData(true)).Save());
  AddUIAnimation(Hud, 0, false, true);
  AddUIAnimation(RestartButton, 0, false, true);
  if (DailyPuzzle) {
    // Initialised after the board has been saved and before the panel is queued to show.
    DailyPuzzle->Init();
    AddUIAnimation(DailyPuzzle, 0, true, true);
  }
  AnalyticsManager::Instance().ScreenEvent("daily_top", info->dateStr, "/" + info->dateStr);
  // Only a play left unfinished is given up; the result's confirm comes back here too.
  if (!g->IsFinish())
    AnalyticsManager::Instance().DailyGiveupEvent(info->dateStr, info->stage.move, static_cast<int>(g->ElapsedTime));
  if (CenterButtons) {
    CenterButtons->SetStateDaily();
    CenterButtons->SetInfo(*info);
  }
  AddUIAnimation(CenterButtons, 0, true, true);
  AddUIAnimation(Separator, 0, true, true);
}

void MainUI::OnClickedStageBackButton() {
  if (!IsButtonPossible() || (Title && Title->nowAnim())) return;
  // A back press also puts the coin display away, except over the collection, where it stays.
  if (!(Collection && Collection->IsShow())) HideCoinUI();
  if (BackKeys.Take(*this)) return;
  // Nothing open took it: at the stage top, back leaves the game.
  GamePlayer* g = Game();
  // With no screen open, quitting is offered when there is no player, before a play or during a
  // pause. In any other state the press does nothing.
  if (!g || g->IsBeforePlay() || g->IsPause()) AskQuit();
}

void MainUI::PauseToStageTop(const StageInfo& info) {
  // Play stops first; then the title bar leaves its play state and the stage top is queued with no
  // delay and no title text.
  if (GamePlayer* g = Game()) g->Pause();
  AddUIAnimation(RestartButton, 0, false, true);
  if (Title) Title->FromGame();
  ShowUIs(info, 0.0f, false);
  AddUIAnimation(Hud, 0, false, true);
}

}  // namespace jamgrid::ui
