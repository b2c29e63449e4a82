// The daily leaderboard protocol against the real jamgrid-server (SQLite in a scratch folder, on
// a free loopback port): the day-start query, the marker, the world-average sample and the
// daily-clear chain with its retry popups.
#include "OnlineWorld.h"
#include "online/DailyEntryMove.h"
#include "online/LeaderboardResponses.h"
#include "support/ServerProcesses.h"

namespace jamgrid::test {
namespace {

using D = DailyPuzzleManager;
using namespace std::chrono;

// Needs no percent-encoding, since Put and ScoreOf paste the user id into their address as it is.
const std::string PLAYER = "player_one";

// Each test gets a server of its own, and the manager is pointed at it through static fields. A
// test may repoint leaderboardAPIURL to break or restore the connection, while Put and ScoreOf
// keep talking to the real server.
class LeaderboardTest : public OnlineWorld {
 protected:
  LeaderboardTest() : board({"--rate-limit", "0"}) {
    D::leaderboardAPIURL = board.BaseUrl();
    D::leaderboardAppKey = "JAMGRIDLOCAL0001";
    // Popups are recorded, not answered: the test calls confirm or cancel later, and only the
    // callbacks of the latest popup are kept.
    screenPopups.twoButton = [this](const std::string& text, std::function<void()> confirm,
                                    std::function<void()> cancel) {
      popups.push_back(text);
      this->confirm = std::move(confirm);
      this->cancel = std::move(cancel);
    };
    // Replaces the base fixture's environment, whose user id needs encoding, with one for PLAYER.
    UserDataEnvironment env;
    env.prefs = &prefs;
    env.catalog = catalog.get();
    env.userId = PLAYER;
    env.trustedSynchronized = [] { return TimeManager::Existing() && TimeManager::Existing()->IsSync; };
    env.trustedNow = [] { return TimeManager::Instance().SynchronizedTime(); };
    UserData::SetEnvironment(env);
    SyncClock(source);  // Monday: factor 1
  }
  ~LeaderboardTest() override {
    // Answers still on their way first, then the kept connections, so the server stops at once.
    StepUntil([] { return !NetworkManager::Existing() || NetworkManager::Existing()->InFlight() == 0; }, 2);
    if (NetworkManager* n = NetworkManager::Existing()) n->CloseIdleConnections();
  }
  // A score on a board, posted straight to the server.
  void Put(int factor, const std::string& user, int score) {
    httplib::Client client(board.Host(), board.Port());
    // A failed ASSERT only returns from Put: the test is marked as failed but carries on.
    auto res = client.Post(Path(factor) + "/users/" + user + "/score", "{\"score\":" + std::to_string(score) + "}",
                           "application/json");
    ASSERT_TRUE(res && res->status == 200) << (res ? res->body : "no answer");
  }
  // The score the server holds for `user` on a board (0: none).
  int ScoreOf(int factor, const std::string& user) {
    httplib::Client client(board.Host(), board.Port());
    auto res = client.Get(Path(factor) + "/users?userId=" + user);
    LeaderboardResponseGetUserRank r;
    // -1 sets a failed request apart from an empty place, so a check for 0 cannot pass just
    // because the server gave no answer.
    if (!res || !ParseLeaderboardResponse(res->body, r)) return -1;
    return r.userInfo.rank > 0 ? r.userInfo.score : 0;
  }
  static std::string Path(int factor) {
    return "/leaderboard/v2.0/appkeys/JAMGRIDLOCAL0001/factors/" + std::to_string(factor);
  }
  // Starts the day's query and waits until every request of it (and what they start) is answered.
  void DayStart() {
    D::Reset();
    SettleNetwork();
  }
  // An answer may start another request, so one idle moment is not yet the end. Each round waits
  // until nothing is in flight, then runs three frames in which a follow-up can start for the next
  // round to wait on.
  void SettleNetwork() {
    for (int round = 0; round < 4; ++round) {
      EXPECT_TRUE(StepUntil([] { return NetworkManager::Instance().InFlight() == 0; }));
      Step(3);
    }
  }
  std::string Closed() const { return "http://127.0.0.1:" + std::to_string(ClosedPort()); }
  TimeSource source;
  testsupport::JamgridServerProcess board;
  std::vector<std::string> popups;
  std::function<void()> confirm, cancel;
};

TEST_F(LeaderboardTest, AddressesCarryTheEncodedUserIdAndTheRecordedBody) {
  D::leaderboardAPIURL = "https://boards.example.org";
  // The space becomes %20, the plus %2B and the two UTF-8 bytes of the accented letter %C3%A9. A
  // bare plus could be read as a space in a query.
  EXPECT_EQ(D::UserRankUrl(9, "player one+\xC3\xA9"),
            "https://boards.example.org/leaderboard/v2.0/appkeys/JAMGRIDLOCAL0001/factors/9/users?userId="
            "player%20one%2B%C3%A9");
  // The escaped slash keeps the id one path segment; unescaped, a/b would address a different
  // path.
  EXPECT_EQ(D::ScoreUrl(7, "a/b"),
            "https://boards.example.org/leaderboard/v2.0/appkeys/JAMGRIDLOCAL0001/factors/7/users/a%2Fb/score");
  EXPECT_EQ(D::RangeUrl(1, 601, 200),
            "https://boards.example.org/leaderboard/v2.0/appkeys/JAMGRIDLOCAL0001/factors/1/users?start=601&size=200");
  // Compared as exact text, so the space after the second colon counts too.
  EXPECT_EQ(D::ScoreBody(8345), "{\"score\":8345,\"transactionId\": 0}");
  EXPECT_EQ(PercentEncode("0123abcdef_-.~"), "0123abcdef_-.~") << "a device id goes out as it is";
}

TEST_F(LeaderboardTest, TheDayStartQueryCountsClearsBelowTheMarker) {
  // Ten entries in all: times of 1000, 2000 and 3000, the marker, and six plays not cleared. The
  // marker ranks fourth, so three clears stand before it, and the average is 6000 / 3 = 2000.
  for (int i = 0; i < 3; ++i) Put(1, std::string("c").append(std::to_string(i)), 1000 * (i + 1));
  Put(1, D::DummyClearCutUserId, D::DailyPuzzleClearCutScore);
  for (int i = 0; i < 6; ++i) Put(1, std::string("s").append(std::to_string(i)), D::DailyPuzzleNotClearScore);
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
  // The average comes second because its sample is drawn from the cleared part, whose size must be
  // known first.
  EXPECT_EQ(events, (std::vector<std::string>{"clears", "average"}));
  const std::string served =
      board.AccessLogShowing({"/factors/1/users?start=1&size=200", "/factors/1/users?userId=player_one"});
  EXPECT_NE(served.find("/factors/1/users?start=1&size=200"), std::string::npos) << served;
  EXPECT_NE(served.find("/factors/1/users?userId=player_one"), std::string::npos) << served;
}

TEST_F(LeaderboardTest, AMissingMarkerIsPostedAndCountedAtTheNextQuery) {
  Put(1, "c0", 500);
  // The board has no marker yet, so clears cannot be counted: ClearCount is -1, and the average
  // that depends on it is not requested. This query posts the marker for the next one.
  DayStart();
  EXPECT_EQ(D::ClearCount, -1);
  EXPECT_EQ(ScoreOf(1, D::DummyClearCutUserId), 8640000);
  EXPECT_EQ(board.AccessLog().find("size=200"), std::string::npos) << "no average asked";
  DayStart();
  // The 500 now ranks ahead of the marker, which gives one clear and an average of 500.
  EXPECT_EQ(D::ClearCount, 1);
  EXPECT_EQ(D::WorldAverage, 500);
}

TEST_F(LeaderboardTest, AnEmptyBoardAndUnreadableAnswers) {
  DayStart();
  EXPECT_EQ(D::FirstScore, 0);
  // Still 0 although this same day start posts the marker: the count is of the board as it was
  // before.
  EXPECT_EQ(D::TotalCount, 0);
  // Answers not of their kind or not successful change nothing.
  D::Rank = 7;
  // In turn: nothing, an array in place of an object, a reported failure, a rank given as text,
  // and a rank too large for 32 bits.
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

TEST_F(LeaderboardTest, FailedOrUnreadableDayStartAnswersMarkTheFiguresUnloadedUntilAskedAgain) {
  LoopbackServer bad;
  // Atomic because the handler reads it on the server's thread while the test changes it.
  std::atomic<int> status{500};
  bad.Http().Get(".*", [&](const httplib::Request&, httplib::Response& res) {
    res.status = status;
    // With status 200 the page gets past the status check and fails in the parser; the other two
    // cases fail on their status.
    res.set_content(status == 200 ? "<html>maintenance</html>" : "busy", "text/html");
  });
  int raised = 0;
  D::BoardLoadFailedChanged.Add([&] { ++raised; });
  struct Case {
    int status;
    const char* logged;
  } cases[] = {{500, "[Check My Rank] fail : HTTP status 500"}, {503, "[Total Count] fail : HTTP status 503"},
               {200, "[Check My Rank] unusable answer : the answer is not a record of its kind (24 bytes: \"<html>"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    D::leaderboardAPIURL = bad.Url();
    status = c.status;
    // Each case must find its own line, not one left by the case before.
    log.Clear();
    DayStart();
    EXPECT_TRUE(D::BoardLoadFailed);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.logged));
    EXPECT_EQ(D::TotalCount, 0);
    // Opening the Daily again asks again; with the board back the figures load.
    D::leaderboardAPIURL = board.BaseUrl();
    D::RetryBoardIfFailed();
    // No frame has run since the call, so the call itself clears the flag, not an answer.
    EXPECT_FALSE(D::BoardLoadFailed) << "cleared as the new query starts";
    SettleNetwork();
    EXPECT_FALSE(D::BoardLoadFailed);
    EXPECT_TRUE(D::TodayPlayedYet);
  }
  // More than one request can fail in a day start, yet the event is raised only when the flag
  // changes: 3 cases times one set and one clear.
  EXPECT_EQ(raised, 6) << "set and cleared once per case";
  // Loaded figures are not asked again.
  const size_t asked = board.AccessLog().size();
  D::RetryBoardIfFailed();
  SettleNetwork();
  EXPECT_EQ(board.AccessLog().size(), asked);
}

TEST_F(LeaderboardTest, TheWorldAverageSamplesFromTheClearedPart) {
  // Up to 201 clears the sample starts at the first place. Beyond that it moves back but stays
  // inside the clears: 200 entries from place 601 end at 800 of 1000.
  const int counts[] = {1, 200, 201, 202, 1000};
  const int starts[] = {1, 1, 1, 2, 601};
  for (size_t i = 0; i < std::size(counts); ++i) EXPECT_EQ(D::WorldAverageStart(counts[i]), starts[i]) << counts[i];
  // The sum of 200 times near a day fits.
  std::string body = "{\"header\":{\"isSuccessful\":true},\"userInfosByRange\":{\"userInfos\":[";
  // 200 times 8639999 is 1727999800, which stays below the signed 32-bit limit of 2147483647.
  for (int i = 0; i < 200; ++i) body += std::string(i ? "," : "") + "{\"score\":8639999}";
  body += ",{\"score\":8640010}]}}";
  D::CheckWorldAverageSuccessDelegate(body);
  EXPECT_EQ(D::WorldAverage, 8639999);
}

TEST_F(LeaderboardTest, EachWeekdayHasItsBoard) {
  // Indexed by weekday with Sunday as 0. Sunday has board 7 and Tuesday board 9, so a weekday
  // number cannot be used directly as a factor.
  const int factors[] = {7, 1, 9, 3, 4, 5, 6};
  for (int d = 0; d < 7; ++d) EXPECT_EQ(D::FactorIdFromDayOfWeek(d), factors[d]) << d;
  EXPECT_THROW(D::FactorIdFromDayOfWeek(7), std::invalid_argument);
  // A Tuesday's clear goes to board 9.
  D::SendRank(2, D::DailyPuzzleNotClearScore);
  SettleNetwork();
  EXPECT_EQ(ScoreOf(9, PLAYER), D::DailyPuzzleNotClearScore);
  EXPECT_EQ(ScoreOf(2, PLAYER), 0);
  // The app key is part of every leaderboard address, so a logged address would give it away.
  for (const auto& line : log.Lines()) EXPECT_EQ(line.Text.find("JAMGRIDLOCAL0001"), std::string::npos) << line.Text;
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "[Send Rank] success : "));
}

