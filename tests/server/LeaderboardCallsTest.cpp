// The four leaderboard calls over HTTP, on both stores.
#include "BoardServerFixture.h"

namespace jamgrid::server::testing {
namespace {

// These are board numbers, not days counted in order: Tuesday's board is 9, and 2 is refused as a
// bad factor.
constexpr int MONDAY = 1, TUESDAY = 9, THURSDAY = 4;

// A failed ASSERT leaves only this helper. The calling test carries on with its next line.
void ExpectSuccess(const Reply& r) {
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body["header"]["isSuccessful"], true);
  EXPECT_EQ(r.body["transactionId"], 0);
}

// The body is const here, and operator[] on a const Json needs the key to exist, so use these
// three only on answers that succeeded.
int64_t RankOf(const Reply& r) { return r.body["userInfo"]["rank"].get<int64_t>(); }
int64_t ScoreOf(const Reply& r) { return r.body["userInfo"]["score"].get<int64_t>(); }
int64_t TotalOf(const Reply& r) { return r.body["resultInfo"]["totalCount"].get<int64_t>(); }

// Keeps the order of the answer, so comparing the result with a list checks the ranking as well as
// the members.
std::vector<std::string> UsersOf(const Reply& r) {
  std::vector<std::string> users;
  for (const auto& info : r.body["userInfosByRange"]["userInfos"]) users.push_back(info["userId"]);
  return users;
}

// Ranks start at 1, which leaves 0 free to mean that the user has no entry. An empty board
// likewise gives a count of 0 and an empty range, not an error.
TEST_P(BoardTest, UserWithoutEntryHasRankZeroWithSuccessfulHeader) {
  const Reply r = UserRank(THURSDAY, "nobody");
  ExpectSuccess(r);
  EXPECT_EQ(RankOf(r), 0);
  EXPECT_EQ(ScoreOf(r), 0);
  EXPECT_EQ(r.body["userInfo"]["userId"], "nobody");
  ExpectSuccess(Count(THURSDAY));
  EXPECT_EQ(TotalOf(Count(THURSDAY)), 0);
  const Reply range = Range(THURSDAY, 1, 1);
  ExpectSuccess(range);
  EXPECT_TRUE(range.body["userInfosByRange"]["userInfos"].empty());
}

// Lower is better on these boards. A started play is posted as 8640010, which is above any clear,
// so the first clear replaces it and a later start cannot replace the clear.
TEST_P(BoardTest, PostKeepsTheBetterScoreSoAStartedPlayNeverHidesAClear) {
  ExpectSuccess(PostScore(THURSDAY, "p1", 8640010));  // started
  EXPECT_EQ(ScoreOf(UserRank(THURSDAY, "p1")), 8640010);
  ExpectSuccess(PostScore(THURSDAY, "p1", 5000));  // cleared
  EXPECT_EQ(ScoreOf(UserRank(THURSDAY, "p1")), 5000);
  const Reply worse = PostScore(THURSDAY, "p1", 6000);
  ExpectSuccess(worse);
  // The answer carries the score that was kept, not the 6000 that was sent.
  EXPECT_EQ(worse.body["score"], 5000);
  ExpectSuccess(PostScore(THURSDAY, "p1", 8640010));  // a replay started
  EXPECT_EQ(ScoreOf(UserRank(THURSDAY, "p1")), 5000);
  ExpectSuccess(PostScore(THURSDAY, "p1", 4000));
  const Reply r = UserRank(THURSDAY, "p1");
  EXPECT_EQ(ScoreOf(r), 4000);
  EXPECT_EQ(RankOf(r), 1);
  EXPECT_EQ(TotalOf(Count(THURSDAY)), 1) << "one entry per user per board";
  // Other boards are other boards.
  EXPECT_EQ(RankOf(UserRank(MONDAY, "p1")), 0);
}

TEST_P(BoardTest, EqualScoresRankByTheEarlierPost) {
  PostScore(THURSDAY, "early", 700);
  clock.Advance(std::chrono::seconds(1));
  PostScore(THURSDAY, "late", 700);
  clock.Advance(std::chrono::seconds(1));
  PostScore(THURSDAY, "best", 600);
  PostScore(THURSDAY, "early", 700);  // the same score again keeps its first place in time
  EXPECT_EQ(UsersOf(Range(THURSDAY, 1, 10)), (std::vector<std::string>{"best", "early", "late"}));
  EXPECT_EQ(RankOf(UserRank(THURSDAY, "early")), 2);
  EXPECT_EQ(RankOf(UserRank(THURSDAY, "late")), 3);
  // A better score is a new post: among equals it now counts from its own time.
  PostScore(THURSDAY, "x", 650);
  // The clock has not moved since x was posted, so between equal scores at the same instant the
  // order of arrival decides. The result is 600, 650 (x), 650 (late), 700.
  PostScore(THURSDAY, "late", 650);
  EXPECT_EQ(UsersOf(Range(THURSDAY, 1, 10)), (std::vector<std::string>{"best", "x", "late", "early"}));
}

TEST_P(BoardTest, ClearCutMarkerRanksAfterEveryClearAndBeforeEveryStartedPlay) {
  PostScore(THURSDAY, "started1", 8640010);
  PostScore(THURSDAY, "c1", 3000);
  PostScore(THURSDAY, "dummy_clear_cut", 8640000);
  // One below the marker's 8640000, so it must still count as a clear.
  PostScore(THURSDAY, "c2", 8639999);  // the slowest real time
  PostScore(THURSDAY, "started2", 8640010);
  PostScore(THURSDAY, "c3", 100);
  const Reply marker = UserRank(THURSDAY, "dummy_clear_cut");
  ExpectSuccess(marker);
  // The clears are 100, 3000 and 8639999, which puts the marker at rank 4. The total of 6 cannot
  // serve as the clear count, because it includes the marker and both started plays.
  EXPECT_EQ(RankOf(marker) - 1, 3) << "the marker's rank minus one is the clear count";
  EXPECT_EQ(TotalOf(Count(THURSDAY)), 6);
  const Reply all = Range(THURSDAY, 1, 200);
  EXPECT_EQ(UsersOf(all), (std::vector<std::string>{"c3", "c1", "c2", "dummy_clear_cut", "started1", "started2"}));
  int64_t expectedRank = 1;
  for (const auto& info : all.body["userInfosByRange"]["userInfos"]) EXPECT_EQ(info["rank"], expectedRank++);
}

TEST_P(BoardTest, RangesAtTheStartInTheMiddleAndPastTheEnd) {
  // Gives u0 to u9 the scores 1000 to 1090, so rank k belongs to user k-1 with score 1000 + (k-1)
  // * 10.
  for (int i = 0; i < 10; ++i) {
    std::string user = std::to_string(i);
    user.insert(0, 1, 'u');  // not "u" + …: gcc 12 warns falsely about that temporary
    PostScore(THURSDAY, user, 1000 + i * 10);
  }
  struct Case {
    int start, size;
    std::vector<std::string> users;
  };
  // The start is a rank counted from 1. A range that runs past the end is cut short, as with {9,
  // 5}, which gives two users, and one that begins past the end is an empty success. In the last
  // case start plus size no longer fits in 32 bits.
  const std::vector<Case> cases = {
      {1, 3, {"u0", "u1", "u2"}},
      {5, 2, {"u4", "u5"}},
      {9, 5, {"u8", "u9"}},
      {10, 1, {"u9"}},
      {11, 200, {}},
      {2147483647, 200, {}},
  };
  for (const Case& c : cases) {
    const Reply r = Range(THURSDAY, c.start, c.size);
    ExpectSuccess(r);
    EXPECT_EQ(UsersOf(r), c.users) << "start " << c.start << " size " << c.size;
    EXPECT_EQ(r.body["userInfosByRange"]["factor"], THURSDAY);
    // Ranks are places on the whole board, not in the range: start 5 gives ranks 5 and 6 with
    // scores 1040 and 1050.
    int64_t rank = c.start;
    for (const auto& info : r.body["userInfosByRange"]["userInfos"]) {
      EXPECT_EQ(info["rank"], rank++);
      EXPECT_EQ(info["score"], 1000 + (info["rank"].get<int>() - 1) * 10);
    }
  }
}

TEST_P(BoardTest, BoardIsEmptiedWhenItsWeekdayBeginsInTheServersZone) {
  // Monday 00:00 in Tokyo is Sunday 15:00 UTC.
  clock.Set(At(2026, 12, 27, 14, 59, 59));
  PostScore(MONDAY, "lastweek", 1234);
  PostScore(MONDAY, "dummy_clear_cut", 8640000);
  PostScore(TUESDAY, "tuesday", 999);
  EXPECT_EQ(TotalOf(Count(MONDAY)), 2);

  clock.Set(At(2026, 12, 27, 15, 0, 0));
  EXPECT_EQ(TotalOf(Count(MONDAY)), 0);
  EXPECT_EQ(RankOf(UserRank(MONDAY, "lastweek")), 0);
  EXPECT_EQ(RankOf(UserRank(MONDAY, "dummy_clear_cut")), 0) << "the marker goes with the board";
  EXPECT_EQ(RankOf(UserRank(TUESDAY, "tuesday")), 1) << "other boards keep their day";

  PostScore(MONDAY, "monday", 2000);
  EXPECT_EQ(RankOf(UserRank(MONDAY, "monday")), 1);
  EXPECT_EQ(ScoreOf(UserRank(MONDAY, "lastweek")), 0);
  // The old entry does not come back, and the board keeps the day's plays after the day ends.
  clock.Set(At(2026, 12, 29, 1));  // Tuesday 10:00 in Tokyo
  EXPECT_EQ(TotalOf(Count(MONDAY)), 1);
  EXPECT_EQ(UsersOf(Range(MONDAY, 1, 10)), std::vector<std::string>{"monday"});
  // The Tuesday board began its new day too.
  EXPECT_EQ(TotalOf(Count(TUESDAY)), 0);
}

TEST_P(BoardTest, UnknownOrMissingKeyIsRefusedAndChangesNothing) {
  // In turn: another key, an empty one, one a character short, one a character long, one in lower
  // case, one with an encoded slash, and a path that ends before the key. All get the same 403, so
  // the answer does not tell how close a key was.
  const std::vector<std::string> targets = {
      "/leaderboard/v2.0/appkeys/WRONGKEY00000001/factors/4/users/p/score",
      "/leaderboard/v2.0/appkeys//factors/4/users/p/score",
      "/leaderboard/v2.0/appkeys/TESTKEY00000001/factors/4/users/p/score",  // a prefix of the key
      "/leaderboard/v2.0/appkeys/TESTKEY0000000011/factors/4/users/p/score",
      "/leaderboard/v2.0/appkeys/testkey000000001/factors/4/users/p/score",
      "/leaderboard/v2.0/appkeys/TESTKEY0000000%2F1/factors/9/users/p/score",
      "/leaderboard/v2.0/appkeys",
  };
  for (const std::string& t : targets) {
    // The body is a valid score, so the key is the only reason to refuse it.
    const Reply post = server->Post(t, "{\"score\":1,\"transactionId\": 0}");
    EXPECT_EQ(post.status, 403) << t;
    EXPECT_EQ(post.body["header"]["isSuccessful"], false) << t;
    EXPECT_FALSE(post.body.contains("userInfo"));
  }
  const Reply get = server->Get("/leaderboard/v2.0/appkeys/WRONGKEY00000001/factors/4/user-count");
  EXPECT_EQ(get.status, 403);
  EXPECT_EQ(get.body["header"]["isSuccessful"], false);
  // A bad key is refused before the input is looked at.
  EXPECT_EQ(server->Get("/leaderboard/v2.0/appkeys/WRONGKEY00000001/factors/2/users?start=0&size=0").status, 403);
  EXPECT_EQ(TotalOf(Count(THURSDAY)), 0);
}

TEST_P(BoardTest, BadInputIsRefusedWithAnUnsuccessfulHeader) {
  const std::string users = Base(THURSDAY) + "/users";
  const std::string post = Base(THURSDAY) + "/users/p1/score";
  struct Case {
    std::string method, target, body;
  };
  // One character over the longest user id that is accepted.
  const std::string longId(129, 'a');
  // The list runs through factors that are not boards, malformed user ids, missing, mixed or
  // repeated parameters, ranges out of bounds, and bad bodies. The score 18446744073709551615 is
  // the largest unsigned 64-bit number, which would turn into -1 if it were simply converted to a
  // signed one. An unknown field such as rank is refused too.
  const std::vector<Case> cases = {
      {"GET", Base(2) + "/user-count", ""},
      {"GET", Base(0) + "/user-count", ""},
      {"GET", Base(8) + "/user-count", ""},
      {"GET", "/leaderboard/v2.0/appkeys/" + std::string(KEY) + "/factors/x/user-count", ""},
      {"GET", "/leaderboard/v2.0/appkeys/" + std::string(KEY) + "/factors/-1/user-count", ""},
      {"GET", users + "?userId=" + longId, ""},
      {"GET", users + "?userId=", ""},
      {"GET", users + "?userId=a%2Fb", ""},
      {"GET", users + "?userId=a%20b", ""},
      {"GET", users + "?userId=%zz", ""},
      {"GET", users, ""},
      {"GET", users + "?start=1", ""},
      {"GET", users + "?start=0&size=1", ""},
      {"GET", users + "?start=-1&size=1", ""},
      {"GET", users + "?start=1&size=0", ""},
      {"GET", users + "?start=1&size=201", ""},
      {"GET", users + "?start=1&size=1.5", ""},
      {"GET", users + "?start=2147483648&size=1", ""},
      {"GET", users + "?start=1&size=1&userId=p1", ""},
      {"GET", users + "?userId=p1&userId=p2", ""},
      {"POST", Base(THURSDAY) + "/users/" + longId + "/score", "{\"score\":1,\"transactionId\": 0}"},
      {"POST", Base(THURSDAY) + "/users/a%21b/score", "{\"score\":1,\"transactionId\": 0}"},
      {"POST", post, "{\"score\":-1,\"transactionId\": 0}"},
      {"POST", post, "{\"score\":2147483648,\"transactionId\": 0}"},
      {"POST", post, "{\"score\":18446744073709551615,\"transactionId\": 0}"},
      {"POST", post, "{\"score\":1.5,\"transactionId\": 0}"},
      {"POST", post, "{\"score\":\"12\",\"transactionId\": 0}"},
      {"POST", post, "{\"transactionId\": 0}"},
      {"POST", post, "{\"score\":1,\"transactionId\": 0,\"rank\":1}"},
      {"POST", post, "[1]"},
      {"POST", post, "score=1"},
      {"POST", post, ""},
  };
  for (const Case& c : cases) {
    const Reply r = c.method == "GET" ? server->Get(c.target) : server->Post(c.target, c.body);
    EXPECT_EQ(r.status, 400) << c.method << " " << c.target << " " << c.body;
    EXPECT_EQ(r.body["header"]["isSuccessful"], false) << c.target;
  }
  EXPECT_EQ(TotalOf(Count(THURSDAY)), 0) << "nothing refused was written";
  // The edges that are fine.
  ExpectSuccess(PostScore(THURSDAY, std::string(128, 'Z'), 0));
  ExpectSuccess(PostScore(THURSDAY, "A-b_c.9", 2147483647));
  ExpectSuccess(Range(THURSDAY, 1, 200));
  // A known path with the wrong method gets 405, and an unknown path under a valid board gets 404.
  EXPECT_EQ(server->Get(Base(THURSDAY) + "/users/p1/score").status, 405);
  EXPECT_EQ(server->Post(Base(THURSDAY) + "/user-count", "").status, 405);
  EXPECT_EQ(server->Get(Base(THURSDAY) + "/nothing").status, 404);
}

TEST_P(BoardTest, BodiesOverFourKilobytesAreRefused) {
  const std::string body = "{\"score\":42,\"transactionId\": 0}";
  // Spaces after the JSON leave it valid, so the two posts differ only in length: exactly 4096
  // bytes pass and 4097 do not.
  const std::string fits = body + std::string(4096 - body.size(), ' ');
  ExpectSuccess(server->Post(Base(THURSDAY) + "/users/p1/score", fits));
  const Reply tooLarge = server->Post(Base(THURSDAY) + "/users/p2/score", fits + " ");
  EXPECT_EQ(tooLarge.status, 413);
  EXPECT_EQ(tooLarge.body["header"]["isSuccessful"], false);
  // Only p1 is on the board, so the refused post wrote nothing.
  EXPECT_EQ(TotalOf(Count(THURSDAY)), 1);
}

INSTANTIATE_TEST_SUITE_P(Stores, BoardTest, StoreCases(), StoreName);

}  // namespace
}  // namespace jamgrid::server::testing
