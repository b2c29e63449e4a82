#pragma once
// What the play and the game flow ask of the services that live beside them: the trusted clock,
// the daily puzzle rules and leaderboard, the review prompt, music and the analytics events of a
// play. Each has a silent default, so the play runs without any of them; the game installs the
// real ones at start-up and tests install recorders.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "catalog/GameMode.h"

namespace jamgrid {

struct StageInfo;

// Analytics events of a play (their parameters as the play knows them).
class PlayAnalytics {
 public:
  virtual ~PlayAnalytics() = default;
  static PlayAnalytics& Instance();
  static void SetInstance(PlayAnalytics* analytics);  // nullptr: the silent default

  struct StageReport {
    std::string setName;
    std::string analyticsKey;
    int stageNumber = 0;  // index + 1
    int moveCount = 0;
    float elapsedTime = 0;
    bool isFirstPlay = false;
  };
  virtual void StageStartEvent(GameMode /*mode*/, const StageInfo& /*info*/) {}
  virtual void StageRestartEvent(GameMode /*mode*/, const StageInfo& /*info*/) {}
  virtual void StageResetEvent(GameMode /*mode*/, const StageReport& /*r*/) {}
  virtual void StageUndoOkay(bool /*isBasic*/, const StageReport& /*r*/) {}
  virtual void StageHintOkay(bool /*isBasic*/, const StageReport& /*r*/) {}
  virtual void StageCompleteTutorialEvent(const StageReport& /*r*/, int /*rotateCount*/, int /*seconds*/) {}
  virtual void StageCompleteBasicEvent(const StageReport& /*r*/, int /*seconds*/, const std::string& /*tier*/) {}
  virtual void StageCompleteChallengeEvent(const StageReport& /*r*/, int /*fromStar*/, int /*stars*/, int /*seconds*/,
                                           const std::string& /*tier*/) {}
  virtual void StageCompleteDailyEvent(const StageReport& /*r*/, int /*bestMove*/, const std::string& /*date*/,
                                       int /*score*/, int /*seconds*/) {}
  virtual void CoinEarnEvent(const StageInfo& /*info*/, int /*amount*/) {}
  virtual void DesignEvent(const std::string& /*name*/) {}
  // A screen view; `detail` may be empty.
  virtual void ScreenEvent(const std::string& /*name*/, const std::string& /*detail*/) {}
};

// The trusted clock and the daily puzzle (rules, leaderboard), the review prompt and the music.
class FlowServices {
 public:
  virtual ~FlowServices() = default;
  static FlowServices& Instance();
  static void SetInstance(FlowServices* services);  // nullptr: the default

  using LocalTime = std::chrono::local_time<std::chrono::milliseconds>;

  // Start-up steps.
  virtual void QualityInit() {}
  virtual void TimeInit() {}
  virtual void DailyInit() {}

  // Trusted clock: unsynchronized by default, so the daily puzzle stays shut.
  virtual bool IsTimeSync() const { return false; }
  virtual LocalTime TrustedNow() const { return {}; }

  // Daily puzzle rules.
  virtual bool IsDailyPuzzleOpen() const { return false; }
  virtual bool DailyPuzzlePossible(const std::string& /*dateStr*/) const { return true; }
  virtual bool TodayPlayedYet() const { return true; }
  virtual void SetDailyPuzzleVisit(bool /*visited*/) {}
  bool DailyPuzzleOpenNow = false;
  // Hundredths of a second, truncated; 8640000 at most.
  static int TimeToScore(double seconds);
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

  virtual void ReviewIncreasePlayCount() {}
  virtual void ReviewCheck() {}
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
