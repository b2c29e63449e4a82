/*
 * Connects the play and the screens to the online clients, which are reached through shared
 * instances and static functions. DailyFlowServices passes the play's questions on to the clock,
 * the daily puzzle and the sign-in; ScreensForOnline carries requests the other way, to the main
 * screen that exists at that moment. The OnlineServices constructor hands out pointers to these
 * two members and to the caller's engine and preferences, and the destructor takes them back, so
 * the engine and preferences must outlive the object.
 */
#include "app/OnlineServices.h"

#include "engine/platform/Platform.h"
#include "online/DailyEntryMove.h"
#include "online/DailyPuzzleManager.h"
#include "online/OnlineEngine.h"
#include "online/TimeManager.h"
#include "services/PlatformDependent.h"
#include "ui/MainUI.h"
#include "ui/TitleUI.h"
#include "ui/TitleTextUI.h"
#include "ui/SeparatorUI.h"
#include "ui/BasicUI.h"
#include "ui/CommonButtonsUI.h"
#include "ui/CommonPopupUI.h"
#include "ui/IndicatorUI.h"
#include "ui/LeftRightUI.h"

namespace jamgrid {

void DailyFlowServices::TimeInit() { TimeManager::Instance().Init(); }
// The entry move needs entryMovePrefs, which the OnlineServices constructor sets only for runs
// with game services; in other runs it stays null and the move is skipped.
void DailyFlowServices::DailyInit() {
  DailyPuzzleManager::Init();
  // Today's entry under the device id of earlier releases follows the player to their own id.
  if (entryMovePrefs) DailyEntryMove::Start(engine::DeviceUniqueIdentifier(), UserData::Instance().UserId(), *entryMovePrefs);
}
bool DailyFlowServices::IsTimeSync() const { return TimeManager::Instance().IsSync; }
LocalTime DailyFlowServices::TrustedNow() const { return TimeManager::Instance().SynchronizedTime(); }
bool DailyFlowServices::DeviceClockOff() const {
  return TimeManager::Instance().LastTrouble() == TimeManager::SyncTrouble::DeviceClockOff;
}
// The clock is retried in any case, but the login only when signed out, so a session that is
// signed in is not started over.
void DailyFlowServices::RetryOnlineNow() {
  TimeManager::Instance().RetryNow();
  if (PlatformDependent::SignedOut()) PlatformDependent::Login();
  DailyPuzzleManager::RetryBoardIfFailed();
}
bool DailyFlowServices::IsDailyPuzzleOpen() const { return DailyPuzzleManager::IsDailyPuzzleOpen(); }
bool DailyFlowServices::DailyPuzzlePossible(const std::string&) const { return DailyPuzzleManager::DailyPuzzlePossible(); }
bool DailyFlowServices::TodayPlayedYet() const { return DailyPuzzleManager::TodayPlayedYet; }
void DailyFlowServices::SetDailyPuzzleVisit(bool visited) { DailyPuzzleManager::SetDailyPuzzleVisit(visited); }
void DailyFlowServices::ClearDailyPuzzle(const std::string& dateStr) { DailyPuzzleManager::ClearDailyPuzzle(dateStr); }
void DailyFlowServices::CheckRecordAchievement() { DailyPuzzleManager::CheckRecordAchievement(); }
void DailyFlowServices::SendRank(int dayOfWeek, int score) { DailyPuzzleManager::SendRank(dayOfWeek, score); }
void DailyFlowServices::SendRankAndUpdateRank(int dayOfWeek, int score, std::function<void()> success,
                                              std::function<void()> fail) {
  DailyPuzzleManager::SendRankAndUpdateRank(dayOfWeek, score, std::move(success), std::move(fail));
}

// The daily rules' popups and the clock's daily reset go to the screens of the moment.
bool OnlineServices::ScreensForOnline::CanAsk() const { return true; }

void OnlineServices::ScreensForOnline::ShowTwoButtonPopup(const std::string& text, std::function<void()> confirm,
                                                          std::function<void()> cancel) {
  ui::MainUI* m = ui::MainUI::Instance;
  if (!m || !m->Popup) {
    // With no message box to ask in, the question counts as cancelled, and `cancel` runs before
    // this call returns. A caller that waits for one of its two callbacks is thus not left
    // hanging.
    if (cancel) cancel();
    return;
  }
  m->Popup->ShowPopup(text, std::move(confirm), std::move(cancel));
}

void OnlineServices::ScreensForOnline::ShowMessagePopup(const std::string& text) {
  // A plain message has no callback waiting on it, so without a message box it is simply dropped.
  if (ui::MainUI* m = ui::MainUI::Instance; m && m->Popup) m->Popup->ShowPopup(text);
}

bool OnlineServices::ScreensForOnline::IsPossibleResetDaily() const {
  // Without a main screen the answer is no, so the daily reset is not allowed then.
  return ui::MainUI::Instance && ui::MainUI::Instance->IsPossibleResetDaily();
}

OnlineServices::OnlineServices(engine::Engine& engine, engine::PreferenceStore& prefs, bool withGameServices,
                               engine::DeviceClock* retryClock) {
  SetOnlineEngine(&engine);
  if (retryClock) TimeManager::Instance().SetRetryClock(retryClock);
  if (withGameServices) {
    // The preferences go in before the platform is made, and the destructor takes them out only
    // after it is gone.
    GameServiceManager::SetPreferences(&prefs);
    gameServices = std::make_unique<GameServicePlatform>(retryClock);
    services.entryMovePrefs = &prefs;
  }
  DailyPuzzleManager::SetPreferences(&prefs);
  DailyPuzzleManager::SetPopups(&screens);
  TimeManager::SetDailyReset(&screens);
  FlowServices::SetInstance(&services);
}

OnlineServices::~OnlineServices() {
  // Destroyed by hand and first, while the engine and preferences are still set; left to the
  // member's own destruction it would go only after this body had cleared them.
  gameServices.reset();
  GameServiceManager::SetPreferences(nullptr);
  GameServiceManager::Reset();
  FlowServices::SetInstance(nullptr);
  TimeManager::SetDailyReset(nullptr);
  DailyPuzzleManager::SetPopups(nullptr);
  DailyPuzzleManager::SetPreferences(nullptr);
  SetOnlineEngine(nullptr);
}

void OnlineServices::FillEnvironment(UserDataEnvironment& env) {
  // Both functions capture nothing and look the clock up at each call, so they do not depend on an
  // OnlineServices object. With no TimeManager they answer "not synchronized" and give the
  // device's time. The user id, in contrast, is read once, when the environment is filled.
  env.trustedSynchronized = [] { return TimeManager::Existing() && TimeManager::Existing()->IsSync; };
  env.trustedNow = [] { return TimeManager::Existing() ? TimeManager::Existing()->SynchronizedTime() : DeviceLocalNow(); };
  env.userId = engine::PlayerUniqueIdentifier();
}

}  // namespace jamgrid
