/*
 * Steers the game from start-up through every change of stage. Init brings the services up over
 * several frames and ends in LoadFirst; after that the navigation methods share one path:
 * StageManager picks a StageInfo, the GamePlayer loads it and MainUI shows it. Work that must
 * follow a load travels in a callback given to the GamePlayer, holding its own copy of the stage.
 * StageManager, MainUI and GamePlayer may each be absent, so they are checked before use. Update
 * also runs actions queued through AddSuccessAction. LoadingScene comes before all this and opens
 * the "Game" scene.
 */
#include "session/GameManager.h"

#include <cstdio>

#include "catalog/StageManager.h"
#include "engine/core/Engine.h"
#include "engine/platform/Log.h"
#include "i18n/LanguageManager.h"
#include "player/UserData.h"
#include "services/LocalPushManager.h"
#include "services/PlatformDependent.h"
#include "session/CrashReporterInitializer.h"
#include "session/GamePlayer.h"
#include "session/GameScreens.h"
#include "session/FlowServices.h"

namespace jamgrid {

// StageIdx counts from 0 and titles from 1, so index 4 reads as 5. Fixed and numbered modes return
// at once; only set stages go on to look up a name.
std::string GetTitleStr(const StageInfo& info) {
  const ModeTable& mode = ModeOf(info.mode);
  switch (mode.title) {
    case TitleKind::Fixed: return mode.titleText;
    case TitleKind::Numbered: return std::string(mode.titleText) + " " + std::to_string(info.StageIdx + 1);
    case TitleKind::Set: break;
  }
  std::string name;
  if (StageManager* sm = StageManager::Instance()) {
    if (const StageSet* set = sm->GetStageSet(info.SetName)) {
      name = LanguageManager::Instance ? LanguageManager::Instance->GetText(set->languageKey) : "";
      // Without a LanguageManager, or when the key has no text, the set's own shownName stands in.
      if (name.empty()) name = set->shownName;
    }
  }
  std::string number = std::to_string(info.StageIdx + 1);
  bool arabic = LanguageManager::Instance && LanguageManager::Instance->Language() == Language::AR_XA;
  // Arabic puts the number before the name; the other languages put it after.
  return arabic ? number + " " + name : name + " " + number;
}

void GameManager::Awake() {
  Instance = this;
  Object().SetDontDestroyOnLoad(true);
}

void GameManager::OnDestroy() {
  // Another manager's Awake may have taken over Instance by now; clearing it regardless would
  // unhook that one.
  if (Instance == this) Instance = nullptr;
}

void GameManager::OnEnable() {
  // Enabling the object again must not start a second Init, so the flag is set before the task
  // starts and isn't cleared here.
  if (initStarted) return;
  initStarted = true;
  StartTask(Init());
}

// Looked up on first need and then cached; while no MainUI is found, each call searches again and
// returns null. The delayed callbacks call this afresh instead of capturing the pointer.
MainUI* GameManager::UI() {
  if (!ui) ui = GetScene().FindObjectOfType<MainUI>();
  return ui;
}

const StageInfo* GameManager::Current() const { return game ? game->GetStageInfo() : nullptr; }

// Does one group of steps per frame, with initStep recording progress from 1 to 5. The clock and
// daily services come before the sign-in, and the first stage is loaded last, so LoadFirst can
// rely on those calls having been made. isInit turns true after the first frame, ahead of the
// services and the stage; wait for initStep, not isInit, if those matter.
engine::Task GameManager::Init() {
  if (isInit) co_return;
  ui = GetScene().FindObjectOfType<MainUI>();
  game = GetScene().FindObjectOfType<GamePlayer>();
  initStep = 1;
  co_await engine::NextFrame();
  isInit = true;
  startTime = std::chrono::system_clock::now();
  userData = &UserData::Instance();
  FlowServices::Instance().QualityInit();
  FlowServices::Instance().TimeInit();
  FlowServices::Instance().DailyInit();
  initStep = 2;
  co_await engine::NextFrame();
  PlatformDependent::Init();
  PlatformDependent::Login();
  initStep = 3;
  co_await engine::NextFrame();
  LocalPushManager::StartGame();
  initStep = 4;
  co_await engine::NextFrame();
  LoadFirst();
  initStep = 5;
  co_await engine::NextFrame();
}

// Also used by ResetTutorial, so it must work more than once in a run. With no current stage it
// falls back to the stage selection and its music.
void GameManager::LoadFirst() {
  StageManager* sm = StageManager::Instance();
  std::optional<StageInfo> info = sm ? sm->FindCurrentStage() : std::nullopt;
  if (!info) {
    FlowServices::Instance().PlayMenuBGM(GameMode::Basic);
    if (MainUI* m = UI()) m->ShowSelectPuzzleUI(true);
    return;
  }
  // The event is a printf pattern taking the 1-based stage number; modes without one hold null and
  // report nothing.
  if (const char* event = ModeOf(info->mode).firstLoadEvent) {
    char name[64];
    std::snprintf(name, sizeof name, event, info->StageIdx + 1);
    AnalyticsManager::Instance().DesignEvent(name);
  }
  if (!game) return;
  // Copied because the callback may run after this method has returned and `info` is gone.
  StageInfo shown = *info;
  game->LoadFirst(shown, [this, shown]() {
    if (MainUI* m = UI()) m->ShowUIs(shown, 0, ModeOf(shown.mode).titleTextOnShow);
  });
  if (ModeOf(info->mode).showsTitleBar)
    if (MainUI* m = UI()) m->SetTitle(GetTitleStr(*info));
}

void GameManager::NextStage() {
  if (!game || !Current()) return;
  // A copy, so the steps below don't depend on the GamePlayer's own record staying unchanged.
  StageInfo current = *Current();
  StageManager* sm = StageManager::Instance();
  std::optional<StageInfo> next = sm ? sm->FindNextStage(&current) : std::nullopt;
  FlowServices& services = FlowServices::Instance();
  MainUI* m = UI();
  // Nothing follows the current stage: the selection opens with the set just left marked, and the
  // finished stage stays loaded.
  if (!next) {
    services.PlayMenuBGM(current.mode);
    if (m) {
      m->SetSelectClearSetName(current.SetName);
      m->ShowSelectPuzzleUI(false);
    }
    return;
  }
  services.PlayMenuBGM(next->mode);
  if (m) m->SetModeUI(*next);
  StageInfo shown = *next;
  GamePlayer::Callback callback;
  // With the daily puzzle open, the next stage is only shown and waits for the player; otherwise
  // play begins as soon as the load calls back.
  if (services.DailyPuzzleOpenNow) {
    if (m) m->SetTitle(GetTitleStr(shown));
    callback = [this, shown]() {
      if (MainUI* u = UI()) u->ShowUIs(shown, 0, false);
    };
  } else {
    if (m) {
      m->HideCommonButtons();
      // The bar needs showing only on the step from a mode without one to a mode with one; between
      // two modes that both have it, only the text changes.
      if (!ModeOf(current.mode).showsTitleBar && ModeOf(shown.mode).showsTitleBar) m->ShowTitleBar(true);
      m->TitleToGame();
      if (ModeOf(shown.mode).showsTitleBar) m->SetTitle(GetTitleStr(shown));
    }
    callback = [this, shown]() {
      if (!game->Play()) engine::Log::Error("play error");
      if (ModeOf(shown.mode).restartButton)
        if (MainUI* u = UI()) u->ShowRestartButton(true);
    };
  }
  if (m) m->ShowModeUI(shown);
  game->ChangeStage(shown, std::move(callback));
}

// Follows NextStage's pattern, but loads through LoadRestart, and in the branch that plays at once
// the mode's UI waits for the callback, just before Play.
void GameManager::RestartGame() {
  if (!game || !Current()) return;
  StageInfo current = *Current();
  StageManager* sm = StageManager::Instance();
  std::optional<StageInfo> info = sm ? sm->RestartStage(&current) : std::nullopt;
  FlowServices& services = FlowServices::Instance();
  MainUI* m = UI();
  if (!info) {
    services.PlayMenuBGM(current.mode);
    if (m) m->ShowSelectPuzzleUI(true);
    return;
  }
  services.PlayMenuBGM(info->mode);
  if (m) m->SetModeUI(*info);
  StageInfo shown = *info;
  GamePlayer::Callback callback;
  if (services.DailyPuzzleOpenNow) {
    if (m) {
      m->SetTitle(GetTitleStr(shown));
      m->ShowModeUI(shown);
    }
    callback = [this, shown]() {
      if (MainUI* u = UI()) u->ShowUIs(shown, 0, false);
    };
  } else {
    if (m) {
      m->HideCommonButtons();
      m->TitleToGame();
    }
    callback = [this, shown]() {
      if (MainUI* u = UI()) u->ShowModeUI(shown);
      if (!game->Play()) engine::Log::Error("play error");
      if (ModeOf(shown.mode).restartButton)
        if (MainUI* u = UI()) u->ShowRestartButton(true);
    };
  }
  game->LoadRestart(shown, std::move(callback));
}

void GameManager::SelectStage(const std::optional<StageInfo>& stageInfo) {
  if (!stageInfo || !game) return;
  const StageInfo* current = Current();
  MainUI* m = UI();
  // Choosing the stage already on the board, in the same mode and unfinished, only brings its
  // screens back, so the moves made so far are kept. A finished stage, or the same name in another
  // mode, is loaded anew.
  if (current && current->stage.name == stageInfo->stage.name && current->mode == stageInfo->mode &&
      !game->IsFinish()) {
    if (m) m->ShowUIs(*stageInfo, 0, false);
  } else {
    if (m) m->SetModeUI(*stageInfo);
    StageInfo shown = *stageInfo;
    game->ChangeStage(shown, [this, shown]() {
      if (MainUI* u = UI()) u->ShowUIs(shown, 0, false);
    });
  }
  if (ModeOf(stageInfo->mode).showsTitleBar && m) {
    m->SetTitle(GetTitleStr(*stageInfo));
    m->ShowTitleListButton();
  }
}

// Updates the screens only; the callers load the board themselves. The button sound comes before
// the check, so a press that finds no stage is still heard.
void GameManager::SetStage(const std::optional<StageInfo>& info) {
  FlowServices::Instance().PlayOkButton();
  if (!info) return;
  if (MainUI* m = UI()) {
    m->SetModeUI(*info);
    m->ShowModeUI(*info);
    m->SetTitle(GetTitleStr(*info));
    m->SetCenterInfo(*info);
  }
}

// Returns the stage moved to, or nullopt when there is none to the left, in which case the board
// stays as it is.
std::optional<StageInfo> GameManager::MoveLeft() {
  StageManager* sm = StageManager::Instance();
  std::optional<StageInfo> info = sm ? sm->LeftStage(Current()) : std::nullopt;
  SetStage(info);
  if (info && game) game->LoadPrev(*info, nullptr);
  return info;
}

std::optional<StageInfo> GameManager::MoveRight() {
  StageManager* sm = StageManager::Instance();
  std::optional<StageInfo> info = sm ? sm->RightStage(Current()) : std::nullopt;
  SetStage(info);
  if (info && game) game->LoadNext(*info, nullptr);
  return info;
}

void GameManager::ReloadStage() {
  StageManager* sm = StageManager::Instance();
  std::optional<StageInfo> info = sm ? sm->FindCurrentStage() : std::nullopt;
  SetStage(info);
  if (info && game) game->LoadRestart(*info, nullptr);
}

// `next` only picks between LoadNext and LoadPrev for bringing the board in; the stage itself is
// already chosen by the caller.
void GameManager::ShowStageTop(const std::optional<StageInfo>& info, bool next, StageTitle title) {
  MainUI* m = UI();
  if (!info) {
    if (m) m->ShowSelectPuzzleUI(true);
    return;
  }
  if (game) {
    if (next) {
      game->LoadNext(*info, nullptr);
    } else {
      game->LoadPrev(*info, nullptr);
    }
  }
  if (!m) return;
  m->ShowUIs(*info, 0, title != StageTitle::Hidden);
  if (title == StageTitle::Hidden) m->HideTitleText();
  // Only UnlessTutorial can skip the title, and only in a mode without a title bar; Always and
  // Hidden set it in any mode.
  if (title != StageTitle::UnlessTutorial || ModeOf(info->mode).showsTitleBar) m->SetTitle(GetTitleStr(*info));
}

void GameManager::LoadCurrent() {
  StageManager* sm = StageManager::Instance();
  ShowStageTop(sm ? sm->FindCurrentStage() : std::nullopt, false, StageTitle::UnlessTutorial);
}

void GameManager::LoadChallenge() {
  StageManager* sm = StageManager::Instance();
  ShowStageTop(sm ? sm->FindLastChallengeStage() : std::nullopt, false, StageTitle::Hidden);
}

void GameManager::LoadBasic(bool direction) {
  StageManager* sm = StageManager::Instance();
  ShowStageTop(sm ? sm->FindLastBasicStage() : std::nullopt, direction, StageTitle::Always);
}

const char* GameManager::TimeSyncErrorKey() {
  return FlowServices::Instance().DeviceClockOff() ? ErrorDeviceClockStrKey : ErrorTimeSyncStrKey;
}

// True means the daily stage was made and its visit recorded. An unsynchronized clock gives false
// with a popup, a stage that can't be made gives false without one.
bool GameManager::LoadDaily() {
  FlowServices& services = FlowServices::Instance();
  MainUI* m = UI();
  // Opening the Daily tries again whatever is failing; the popup says why it cannot open now.
  services.RetryOnlineNow();
  if (!services.IsTimeSync()) {
    if (m) m->ShowCommonPopup(TimeSyncErrorKey());
    return false;
  }
  FlowServices::LocalTime now = services.TrustedNow();
  // The date key comes from the trusted clock, not the device's: 31 January 2024 becomes
  // "20240131". The same key is used for the stage, the play count and the saved board.
  auto day = std::chrono::floor<std::chrono::days>(now);
  std::chrono::year_month_day ymd{std::chrono::sys_days{day.time_since_epoch()}};
  char dateStr[16];
  std::snprintf(dateStr, sizeof dateStr, "%04d%02u%02u", int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()));
  std::optional<StageInfo> info = StageInfo::CreateDailyStageInfo(dateStr, now);
  if (!info) return false;
  if (m) m->SetCenterInfo(*info);
  if (game) {
    if (services.DailyPuzzlePossible(dateStr)) {
      game->ChangeStage(*info, nullptr);
    } else {
      // Today's puzzle can't be started afresh, so the board left from the earlier play is rebuilt
      // from the starting layout. Both boards take the best move count from the stage info. If
      // nothing can be restored, the full stage is loaded instead.
      StageManager* sm = StageManager::Instance();
      std::optional<StageData> board;
      if (sm) {
        StageData start;
        start.Load(info->stage.stage);
        start.BestMove = info->stage.move;
        board = sm->LoadDailyPuzzleRemainStage(dateStr, start);
        if (board) board->BestMove = info->stage.move;
      }
      if (board) {
        game->LoadDailyRemain(*info, *board, nullptr);
      } else {
        game->LoadNext(*info, nullptr);
      }
    }
  }
  services.SetDailyPuzzleVisit(true);
  char name[64];
  std::snprintf(name, sizeof name, "daily:stage_%03d:load", info->StageIdx + 1);
  AnalyticsManager::Instance().DesignEvent(name);
  return true;
}

