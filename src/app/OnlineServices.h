#pragma once
// The online half of a run: the trusted clock and the daily puzzle behind the play's FlowServices,
// the retry popups through the main screen's message box, the main menu's daily-reset gate, and
// the player record's trusted clock and user id, and the game services when asked for. One per run; it undoes all of it when it goes.
#include <memory>

#include "engine/core/Time.h"
#include "engine/platform/PreferenceStore.h"
#include "online/GameServicePlatform.h"
#include "online/OnlineScreens.h"
#include "player/UserData.h"
#include "session/FlowServices.h"

namespace engine {
class Engine;
}

namespace jamgrid {

// FlowServices on the trusted clock and the daily rules and leaderboard.
class DailyFlowServices : public FlowServices {
 public:
  void TimeInit() override;
  void DailyInit() override;
  bool IsTimeSync() const override;
  LocalTime TrustedNow() const override;
  bool DeviceClockOff() const override;
  void RetryOnlineNow() override;
  bool IsDailyPuzzleOpen() const override;
  bool DailyPuzzlePossible(const std::string& dateStr) const override;
  bool TodayPlayedYet() const override;
  void SetDailyPuzzleVisit(bool visited) override;
  void ClearDailyPuzzle(const std::string& dateStr) override;
  void CheckRecordAchievement() override;
  void SendRank(int dayOfWeek, int score) override;
  void SendRankAndUpdateRank(int dayOfWeek, int score, std::function<void()> success,
                             std::function<void()> fail) override;
  // The player's own game: where the one-time move of today's daily entry is remembered.
  engine::PreferenceStore* entryMovePrefs = nullptr;
};

class OnlineServices {
 public:
  // `gameServices`: sign in to the companion server's game services and keep the cloud copy
  // (the player's own game; runs that keep nothing stay signed out).
  // `retryClock`: the clock of the retries' back-off (monotonic seconds); nullptr: the steady
  // clock. Tests bring their own.
  OnlineServices(engine::Engine& engine, engine::PreferenceStore& prefs, bool gameServices = false,
                 engine::DeviceClock* retryClock = nullptr);
  ~OnlineServices();
  OnlineServices(const OnlineServices&) = delete;
  OnlineServices& operator=(const OnlineServices&) = delete;

  // The record's trusted clock and leaderboard user (the person's identifier on this device).
  static void FillEnvironment(UserDataEnvironment& env);

 private:
  // What the online clients ask of the screens, answered by the screens of the moment.
  class ScreensForOnline : public DailyPopups, public DailyResetGate {
   public:
    bool CanAsk() const override;
    void ShowTwoButtonPopup(const std::string& text, std::function<void()> confirm,
                            std::function<void()> cancel) override;
    void ShowMessagePopup(const std::string& text) override;
    bool IsPossibleResetDaily() const override;
  };

  ScreensForOnline screens;
  DailyFlowServices services;
  std::unique_ptr<GameServicePlatform> gameServices;
};

}  // namespace jamgrid
