// A jamgrid-server whose clock is off the Redis host's keeps what it writes: Redis expires keys by
// its own clock, so the server must only ever tell it how long a key has left.
#include <httplib.h>

#include "BoardServerFixture.h"

namespace jamgrid::server::testing {
namespace {

using std::chrono::days;
using std::chrono::milliseconds;

// The Redis host's own clock: the one it expires keys by.
TimePoint RedisHostNow(int port) {
  const std::vector<std::string> t = testsupport::RedisAsk(port, {"TIME"});
  if (t.size() != 2) throw std::runtime_error("the test's redis-server does not tell its time");
  return TimePoint(std::chrono::seconds(std::stoll(t[0])) + std::chrono::microseconds(std::stoll(t[1])));
}

Json Body(const httplib::Result& r) {
  if (!r) throw std::runtime_error("no answer: " + httplib::to_string(r.error()));
  return Json::parse(r->body, nullptr, false);
}

TEST(RedisClockSkew, AServerADayOrAYearOffTheRedisHostKeepsEveryScoreSessionAndCode) {
  if (!testsupport::RedisServerProcess::Available()) GTEST_SKIP() << "redis-server is not installed";
  std::string error;
  ASSERT_TRUE(UseTimeZone("UTC", error)) << error;
  for (const days offset : {days(-366), days(-1), days(1), days(366)}) {
    SCOPED_TRACE("server clock off the Redis host's by " + std::to_string(offset.count()) + " days");
    testsupport::RedisServerProcess redis;
    RedisAddress address;
    ASSERT_TRUE(ParseRedisUrl(redis.Url(), address, error)) << error;
    RedisStore store(address);
    ManualClock clock(RedisHostNow(redis.Port()) + offset);
    ServerOptions options;
    options.rateLimitPerMinute = 0;
    BoardServer server(store, clock, options);

    // Today's board by the server's own calendar.
    const int factor = FACTOR_OF_WEEKDAY[LocalWeekday(clock.Now())];
    const std::string base = "/leaderboard/v2.0/appkeys/" + std::string(KEY) + "/factors/" + std::to_string(factor);
    ASSERT_EQ(server.Post(base + "/users/p1/score", "{\"score\":4321,\"transactionId\":0}").status, 200);

    httplib::Client client("127.0.0.1", server.Port());
    const std::string token = Body(client.Post("/games/v1/sign-in", Json{{"secret", std::string(64, 'a')}}.dump(),
                                               "application/json"))
                                  .value("token", "");
    ASSERT_FALSE(token.empty());
    const httplib::Headers auth = {{"Authorization", "Bearer " + token}};
    const std::string code = Body(client.Post("/games/v1/link-codes", auth, "", "application/json")).value("code", "");
    ASSERT_FALSE(code.empty());

    // Whatever the skew, every key lives for the time the server meant, give or take the grace
    // Redis is given to sweep: a week and a day for a board, a day or so for a session or a code.
    const std::vector<std::string> keys = testsupport::RedisAsk(redis.Port(), {"KEYS", "jamgrid:*"});
    ASSERT_FALSE(keys.empty());
    for (const std::string& key : keys) {
      const std::vector<std::string> pttl = testsupport::RedisAsk(redis.Port(), {"PTTL", key});
      ASSERT_EQ(pttl.size(), 1u) << key;
      const int64_t ttl = std::stoll(pttl[0]);
      if (ttl == -1) continue;  // accounts and saves do not expire
      EXPECT_GT(ttl, milliseconds(std::chrono::hours(1)).count()) << key;
      EXPECT_LE(ttl, milliseconds(days(8)).count()) << key;
    }

    // Read back a little later by the server's clock: nothing has gone.
    clock.Advance(std::chrono::minutes(5));
    const Json rank = Body(client.Get((base + "/users?userId=p1").c_str()));
    EXPECT_EQ(rank["userInfo"]["score"], 4321);
    EXPECT_EQ(rank["userInfo"]["rank"], 1);
    EXPECT_EQ(Body(client.Get((base + "/user-count").c_str()))["resultInfo"]["totalCount"], 1);
    const auto save = client.Get("/games/v1/saves/USER_DATA", auth);
    ASSERT_TRUE(save);
    EXPECT_EQ(save->status, 200) << "the session is still good";
    const auto joined = client.Post("/games/v1/link", Json{{"code", code}, {"secret", std::string(64, 'b')}}.dump(),
                                    "application/json");
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->status, 200) << "the link code is still good: " << joined->body;
  }
}

TEST(RedisClockSkew, TimeLeftIsTheServersOwnAndNeverBelowTheFloor) {
  EXPECT_EQ(RedisTtlMs(10'000'000, 1'000'000), 9'000'000);
  EXPECT_EQ(RedisTtlMs(1'000'000, 1'000'000), MIN_REDIS_TTL_MS);
  EXPECT_EQ(RedisTtlMs(0, 1'000'000), MIN_REDIS_TTL_MS) << "a moment already past by the server's clock";
}

}  // namespace
}  // namespace jamgrid::server::testing