// A play is either the day's first or paid for with a daily reset; with neither, a popup explains
// and nothing changes. `playDelegate` runs only once play has really begun.
void GameManager::PlayDaily(std::function<void()> playDelegate) {
  if (!game || !Current() || !ModeOf(Current()->mode).dated) return;
  StageInfo info = *Current();
  StageManager* sm = StageManager::Instance();
  FlowServices& services = FlowServices::Instance();
  int count = sm ? sm->DailyPuzzlePlayCount(info.dateStr) : 0;
  if (count <= 0 && services.TodayPlayedYet()) {
    // Play comes before the bookkeeping, so a refused start leaves the count at 0 and doesn't move
    // the reminder.
    if (!game->Play()) return;
    LocalPushManager::PlayDailyFirst();
    if (sm) sm->SetDailyPuzzlePlayCount(info.dateStr, 1);
  } else {
    UserData& ud = UserData::Instance();
    if (!ud.IsDailyReset(info.dateStr)) {
      if (MainUI* m = UI()) m->ShowCommonPopup(ErrorDailyPlayedStrKey);
      return;
    }
    if (!game->Play()) return;
    // The count goes up by one, for example from 1 to 2, and the reset is spent only after Play
    // succeeded, so a failed start costs the player nothing.
    if (sm) sm->SetDailyPuzzlePlayCount(info.dateStr, count + 1);
    ud.UseDailyReset(info.dateStr);
  }
  // Posts the not-cleared score at the start of each play, so the attempt is reported even if no
  // clear follows.
  services.SendRank(DayOfWeek(info.dailyPuzzleDateTime), FlowServices::DailyPuzzleNotClearScore);
  if (playDelegate) playDelegate();
}