TEST_F(LeaderboardTest, TheDailyClearChainUpdatesTheFiguresBeforeItsSuccess) {
  Put(1, D::DummyClearCutUserId, D::DailyPuzzleClearCutScore);
  Put(1, "c0", 3000);
  // A started play is an entry with the not-cleared score. It already counts as having played, and
  // the later post replaces it rather than adding another.
  Put(1, PLAYER, D::DailyPuzzleNotClearScore);  // the started play
  DayStart();
  EXPECT_FALSE(D::TodayPlayedYet);
  EXPECT_EQ(D::Score, D::DailyPuzzleNotClearScore);
  bool succeeded = false, failed = false;
  D::SendRankAndUpdateRank(1, 4512, [&] { succeeded = true; }, [&] { failed = true; });
  EXPECT_FALSE(succeeded || failed) << "never inside the call";
  ASSERT_TRUE(StepUntil([&] { return succeeded || failed; }));
  EXPECT_TRUE(succeeded);
  // Checked before any further frame: rank, score and total must be in place when success is
  // reported. 4512 is behind 3000, hence rank 2, and the total is c0, the marker and the player.
  EXPECT_EQ(D::Rank, 2);
  EXPECT_EQ(D::Score, 4512);
  EXPECT_EQ(D::LastScore, D::DailyPuzzleNotClearScore);
  EXPECT_EQ(D::TotalCount, 3);
  // The clear count and the average may arrive after the success, so they are checked only now:
  // two clears, and 7512 / 2 = 3756.
  SettleNetwork();
  EXPECT_EQ(D::ClearCount, 2);
  EXPECT_EQ(D::WorldAverage, (3000 + 4512) / 2);
  EXPECT_EQ(D::PercentText(), "33.3%");
  EXPECT_TRUE(popups.empty());
}

