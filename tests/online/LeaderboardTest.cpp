// The daily leaderboard protocol against a board service on loopback: the day-start query, the
// marker, the world-average sample and the daily-clear chain with its retry popups.
#include "OnlineWorld.h"
#include "online/LeaderboardResponses.h"

namespace jamgrid::test {
namespace {

using D = DailyPuzzleManager;
using namespace std::chrono;

const std::string PLAYER = "player one+\xC3\xA9";

class LeaderboardTest : public OnlineWorld {
 protected:
  LeaderboardTest() {
    D::leaderboardAPIURL = board.Url();
    D::leaderboardAppKey = "TESTKEY000000001";
    D::ShowTwoButtonPopup = [this](const std::string& text, std::function<void()> confirm,
                                   std::function<void()> cancel) {
      popups.push_back(text);
      this->confirm = std::move(confirm);
      this->cancel = std::move(cancel);
    };
    SyncClock(source);  // Monday: factor 1
  }
  // Starts the day's query and waits until every request of it has been answered.
  void DayStart() {
    D::Reset();
    EXPECT_TRUE(StepUntil([] { return NetworkManager::Instance().InFlight() == 0; }));
    Step(2);
    EXPECT_TRUE(StepUntil([] { return NetworkManager::Instance().InFlight() == 0; }));
  }
  void SettleNetwork() {
    EXPECT_TRUE(StepUntil([] { return NetworkManager::Instance().InFlight() == 0; }));
    Step(3);
    EXPECT_TRUE(StepUntil([] { return NetworkManager::Instance().InFlight() == 0; }));
  }
  TimeSource source;
  FakeLeaderboard board;
  std::vector<std::string> popups;
  std::function<void()> confirm, cancel;
};

TEST_F(LeaderboardTest, TheDayStartQueryCountsClearsBelowTheMarker) {
  for (int i = 0; i < 3; ++i) board.Put(1, "c" + std::to_string(i), 1000 * (i + 1));
  board.Put(1, D::DummyClearCutUserId, D::DailyPuzzleClearCutScore);
  for (int i = 0; i < 6; ++i) board.Put(1, "s" + std::to_string(i), D::DailyPuzzleNotClearScore);
  std::vector<std::string> events;
  D::ClearCountChanged.Add([&] { events.push_back("clears"); });
  D::WorldAverageChanged.Add([&] { events.push_back("average"); });
  DayStart();
  EXPECT_EQ(D::TotalCount, 10);
  EXPECT_EQ(D::ClearCount, 3);
  EXPECT_EQ(D::WorldAverage, 2000) << "only the three real times";
  EXPECT_EQ(D::FirstScore, 1000);
  EXPECT_TRUE(D::TodayPlayedYet) << "no entry of this player yet";
  EXPECT_EQ(D::Rank, 0);
  EXPECT_EQ(D::Score, 0);
  EXPECT_EQ(events, (std::vector<std::string>{"clears", "average"}));
  const auto requests = board.Requests();
  EXPECT_NE(std::find(requests.begin(), requests.end(),
                      "GET /leaderboard/v2.0/appkeys/TESTKEY000000001/factors/1/users?start=1&size=200"),
            requests.end());
  EXPECT_NE(std::find(requests.begin(), requests.end(),
                      "GET /leaderboard/v2.0/appkeys/TESTKEY000000001/factors/1/users?userId=player%20one%2B%C3%A9"),
            requests.end())
      << "the user id is percent-encoded";
}

TEST_F(LeaderboardTest, AMissingMarkerIsPostedAndCountedAtTheNextQuery) {
  board.Put(1, "c0", 500);
  DayStart();
  EXPECT_EQ(D::ClearCount, -1);
  EXPECT_EQ(board.Board(1).count(D::DummyClearCutUserId), 1u);
  EXPECT_EQ(board.Board(1)[D::DummyClearCutUserId], 8640000);
  for (const std::string& r : board.Requests()) EXPECT_EQ(r.find("size=200"), std::string::npos) << "no average asked";
  DayStart();
  EXPECT_EQ(D::ClearCount, 1);
  EXPECT_EQ(D::WorldAverage, 500);
}

TEST_F(LeaderboardTest, AnEmptyBoardAndUnreadableAnswers) {
  DayStart();
  EXPECT_EQ(D::FirstScore, 0);
  EXPECT_EQ(D::TotalCount, 0);
  // Answers not of their kind or not successful change nothing.
  D::Rank = 7;
  for (const char* body : {"", "[]", "{\"header\":{\"isSuccessful\":false},\"userInfo\":{\"rank\":1}}",
                           "{\"header\":{\"isSuccessful\":true},\"userInfo\":{\"rank\":\"1\"}}",
                           "{\"header\":{\"isSuccessful\":true},\"userInfo\":{\"rank\":99999999999}}"})
    D::CheckMyRankSuccessDelegate(body);
  EXPECT_EQ(D::Rank, 7);
  // No userInfo at all reads as rank 0.
  D::CheckMyRankSuccessDelegate("{\"header\":{\"isSuccessful\":true}}");
  EXPECT_EQ(D::Rank, 0);
  EXPECT_TRUE(D::TodayPlayedYet);
}

TEST_F(LeaderboardTest, TheWorldAverageSamplesFromTheClearedPart) {
  const int counts[] = {1, 200, 201, 202, 1000};
  const int starts[] = {1, 1, 1, 2, 601};
  for (size_t i = 0; i < std::size(counts); ++i) EXPECT_EQ(D::WorldAverageStart(counts[i]), starts[i]) << counts[i];
  // The sum of 200 times near a day fits.
  std::string body = "{\"header\":{\"isSuccessful\":true},\"userInfosByRange\":{\"userInfos\":[";
  for (int i = 0; i < 200; ++i) body += std::string(i ? "," : "") + "{\"score\":8639999}";
  body += ",{\"score\":8640010}]}}";
  D::CheckWorldAverageSuccessDelegate(body);
  EXPECT_EQ(D::WorldAverage, 8639999);
}

TEST_F(LeaderboardTest, EachWeekdayHasItsBoard) {
  const int factors[] = {7, 1, 9, 3, 4, 5, 6};
  for (int d = 0; d < 7; ++d) EXPECT_EQ(D::FactorIdFromDayOfWeek(d), factors[d]) << d;
  EXPECT_THROW(D::FactorIdFromDayOfWeek(7), std::invalid_argument);
  // A Tuesday's clear goes to board 9.
  D::SendRank(2, D::DailyPuzzleNotClearScore);
  SettleNetwork();
  EXPECT_EQ(board.Board(9)[PLAYER], D::DailyPuzzleNotClearScore);
  const auto requests = board.Requests();
  EXPECT_EQ(requests.back(), "POST /leaderboard/v2.0/appkeys/TESTKEY000000001/factors/9/users/player%20one%2B%C3%A9/score");
  EXPECT_FALSE(log.Contains(engine::LogLevel::Info, "TESTKEY000000001")) << "the app key is never logged";
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "[Send Rank] success : "));
}

