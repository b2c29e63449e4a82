/*
 * Holds the day's figures as static state and applies the local rules to them: whether the puzzle
 * can be played, how times and percentages are worded, and which achievements a result earns.
 * Reset puts the figures back to their starting values and starts the board query, at once or
 * after the clock has synchronized. The answers then fill the figures in and raise the events that
 * listeners subscribed to. SetPreferences must come before the visit flag can be kept, while
 * popups fall back to a default object.
 */
#include "online/DailyPuzzleManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <stdexcept>

#include "catalog/StageManager.h"
#include "engine/platform/Log.h"
#include "online/TimeManager.h"
#include "player/UserData.h"
#include "services/GameAchievementManager.h"
#include "services/PlatformDependent.h"

namespace jamgrid {

// Ids start at 1 and are not reused, so a stale id passed to Remove can't take out a later
// handler.
int DailyEvent::Add(Handler handler) {
  handlers.emplace_back(nextId, std::move(handler));
  return nextId++;
}

void DailyEvent::Remove(int id) {
  std::erase_if(handlers, [id](const auto& h) { return h.first == id; });
}

void DailyEvent::Raise() {
  // A copy: a handler may subscribe or unsubscribe while the event runs.
  auto now = handlers;
  // Because the copy is walked, a handler removed during the event may still run once more, and
  // one added during it waits for the next Raise.
  for (auto& [id, h] : now)
    if (h) h();
}

std::string DailyPuzzleManager::leaderboardAPIURL = "http://127.0.0.1:8787";
std::string DailyPuzzleManager::leaderboardAppKey = "JAMGRIDLOCAL0001";
bool DailyPuzzleManager::TodayPlayedYet = false;
int DailyPuzzleManager::Rank = 0;
int DailyPuzzleManager::TotalCount = 0;
int DailyPuzzleManager::Score = 0;
int DailyPuzzleManager::LastScore = 0;
int DailyPuzzleManager::WorldAverage = 0;
int DailyPuzzleManager::FirstScore = 0;
int DailyPuzzleManager::ClearCount = -1;
bool DailyPuzzleManager::DailyPuzzleOpenNow = false;
DailyEvent DailyPuzzleManager::RankChanged, DailyPuzzleManager::ScoreChanged, DailyPuzzleManager::TotalCountChanged,
    DailyPuzzleManager::ClearCountChanged, DailyPuzzleManager::WorldAverageChanged,
    DailyPuzzleManager::FirstScoreChanged;

namespace {
DailyPopups noPopups;
DailyPopups* popups = &noPopups;
}  // namespace

// A null argument restores the default object, so Popups() always has something to refer to.
void DailyPuzzleManager::SetPopups(DailyPopups* p) { popups = p ? p : &noPopups; }
DailyPopups& DailyPuzzleManager::Popups() { return *popups; }

namespace {
engine::PreferenceStore* preferences = nullptr;
}

void DailyPuzzleManager::SetPreferences(engine::PreferenceStore* prefs) { preferences = prefs; }

// ---- rules ----

bool DailyPuzzleManager::IsDailyPuzzleOpen() { return UserData::Instance().TotalClear() >= DailyPuzzleOpenClearCut; }

// Needs a trusted clock, since the date decides the answer. If the board has no entry of the
// player and the catalog counts no play today, the puzzle is open; otherwise the account's own
// daily reset decides.
bool DailyPuzzleManager::DailyPuzzlePossible() {
  TimeManager& clock = TimeManager::Instance();
  if (!clock.IsSync) return false;
  const std::string dateStr = DateString(clock.SynchronizedTime());
  const StageManager* sm = StageManager::Instance();
  if (TodayPlayedYet && (!sm || sm->DailyPuzzlePlayCount(dateStr) == 0)) return true;
  return UserData::Instance().IsDailyReset(dateStr);
}

// Reads as not visited while no store is set.
bool DailyPuzzleManager::DailyPuzzleVisit() { return preferences && preferences->GetInt(DailyPuzzleVisitKey, 0) > 0; }

void DailyPuzzleManager::SetDailyPuzzleVisit(bool visited) {
  if (preferences) preferences->SetInt(DailyPuzzleVisitKey, visited ? 1 : 0);
}

// The score is in hundredths of a second: 83.456 seconds becomes 8345.
int DailyPuzzleManager::TimeToScore(float time) {
  const float hundredths = time * 100.0f;
  // Truncated toward zero; a time past any int (never a real play) is held at the bound.
  if (!(hundredths > -2147483520.0f)) return hundredths < 0 ? -2147483520 : 0;
  if (hundredths >= 2147483520.0f) return 2147483520;
  return static_cast<int>(hundredths);
}

namespace {

// Gives the shortest text that reads back as the same float, so 30 is written "30" without
// trailing zeros, whatever the locale.
std::string ShortestFloat(float value) {
  char text[32];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return ec == std::errc() ? std::string(text, end) : "0";
}

std::string TwoDigits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

}  // namespace

// For 8345 and size 30: 8345 / 6000 is 1 minute, the remaining 2345 / 100 is 23 seconds, and 45 is
// left, giving "01:23.<size=30>45</size>". Times of 100 minutes or more simply take more digits.
std::string DailyPuzzleManager::ScoreToTimeStr(int score, float size) {
  return TwoDigits(score / 6000) + ":" + TwoDigits(score % 6000 / 100) + ".<size=" + ShortestFloat(size) + ">" +
         TwoDigits(score % 100) + "</size>";
}

std::string DailyPuzzleManager::ScoreToTimeStrSimple(int score) {
  return TwoDigits(score / 6000) + ":" + TwoDigits(score % 6000 / 100) + "." + TwoDigits(score % 100);
}

// The share of entries ahead of the player: rank 11 of 200 is 10 / 200, so 5 percent. Rank 1 would
// be 0 and is raised to 0.1.
float DailyPuzzleManager::Percent() {
  if (TotalCount <= 0) return 100.0f;
  const float p = static_cast<float>(Rank - 1) / static_cast<float>(TotalCount) * 100.0f;
  return std::max(p, 0.1f);
}

namespace {

// One decimal with halves rounded away from zero, taken from the value's first seven significant
// digits (what a float holds): 6.25 is "6.3", and 0.45f, stored a hair under, still "0.5".
std::string OneDecimal(float value) {
  if (!std::isfinite(value)) return "0.0";
  char text[40];
  std::snprintf(text, sizeof text, "%.6e", static_cast<double>(std::fabs(value)));
  // d.dddddde±x: seven digits and the power of ten of the first one.
  int64_t digits = 0;
  for (const char* c = text; *c && *c != 'e'; ++c)
    if (*c >= '0' && *c <= '9') digits = digits * 10 + (*c - '0');
  const char* e = std::strchr(text, 'e');
  const int exponent = e ? std::atoi(e + 1) : 0;
  // The value is digits × 10^(exponent − 6); in tenths, digits × 10^(exponent − 5).
  int shift = exponent - 5;
  int64_t tenths = digits;
  if (shift >= 0) {
    // Stops before a multiplication could overflow, so a huge value is cut short instead of
    // wrapping round.
    for (; shift > 0 && tenths < INT64_MAX / 10; --shift) tenths *= 10;
  } else if (shift < -7) {
    // Here the value is below 0.01 and can't round up to a tenth. The early exit also keeps unit
    // from overflowing.
    tenths = 0;
  } else {
    int64_t unit = 1;
    for (; shift < 0; ++shift) unit *= 10;
    // For 6.25 the digits are 6250000 and the shift is -5, so unit is 100000 and (6250000 + 50000)
    // / 100000 gives 63, printed as "6.3".
    tenths = (digits + unit / 2) / unit;
  }
  // A small negative value that rounds to zero loses its sign, so "-0.0" is never printed.
  const bool negative = value < 0 && tenths > 0;
  return std::string(negative ? "-" : "") + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

}  // namespace

std::string DailyPuzzleManager::PercentText() {
  if (TotalCount <= 0) return "-";
  return OneDecimal(Percent()) + "%";
}

// The upper bounds are inclusive: 10 moves give 0, 11 give 1, and 51 or more give 4.
int DailyPuzzleManager::GetDifficulty(int move) {
  if (move <= 10) return 0;
  if (move <= 25) return 1;
  if (move <= 35) return 2;
  if (move <= 50) return 3;
  return 4;
}

void DailyPuzzleManager::Init() { Reset(); }

// Raises no figure event itself; listeners hear of the new day when the answers arrive.
void DailyPuzzleManager::Reset() {
  TodayPlayedYet = false;
  TotalCount = Score = LastScore = WorldAverage = FirstScore = Rank = 0;
  ClearCount = -1;
  TimeManager& clock = TimeManager::Instance();
  if (clock.IsSync) {
    CheckMyRank();
  } else {
    clock.AddSyncAfterDelegate([](LocalTime) { CheckMyRank(); });
  }
}

void DailyPuzzleManager::ClearDailyPuzzle(const std::string& dateStr) {
  UserData& ud = UserData::Instance();
  ud.ClearDailyPuzzle(dateStr);
  // Read after the clear is recorded, so today's clear is part of the count.
  const int n = ud.DailyPuzzleClearCount();
  auto send = [](const std::string& key, float progress) { GameAchievementManager::SendAchievement(key, progress); };
  if (n >= 10) {
    send(PlatformDependent::ACHIEVEMENT_DAILY_CLEAR_FIRST, 100);
    send(PlatformDependent::ACHIEVEMENT_DAILY_CLAER_5TH, 100);
    send(PlatformDependent::ACHIEVEMENT_DAILY_CLEAR_10TH, 100);
  } else if (n >= 5) {
    // The steps already reached are sent again, so one that was missed before is caught up. With 7
    // clears the tenth-clear achievement gets 70 percent.
    send(PlatformDependent::ACHIEVEMENT_DAILY_CLEAR_FIRST, 100);
    send(PlatformDependent::ACHIEVEMENT_DAILY_CLAER_5TH, 100);
    send(PlatformDependent::ACHIEVEMENT_DAILY_CLEAR_10TH, 0);
    send(PlatformDependent::ACHIEVEMENT_DAILY_CLEAR_10TH, static_cast<float>(n) / 10.0f * 100.0f);
  } else if (n >= 1) {
    send(PlatformDependent::ACHIEVEMENT_DAILY_CLEAR_FIRST, 100);
    send(PlatformDependent::ACHIEVEMENT_DAILY_CLAER_5TH, 0);
    send(PlatformDependent::ACHIEVEMENT_DAILY_CLAER_5TH, static_cast<float>(n) / 5.0f * 100.0f);
  }
}

void DailyPuzzleManager::CheckRecordAchievement() {
  if (Rank == 1) GameAchievementManager::SendAchievement(PlatformDependent::ACHIEVEMENT_DAILY_1ST, 100);
  const float p = Percent();
  // The limits lie a tenth above 5 and 10. Rank 6 of 100 is 5 percent and earns both achievements,
  // while rank 11 of 100 is 10 percent and earns the second one.
  if (p < 5.1f) {
    GameAchievementManager::SendAchievement(PlatformDependent::ACHIEVEMENT_DAILY_5PERCENT, 100);
    GameAchievementManager::SendAchievement(PlatformDependent::ACHIEVEMENT_DAILY_10PERCENT, 100);
  } else if (p < 10.1f) {
    GameAchievementManager::SendAchievement(PlatformDependent::ACHIEVEMENT_DAILY_10PERCENT, 100);
  }
}

void DailyPuzzleManager::ResetForTest() {
  TimeManager& clock = TimeManager::Instance();
  if (!clock.IsSync) {
    Popups().ShowMessagePopup("Time sync error");
    return;
  }
  if (StageManager* sm = StageManager::Instance())
    sm->SetDailyPuzzlePlayCount(DateString(clock.SynchronizedTime()), 0);
  Rank = Score = LastScore = 0;
  // Together with the play count of 0 set above, this makes DailyPuzzlePossible answer true again.
  // Nothing is sent to the board.
  TodayPlayedYet = true;
  ScoreChanged.Raise();
  RankChanged.Raise();
}

}  // namespace jamgrid