TEST_F(LeaderboardTest, AFailedPostOffersARetryThatPostsTheSameScore) {
  D::leaderboardAPIURL = Closed();
  int successes = 0, failures = 0;
  D::SendRankAndUpdateRank(1, 777, [&] { ++successes; }, [&] { ++failures; });
  ASSERT_TRUE(StepUntil([&] { return !popups.empty(); }));
  EXPECT_EQ(popups.back(), "ERROR_FAIL_SEND_RECORD") << "no language table here: the key stands in";
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[Send Rank] fail : "));
  // Changing the address before confirming is enough, because the retry reads it anew.
  D::leaderboardAPIURL = board.BaseUrl();
  confirm();
  // Waits for either outcome, so an unexpected failure shows at once and not as a timeout.
  ASSERT_TRUE(StepUntil([&] { return successes + failures > 0; }));
  EXPECT_EQ(successes, 1);
  EXPECT_EQ(ScoreOf(1, PLAYER), 777);
  EXPECT_EQ(popups.size(), 1u);

  // A rank update that fails has its own popup; giving up ends in the failure callback, and a
  // retry asks again.
  D::leaderboardAPIURL = Closed();
  D::UpdateUserRank(1, [&] { ++successes; }, [&] { ++failures; });
  ASSERT_TRUE(StepUntil([&] { return popups.size() == 2; }));
  EXPECT_EQ(popups.back(), "ERROR_FAIL_SEND_UPDATERANK");
  // The failure callback runs inside cancel itself, with no frame in between.
  cancel();
  EXPECT_EQ(failures, 1);
  D::UpdateTotalCount(1, [&] { ++successes; }, [&] { ++failures; });
  ASSERT_TRUE(StepUntil([&] { return popups.size() == 3; }));
  EXPECT_EQ(popups.back(), "ERROR_FAIL_SEND_UPDATERANK");
  D::leaderboardAPIURL = board.BaseUrl();
  confirm();
  // One success came from the retried chain and one comes from this retry; the cancelled update
  // added only its failure.
  ASSERT_TRUE(StepUntil([&] { return successes == 2; }));
  EXPECT_EQ(D::TotalCount, 1);
  EXPECT_EQ(failures, 1);
}

