// The daily puzzle's rules: scores and their texts, the place in percent, grades, the open and
// possible rules and the achievements.
#include "OnlineWorld.h"
#include "services/GameAchievementManager.h"

namespace jamgrid::test {
namespace {

using D = DailyPuzzleManager;

// Keeps each report as one "key progress" string, in the order sent, with the fraction of the
// progress cut off, so a test can compare key, value and order in a single equality.
struct Achievements : GameAchievementManager::Backend {
  std::vector<std::string> sent;
  void SendAchievement(const std::string& key, float progress) override {
    sent.push_back(key + " " + std::to_string(static_cast<int>(progress)));
  }
};

class DailyRulesTest : public OnlineWorld {
 protected:
  DailyRulesTest() {
    // The manager gets a pointer to this fixture's own member, so the destructor has to take it
    // back before `achievements` is destroyed.
    GameAchievementManager::SetBackend(&achievements);
    // These are static and outlive a fixture; without the reset a rank set by one test would still
    // be there in the next.
    D::Rank = D::TotalCount = 0;
  }
  ~DailyRulesTest() override { GameAchievementManager::SetBackend(nullptr); }
  Achievements achievements;
};

TEST_F(DailyRulesTest, ScoresAndTheirTexts) {
  // A score is hundredths of a second with the rest cut, not rounded: 83.456 s is 8345.6
  // hundredths and gives 8345, and 0.009 s gives 0.
  EXPECT_EQ(D::TimeToScore(83.456f), 8345);
  EXPECT_EQ(D::TimeToScore(0.009f), 0);
  // 8345 hundredths are 83.45 s, so 1 minute, 23 seconds and 45 hundredths. Only the hundredths go
  // inside the size tag, and a whole size is written without decimals.
  EXPECT_EQ(D::ScoreToTimeStr(8345, 40), "01:23.<size=40>45</size>");
  EXPECT_EQ(D::ScoreToTimeStr(8345, 33.5f), "01:23.<size=33.5>45</size>");
  EXPECT_EQ(D::ScoreToTimeStrSimple(6000), "01:00.00");
  EXPECT_EQ(D::ScoreToTimeStrSimple(8640000), "1440:00.00") << "minutes are not wrapped into hours";
}

// The share is (rank - 1) / total in percent: rank 51 of 1000 has 50 players ahead, so 5.0.
// Anything lower is raised to 0.1, as for rank 1 of 1, and a total of 0 gives 100 with "-" as its
// text.
TEST_F(DailyRulesTest, PercentCountsThePlayersAhead) {
  struct Case {
    int rank, total;
    float percent;
    const char* text;
  } cases[] = {
      {0, 0, 100, "-"}, {1, 1, 0.1f, "0.1%"}, {0, 10, 0.1f, "0.1%"}, {51, 1000, 5.0f, "5.0%"}, {3, 4, 50, "50.0%"},
      // Halves go away from zero, as "{0:0.0}" writes them: 6.25 is 6.3, 31.25 is 31.3, 1.25 is 1.3.
      {2, 16, 6.25f, "6.3%"}, {6, 16, 31.25f, "31.3%"}, {2, 80, 1.25f, "1.3%"}, {2, 3, 100.0f / 3, "33.3%"},
      {11, 20, 50, "50.0%"}, {21, 20, 100, "100.0%"},
  };
  for (const Case& c : cases) {
    D::Rank = c.rank;
    D::TotalCount = c.total;
    // The number stays unrounded while the text has one decimal: 2 of 16 must give 6.25 here and
    // "6.3%" below.
    EXPECT_FLOAT_EQ(D::Percent(), c.percent) << c.rank << "/" << c.total;
    EXPECT_EQ(D::PercentText(), c.text) << c.rank << "/" << c.total;
  }
}

// The moves come in pairs on either side of a limit: 10, 25, 35 and 50 are the last counts of
// grades 0 to 3, and one move more is the next grade.
TEST_F(DailyRulesTest, DifficultyGrades) {
  const int moves[] = {10, 11, 25, 26, 35, 36, 50, 51};
  const int grades[] = {0, 1, 1, 2, 2, 3, 3, 4};
  for (size_t i = 0; i < std::size(moves); ++i) EXPECT_EQ(D::GetDifficulty(moves[i]), grades[i]) << moves[i];
}

// Rank 51 of 1000 has 5.0 % and earns the 5 percent achievement; rank 52 has 5.1 % and does not. A
// better place also earns the wider ones, so first place sends three.
TEST_F(DailyRulesTest, RankAchievements) {
  struct Case {
    int rank, total;
    std::vector<std::string> sent;
  } cases[] = {
      {1, 1, {"ACHIEVEMENT_DAILY_1ST 100", "ACHIEVEMENT_DAILY_5PERCENT 100", "ACHIEVEMENT_DAILY_10PERCENT 100"}},
      {52, 1000, {"ACHIEVEMENT_DAILY_10PERCENT 100"}},  // exactly 5.1 %
      {51, 1000, {"ACHIEVEMENT_DAILY_5PERCENT 100", "ACHIEVEMENT_DAILY_10PERCENT 100"}},
      {102, 1000, {}},  // 10.1 %
  };
  for (const Case& c : cases) {
    achievements.sent.clear();
    D::Rank = c.rank;
    D::TotalCount = c.total;
    D::CheckRecordAchievement();
    EXPECT_EQ(achievements.sent, c.sent) << c.rank << "/" << c.total;
  }
}

// Progress is the share of the next milestone: four cleared days of five are 80, seven of ten are
// 70. Only the end of the list is compared, as earlier clears have sent reports too.
TEST_F(DailyRulesTest, ClearedDaysReportTheNextMilestoneTwice) {
  for (int day = 1; day <= 4; ++day) D::ClearDailyPuzzle("2026030" + std::to_string(day));
  EXPECT_EQ(std::vector<std::string>(achievements.sent.end() - 3, achievements.sent.end()),
            (std::vector<std::string>{"ACHIEVEMENT_DAILY_CLEAR_FIRST 100", "ACHIEVEMENT_DAILY_CLAER_5TH 0",
                                      "ACHIEVEMENT_DAILY_CLAER_5TH 80"}));
  D::ClearDailyPuzzle("20260304");  // the same day again counts once
  EXPECT_EQ(achievements.sent.back(), "ACHIEVEMENT_DAILY_CLAER_5TH 80");
  for (int day = 5; day <= 7; ++day) D::ClearDailyPuzzle("2026030" + std::to_string(day));
  EXPECT_EQ(std::vector<std::string>(achievements.sent.end() - 2, achievements.sent.end()),
            (std::vector<std::string>{"ACHIEVEMENT_DAILY_CLEAR_10TH 0", "ACHIEVEMENT_DAILY_CLEAR_10TH 70"}));
}

TEST_F(DailyRulesTest, OpenAfterFortyFiveClearsAndPossibleOncePerDay) {
  UserData& ud = UserData::Instance();
  // Earth_0 to Earth_43 make 44 clears, one short of the limit; Earth_44 is the forty-fifth.
  for (int i = 0; i < 44; ++i) ud.ClearBasic("Earth_" + std::to_string(i));
  EXPECT_FALSE(D::IsDailyPuzzleOpen());
  ud.ClearBasic("Earth_44");
  EXPECT_TRUE(D::IsDailyPuzzleOpen());

  // Set before the clock is synchronized, so that the clock is all that is lacking: the answer
  // turns to true below with this flag unchanged.
  D::TodayPlayedYet = true;
  EXPECT_FALSE(D::DailyPuzzlePossible()) << "nothing daily without the trusted clock";
  TimeSource source;
  SyncClock(source);
  EXPECT_TRUE(D::DailyPuzzlePossible());
  // Play counts and replay allowances are kept by date, so the key has to come from the
  // synchronized clock.
  const std::string today = DateString(Clock().SynchronizedTime());
  catalog->SetDailyPuzzlePlayCount(today, 1);
  EXPECT_FALSE(D::DailyPuzzlePossible()) << "played once today";
  ud.GetDailyReset(today);
  EXPECT_TRUE(D::DailyPuzzlePossible()) << "a replay allowance";

  EXPECT_FALSE(D::DailyPuzzleVisit());
  D::SetDailyPuzzleVisit(true);
  EXPECT_EQ(prefs.GetInt(D::DailyPuzzleVisitKey), 1);
  EXPECT_TRUE(D::DailyPuzzleVisit());
}

TEST_F(DailyRulesTest, ResetForTestNeedsTheClock) {
  std::vector<std::string> shown;
  screenPopups.message = [&](const std::string& text) { shown.push_back(text); };
  D::ResetForTest();
  EXPECT_EQ(shown, std::vector<std::string>{"Time sync error"});
  TimeSource source;
  SyncClock(source);
  const std::string today = DateString(Clock().SynchronizedTime());
  catalog->SetDailyPuzzlePlayCount(today, 2);
  // Values unlike those after a reset, so each check below proves that the reset changed
  // something.
  D::Rank = 5;
  D::Score = 900;
  D::TodayPlayedYet = false;
  int events = 0;
  // Added after the refused call above, so the count covers the second reset alone.
  D::ScoreChanged.Add([&] { ++events; });
  D::RankChanged.Add([&] { ++events; });
  D::ResetForTest();
  EXPECT_EQ(catalog->DailyPuzzlePlayCount(today), 0);
  EXPECT_EQ(D::Rank, 0);
  EXPECT_EQ(D::Score, 0);
  EXPECT_TRUE(D::TodayPlayedYet);
  EXPECT_EQ(events, 2);
}

}  // namespace
}  // namespace jamgrid::test