void GameManager::ResetDaily() {
  if (game && Current() && ModeOf(Current()->mode).dated) {
    StageInfo info = *Current();
    game->LoadRestart(info, nullptr);
  }
}

// Takes the screens down before the board is cleared, then goes through LoadFirst again, as at
// start-up. Without a GamePlayer only the screens are hidden.
void GameManager::ResetTutorial() {
  if (MainUI* m = UI()) {
    m->HideOption();
    m->ClearMainUIs();
    m->HideCommonButtons();
    m->HideSeparator();
    m->HideTitleBar();
  }
  if (game) {
    game->ClearAll();
    LoadFirst();
  }
}

void GameManager::ZoomOut(float time) {
  if (game) game->ZoomOut(time);
}

void GameManager::BanishDown() {
  if (game) game->DoBanishDown();
}

// The lock lets another thread queue work; the action itself runs later, inside Update.
void GameManager::AddSuccessAction(std::function<void()> action) {
  std::lock_guard<std::mutex> lock(actionsMutex);
  AdSuccessActions.push_back(std::move(action));
}

size_t GameManager::PendingActions() const {
  std::lock_guard<std::mutex> lock(actionsMutex);
  return AdSuccessActions.size();
}

void GameManager::Update() {
  // Oldest first, each removed before it runs, until the list is empty (also what they queue).
  while (true) {
    std::function<void()> action;
    {
      // The lock covers only taking the action out. It is released before the action runs, since
      // an action that calls AddSuccessAction would otherwise deadlock on this non-recursive
      // mutex. An action that always queues another would keep this loop from ending.
      std::lock_guard<std::mutex> lock(actionsMutex);
      if (AdSuccessActions.empty()) break;
      action = std::move(AdSuccessActions.front());
      AdSuccessActions.erase(AdSuccessActions.begin());
    }
    // An empty std::function throws when called, so an empty entry is dropped.
    if (action) action();
  }
  // The arrow keys step through the set while a stage is shown before play.
  MainUI* screens = UI();
  // The screens get first claim on the arrow keys; once play has begun the keys no longer change
  // the stage here.
  if (!(screens && screens->HandlesArrowKeys()) && game && game->IsBeforePlay()) {
    auto& in = GetEngine().GetInput();
    if (in.GetKeyDown(engine::Key::Left)) MoveLeft();
    if (in.GetKeyDown(engine::Key::Right)) MoveRight();
  }
}

void LoadingScene::Start() { StartTask(Run()); }

// Checks the crash reporter's flag once a frame instead of blocking, so frames keep running while
// its background check finishes. The flag is also set when the reporter is unavailable, so that
// doesn't hold up the game.
engine::Task LoadingScene::Run() {
  while (!CrashReporterInitializer::IsInitialized) co_await engine::NextFrame();
  AnalyticsManager::Instance().ScreenEvent("loading", false);
  co_await engine::NextFrame();
  GetEngine().LoadScene("Game");
}

}  // namespace jamgrid