TEST_F(LeaderboardTest, TheDailyClearChainUpdatesTheFiguresBeforeItsSuccess) {
  board.Put(1, D::DummyClearCutUserId, D::DailyPuzzleClearCutScore);
  board.Put(1, "c0", 3000);
  board.Put(1, PLAYER, D::DailyPuzzleNotClearScore);  // the started play
  DayStart();
  EXPECT_FALSE(D::TodayPlayedYet);
  EXPECT_EQ(D::Score, D::DailyPuzzleNotClearScore);
  bool succeeded = false, failed = false;
  D::SendRankAndUpdateRank(1, 4512, [&] { succeeded = true; }, [&] { failed = true; });
  EXPECT_FALSE(succeeded || failed) << "never inside the call";
  ASSERT_TRUE(StepUntil([&] { return succeeded || failed; }));
  EXPECT_TRUE(succeeded);
  EXPECT_EQ(D::Rank, 2);
  EXPECT_EQ(D::Score, 4512);
  EXPECT_EQ(D::LastScore, D::DailyPuzzleNotClearScore);
  EXPECT_EQ(D::TotalCount, 3);
  SettleNetwork();
  EXPECT_EQ(D::ClearCount, 2);
  EXPECT_EQ(D::WorldAverage, (3000 + 4512) / 2);
  EXPECT_EQ(D::PercentText(), "33.3%");
  EXPECT_TRUE(popups.empty());
}

TEST_F(LeaderboardTest, AFailedPostOffersARetryThatPostsTheSameScore) {
  board.RefusePosts = true;
  int successes = 0, failures = 0;
  D::SendRankAndUpdateRank(1, 777, [&] { ++successes; }, [&] { ++failures; });
  ASSERT_TRUE(StepUntil([&] { return !popups.empty(); }));
  EXPECT_EQ(popups.back(), "ERROR_FAIL_SEND_RECORD") << "no language table here: the key stands in";
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[Send Rank] fail : "));
  board.RefusePosts = false;
  confirm();
  ASSERT_TRUE(StepUntil([&] { return successes + failures > 0; }));
  EXPECT_EQ(successes, 1);
  EXPECT_EQ(board.Board(1)[PLAYER], 777);
  EXPECT_EQ(popups.size(), 1u);

  // The rank update fails next: its own popup; giving up still ends in the failure callback.
  board.RefuseRankQueries = true;
  D::SendRankAndUpdateRank(1, 700, [&] { ++successes; }, [&] { ++failures; });
  ASSERT_TRUE(StepUntil([&] { return popups.size() == 2; }));
  EXPECT_EQ(popups.back(), "ERROR_FAIL_SEND_UPDATERANK");
  cancel();
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(successes, 1);
}

TEST_F(LeaderboardTest, WithoutAPopupAFailedChainGivesUpInsteadOfWaiting) {
  D::ShowTwoButtonPopup = nullptr;
  D::leaderboardAPIURL = "http://127.0.0.1:" + std::to_string(ClosedPort());
  bool failed = false;
  D::SendRankAndUpdateRank(1, 100, [] {}, [&] { failed = true; });
  EXPECT_FALSE(failed);
  ASSERT_TRUE(StepUntil([&] { return failed; }));
}

TEST_F(LeaderboardTest, AResetBeforeTheClockIsTrustedQueriesOnTheFirstSynchronizedFrame) {
  Clock().IsSync = false;
  D::Reset();
  Step(3);
  EXPECT_TRUE(board.Requests().empty());
  Clock().IsSync = true;
  SettleNetwork();
  EXPECT_FALSE(board.Requests().empty());
}

}  // namespace
}  // namespace jamgrid::test
