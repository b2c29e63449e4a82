#pragma once
// The rules of the Daily puzzle and the day's leaderboard figures the daily screens show: when the
// puzzle is open at all, whether today's may be played now, how a time becomes a score and a score
// a text, the player's place in percent, the daily achievements, and the leaderboard client that
// fetches the figures (one board per weekday). All state lives for the run and is never saved.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "online/OnlineScreens.h"
#include "engine/platform/PreferenceStore.h"
#include "online/NetworkManager.h"

namespace jamgrid {

// A no-argument event the screens subscribe to.
class DailyEvent {
 public:
  using Handler = std::function<void()>;
  int Add(Handler handler);
  void Remove(int id);
  void Raise();
  void Clear() { handlers.clear(); }

 private:
  std::vector<std::pair<int, Handler>> handlers;
  int nextId = 1;
};

class DailyPuzzleManager {
 public:
  static constexpr int DailyPuzzleScoreMax = 8640000;
  static constexpr int DailyPuzzleClearCutScore = 8640000;
  static constexpr int DailyPuzzleNotClearScore = 8640010;
  static constexpr int DailyPuzzleOpenClearCut = 45;
  static constexpr int rankNumMax = 200;
  static constexpr const char* DailyPuzzleVisitKey = "DAILY_PUZZLE_VISIT";

  // The leaderboard service: its base address without a trailing slash ("leaderboardApiUrl") and
  // the game's key there ("leaderboardAppKey"; never logged or shown).
  static std::string leaderboardAPIURL;
  static std::string leaderboardAppKey;
  static constexpr const char* DummyClearCutUserId = "dummy_clear_cut";
  static constexpr int MondayRankFactorID = 1;
  static constexpr int TuesdayRankFactorID = 9;
  static constexpr int WednesdayRankFactorID = 3;
  static constexpr int ThursdayRankFactorID = 4;
  static constexpr int FridayRankFactorID = 5;
  static constexpr int SaturdayRankFactorID = 6;
  static constexpr int SundayRankFactorID = 7;

  // The day's figures (see Reset for their starting values).
  static bool TodayPlayedYet;  // the board answered and holds no entry of this player
  static int Rank;
  static int TotalCount;
  static int Score;
  static int LastScore;
  static int WorldAverage;
  static int FirstScore;
  static int ClearCount;  // -1 until the board has told it
  static bool DailyPuzzleOpenNow;

  static DailyEvent RankChanged, ScoreChanged, TotalCountChanged, ClearCountChanged, WorldAverageChanged,
      FirstScoreChanged;

  // Where the visit flag lives; the run's preference store.
  static void SetPreferences(engine::PreferenceStore* prefs);
  // The common popups, passed in by the screens (nullptr: none, so a retry cannot be offered and
  // the chain gives up at once).
  static void SetPopups(DailyPopups* popups);
  static DailyPopups& Popups();

  // ---- rules ----
  static bool IsDailyPuzzleOpen();
  static bool DailyPuzzlePossible();
  static bool DailyPuzzleVisit();
  static void SetDailyPuzzleVisit(bool visited);
  static int TimeToScore(float time);
  static std::string ScoreToTimeStr(int score, float size);
  static std::string ScoreToTimeStrSimple(int score);
  static float Percent();
  static std::string PercentText();
  static int GetDifficulty(int move);
  static void Init();
  static void Reset();
  static void ClearDailyPuzzle(const std::string& dateStr);
  static void CheckRecordAchievement();
  static void ResetForTest();

  // ---- whether the day's figures could be loaded ----
  // Set when a day-start answer failed or could not be read (the figures then mean nothing and
  // the daily top says so); cleared when a new day-start query starts.
  static bool BoardLoadFailed;
  static DailyEvent BoardLoadFailedChanged;
  // Asks the day's figures again when they failed to load and the clock is trusted (the player
  // opened the Daily again).
  static void RetryBoardIfFailed();

  // ---- leaderboard ----
  static int FactorIdFromDayOfWeek(int dayOfWeek);  // Sunday = 0; throws "Unknown Day of Week"
  static void CheckMyRank();
  static void CheckFirstScore();
  static void CheckClearCount();
  static void CheckWorldAverage();
  static void SendDummy(int factorId);
  static void SendRank(int dayOfWeek, int score);
  static void SendRankAndUpdateRank(int dayOfWeek, int score, std::function<void()> successDel,
                                    std::function<void()> failDel);
  static void UpdateUserRank(int dayOfWeek, std::function<void()> successDel, std::function<void()> failDel);
  static void UpdateTotalCount(int dayOfWeek, std::function<void()> successDel, std::function<void()> failDel);

  // Answers of the queries, applied to the figures (public so each can be checked alone).
  static void CheckMyRankSuccessDelegate(const std::string& response);
  static void TotalCountSuccessDelegate(const std::string& response);
  static void CheckClearRateSuccessDelegate(const std::string& response);
  static void CheckWorldAverageSuccessDelegate(const std::string& response);
  static void CheckFirstScoreSuccessDelegate(const std::string& response);

  // The first rank of the world-average sample for a clear count.
  static int WorldAverageStart(int clearCount);
  // The request addresses (they hold the app key: never log them).
  static std::string UserRankUrl(int factor, const std::string& userId);
  static std::string UserCountUrl(int factor);
  static std::string RangeUrl(int factor, int start, int size);
  static std::string ScoreUrl(int factor, const std::string& userId);
  static std::string ScoreBody(int score);

 private:
  static int TodayFactor();
  static void SetBoardLoadFailed(bool failed);
  // Logs why an answer of `what` is of no use and marks the day's figures as not loaded.
  static void BoardAnswerFailed(const std::string& what, const std::string& why);
  static void PostScore(int factor, const std::string& userId, int score, NetworkManager::RequestSuccessDelegate ok,
                        NetworkManager::RequestFailDelegate fail);
  static void OfferRetry(const std::string& textKey, std::function<void()> retry, std::function<void()> giveUp);
};

// RFC 3986 percent-encoding of everything but the unreserved characters.
std::string PercentEncode(const std::string& text);

}  // namespace jamgrid
