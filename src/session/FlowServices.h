#pragma once
// What the play and the game flow ask of the services that live beside them: the trusted clock,
// the daily puzzle rules and leaderboard, the review prompt and music. Each has a default that
// runs without the outside world; the game installs the online ones at start-up. Analytics goes
// through AnalyticsManager.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "catalog/GameMode.h"
#include "services/AnalyticsManager.h"

namespace jamgrid {

struct StageInfo;

// The trusted clock and the daily puzzle (rules, leaderboard), the review prompt and the music.
class FlowServices {
 public:
  virtual ~FlowServices() = default;
  static FlowServices& Instance();
  static void SetInstance(FlowServices* services);  // nullptr: the default

  using LocalTime = std::chrono::local_time<std::chrono::milliseconds>;

  // Start-up steps.
  virtual void QualityInit();  // QualityManager::Init
  virtual void TimeInit() {}
  virtual void DailyInit() {}

  // Trusted clock: unsynchronized by default, so the daily puzzle stays shut.
  virtual bool IsTimeSync() const { return false; }
  virtual LocalTime TrustedNow() const { return {}; }
  // The last synchronization failed because the device clock is a day or more off the server's
  // (the player should set it automatically), not for want of an answer.
  virtual bool DeviceClockOff() const { return false; }
  // The player opened something online (the Daily, the boards, the achievements): whatever is
  // failing (the clock, the sign-in, the day's figures) is tried again now.
  virtual void RetryOnlineNow() {}

  // Daily puzzle rules.
  virtual bool IsDailyPuzzleOpen() const { return false; }
  virtual bool DailyPuzzlePossible(const std::string& /*dateStr*/) const { return true; }
  virtual bool TodayPlayedYet() const { return true; }
  virtual void SetDailyPuzzleVisit(bool /*visited*/) {}
  bool DailyPuzzleOpenNow = false;
  // The daily score of a clear time: DailyPuzzleManager::TimeToScore, the one formula the post,
  // the result card and its new-record check share.
  static int TimeToScore(float seconds);
  static constexpr int DailyPuzzleNotClearScore = 8640010;
  // Writes the local daily clear (the player's record) by default.
  virtual void ClearDailyPuzzle(const std::string& dateStr);
  virtual void CheckRecordAchievement() {}
  // Posts a score to the weekday's leaderboard; without a leaderboard the failure path runs.
  virtual void SendRank(int /*dayOfWeek*/, int /*score*/) {}
  // Without a leaderboard the failure path runs, on a later frame: never inside the caller's
  // finish, which still has its own steps to take.
  virtual void SendRankAndUpdateRank(int dayOfWeek, int score, std::function<void()> success,
                                     std::function<void()> fail);

  // The review prompt (ReviewPopupManager, silent until configured).
  virtual void ReviewIncreasePlayCount();
  virtual void ReviewCheck();
  virtual void ShowRewardClearStage();  // one more cleared stage for the skin offer

  // Music and sounds: through the scene's audio manager when there is one, else nothing.
  virtual void PlayMenuBGM(GameMode mode);
  virtual void PlayGameBGM(GameMode mode);
  virtual void StopBGM();
  virtual void PlayGameClear();
  virtual void PlayOkButton();
  virtual void SetBlockSounds(const std::vector<std::string>& names);
};

// Weekday of a local time, Sunday = 0.
int DayOfWeek(FlowServices::LocalTime t);

}  // namespace jamgrid