TEST_F(LeaderboardTest, WithoutAPopupAFailedChainGivesUpInsteadOfWaiting) {
  // With no handler CanAsk() is false and nobody can choose between retrying and giving up, so the
  // failure callback must come unasked, though still in a later frame.
  screenPopups.twoButton = nullptr;
  D::leaderboardAPIURL = Closed();
  bool failed = false;
  D::SendRankAndUpdateRank(1, 100, [] {}, [&] { failed = true; });
  EXPECT_FALSE(failed);
  ASSERT_TRUE(StepUntil([&] { return failed; }));
}

// The board's user was once the device; today's entry under that id follows the account that
// played it to the account's own id, once.
TEST_F(LeaderboardTest, TodaysEntryUnderTheDeviceIdMovesOnceToTheAccountThatPlayedIt) {
  const std::string device = "0123456789abcdef0123456789abcdef";
  const std::string today = DateString(TimeManager::Instance().SynchronizedTime());
  Put(1, device, 4321);
  Put(1, D::DummyClearCutUserId, D::DailyPuzzleClearCutScore);
  auto run = [&] {
    DailyEntryMove::Start(device, PLAYER, prefs);
    SettleNetwork();
  };
  // Another account on the computer, which has not played today: its day starts fresh.
  run();
  EXPECT_EQ(ScoreOf(1, PLAYER), 0);
  EXPECT_EQ(prefs.GetInt(DailyEntryMove::MovedKey, 0), 1) << "nothing to move is done too";

  // The account that played today under the device id keeps its time and its place.
  prefs.SetInt(DailyEntryMove::MovedKey, 0);
  catalog->SetDailyPuzzlePlayCount(today, 1);
  D::leaderboardAPIURL = Closed();
  run();
  EXPECT_EQ(prefs.GetInt(DailyEntryMove::MovedKey, 0), 0) << "a failed request tries again at the next start";
  D::leaderboardAPIURL = board.BaseUrl();
  run();
  EXPECT_EQ(ScoreOf(1, PLAYER), 4321);
  EXPECT_EQ(D::Score, 4321) << "the day's figures are asked again for the moved entry";
  EXPECT_GT(D::Rank, 0);
  EXPECT_FALSE(D::TodayPlayedYet);
  EXPECT_EQ(prefs.GetInt(DailyEntryMove::MovedKey, 0), 1);

  // Once: a later start moves nothing, and an entry of the account's own is never overwritten.
  Put(1, device, 1000);
  run();
  EXPECT_EQ(ScoreOf(1, PLAYER), 4321);
  prefs.SetInt(DailyEntryMove::MovedKey, 0);
  run();
  EXPECT_EQ(ScoreOf(1, PLAYER), 4321);
  EXPECT_EQ(prefs.GetInt(DailyEntryMove::MovedKey, 0), 1);
  DailyEntryMove::Start(PLAYER, PLAYER, prefs);  // the same id: nothing to ask
  // No frame runs after the call, so a request it had started would still be counted here.
  EXPECT_EQ(NetworkManager::Instance().InFlight(), 0);
}

TEST_F(LeaderboardTest, AResetBeforeTheClockIsTrustedQueriesOnTheFirstSynchronizedFrame) {
  Clock().IsSync = false;
  D::Reset();
  Step(3);
  // This test posts nothing itself, so a leaderboard line in the log could only come from the
  // client.
  EXPECT_EQ(board.AccessLog().find("/leaderboard/"), std::string::npos);
  Clock().IsSync = true;
  // The earlier Reset is still pending, so no second one is needed. The first round finds nothing
  // in flight, its frames start the query, and the later rounds wait for the answers.
  SettleNetwork();
  EXPECT_NE(board.AccessLogShowing({"/factors/1/users?userId=player_one"}).find("/factors/1/users?userId=player_one"),
            std::string::npos);
}

}  // namespace
}  // namespace jamgrid::test
