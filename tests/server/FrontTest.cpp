// What every answer shares: the Date header, the rate limit, the access log.
#include "BoardServerFixture.h"
#include "LeaderboardRequest.h"

#include <set>

namespace jamgrid::server::testing {
namespace {

// Sends requests to a running server and checks what does not depend on the route: the date, the
// request limit and the lines of the access log. The tests set or advance the fixture's clock, so
// dates and refills can be compared exactly instead of within a margin. RateLimitTest overrides
// Options() to give its server a small limit. MaskAppKey is also called directly, with no server
// involved.
class FrontTest : public BoardTest {};

TEST_P(FrontTest, EveryAnswerCarriesTheServersDate) {
  clock.Set(At(2026, 12, 24, 3, 4, 5));
  // Only the length matters: 5000 bytes are over the limit for this route, so the 413 below is an
  // answer given without a usable score.
  const std::string big(5000, ' ');
  const std::vector<std::pair<std::string, int>> gets = {
      {"/robots.txt", 200},
      {"/version", 200},
      {"/healthz", 200},
      {"/", 200},
      {Base(4) + "/user-count", 200},
      {Base(2) + "/user-count", 400},
      {"/leaderboard/v2.0/appkeys/NOPE/factors/4/user-count", 403},
      {"/no/such/page", 404},
  };
  for (const auto& [target, status] : gets) {
    const Reply r = server->Get(target);
    EXPECT_EQ(r.status, status) << target;
    // With an empty string as the fallback, an answer that lacks the header fails the comparison
    // and names its target.
    EXPECT_EQ(httplib::detail::get_header_value(r.headers, "Date", 0, ""), std::string("Thu, 24 Dec 2026 03:04:05 GMT"))
        << target;
  }
  const Reply tooLarge = server->Post(Base(4) + "/users/p/score", big);
  EXPECT_EQ(tooLarge.status, 413);
  EXPECT_EQ(httplib::detail::get_header_value(tooLarge.headers, "Date", 0, ""), std::string("Thu, 24 Dec 2026 03:04:05 GMT"));
}

TEST_P(FrontTest, TimeSourceVersionAndHealth) {
  const Reply robots = server->Get("/robots.txt");
  EXPECT_EQ(robots.status, 200);
  const Reply version = server->Get("/version");
  EXPECT_EQ(version.body["name"], "jamgrid-server");
  EXPECT_EQ(version.body["version"], SERVER_VERSION);
  EXPECT_EQ(server->Get("/healthz").body["status"], "ok");
}

TEST_P(FrontTest, AccessLogMasksTheKeyInEveryLine) {
  PostScore(4, "p1", 100);
  UserRank(4, "p1");
  server->Get("/leaderboard/v2.0/appkeys/SOMEOTHERKEY0001/factors/4/user-count");
  server->Get("/version");
  // This has to stay the last use of the server, since the call stops it before handing back the
  // log.
  const std::string log = server->StopAndReadAccessLog();
  EXPECT_EQ(log.find(KEY), std::string::npos);
  EXPECT_EQ(log.find("SOMEOTHERKEY0001"), std::string::npos) << "a wrong key is a secret too";
  std::stringstream lines(log);
  std::string line;
  std::vector<Json> records;
  while (std::getline(lines, line)) records.push_back(Json::parse(line));
  // PostScore and UserRank make one request each and the two Get calls make the rest, hence four.
  // The count also catches a repeated line, which the set below would swallow.
  ASSERT_EQ(records.size(), 4u);
  // Each request has a connection of its own, so the lines may come in any order.
  std::set<std::string> seen;
  for (const Json& r : records) {
    seen.insert(r["method"].get<std::string>() + " " + r["path"].get<std::string>() + " " +
                std::to_string(r["status"].get<int>()));
  }
  EXPECT_EQ(seen, (std::set<std::string>{"POST /leaderboard/v2.0/appkeys/***/factors/4/users/p1/score 200",
                                         "GET /leaderboard/v2.0/appkeys/***/factors/4/users?userId=p1 200",
                                         "GET /leaderboard/v2.0/appkeys/***/factors/4/user-count 403",
                                         "GET /version 200"}));
  for (const Json& r : records) {
    EXPECT_EQ(r["client"], "127.0.0.1");
    EXPECT_EQ(r["time"].get<std::string>().substr(0, 11), "2026-12-24T");
    EXPECT_GE(r["durationMs"].get<double>(), 0.0);
  }
}

class RateLimitTest : public BoardTest {
 protected:
  ServerOptions Options() override {
    ServerOptions o;
    o.rateLimitPerMinute = 3;
    return o;
  }
};

// Three requests a minute means one comes back every 20 seconds. The clock stands still between
// calls, so the fourth request finds nothing regained.
TEST_P(RateLimitTest, RequestsPastTheLimitGet429UntilTheBucketRefills) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Count(4).status, 200) << i;
  const Reply refused = Count(4);
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(refused.body["header"]["isSuccessful"], false);
  // A post is refused after nothing but counts, which shows that reads and writes draw on the same
  // allowance.
  EXPECT_EQ(PostScore(4, "p1", 10).status, 429);
  EXPECT_EQ(server->Get("/healthz").status, 200) << "health checks are never limited";
  clock.Advance(std::chrono::seconds(20));  // three a minute: one more
  EXPECT_EQ(PostScore(4, "p1", 10).status, 200);
  EXPECT_EQ(Count(4).status, 429);
  // Five minutes at three a minute would give 15 requests, yet the fourth one below is refused
  // because the bucket is capped at 3.
  clock.Advance(std::chrono::minutes(5));  // the bucket holds no more than the limit
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Count(4).status, 200) << i;
  EXPECT_EQ(Count(4).status, 429);
}

INSTANTIATE_TEST_SUITE_P(Stores, FrontTest, ::testing::Values(StoreKind::Sqlite), StoreName);
INSTANTIATE_TEST_SUITE_P(Stores, RateLimitTest, ::testing::Values(StoreKind::Sqlite, StoreKind::Redis), StoreName);

TEST(MaskAppKey, ReplacesTheKeySegmentWhateverItHolds) {
  // The masked segment ends at a slash, at a question mark or at the end of the text, and what
  // follows is kept. An empty segment is masked as well, while a path without one comes back
  // unchanged.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/leaderboard/v2.0/appkeys/ABCDEFGH12345678/factors/1/user-count",
       "/leaderboard/v2.0/appkeys/***/factors/1/user-count"},
      {"/leaderboard/v2.0/appkeys/ABC?x=1", "/leaderboard/v2.0/appkeys/***?x=1"},
      {"/leaderboard/v2.0/appkeys/ABCDEFGH12345678", "/leaderboard/v2.0/appkeys/***"},
      {"/leaderboard/v2.0/appkeys//factors", "/leaderboard/v2.0/appkeys/***/factors"},
      {"/version", "/version"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(MaskAppKey(in), out);
}

}  // namespace
}  // namespace jamgrid::server::testing
