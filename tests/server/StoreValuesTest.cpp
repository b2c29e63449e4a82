// What both stores must hold whatever they are given or hold already: every allowed score exactly,
// progress that can always be listed, and reads (and /healthz) that go on while writes fail.
#include <hiredis/hiredis.h>
#include <httplib.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <filesystem>

#include "BoardServerFixture.h"
#include "GameServices.h"

namespace jamgrid::server::testing {
namespace {

// Writes behind the store's back: SQL on the SQLite file, or commands to the test's Redis.
class BehindTheBack {
 public:
  explicit BehindTheBack(StoreUnderTest& store, StoreKind kind) : kind(kind) {
    if (kind == StoreKind::Sqlite) {
      if (sqlite3_open(store.SqliteFile().c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open the file");
      sqlite3_busy_timeout(db, 10000);
    } else {
      RedisAddress a;
      std::string error;
      if (!ParseRedisUrl(store.RedisUrl(), a, error)) throw std::runtime_error(error);
      redis = redisConnect(a.host.c_str(), a.port);
      if (!redis || redis->err) throw std::runtime_error("cannot reach the test's redis-server");
    }
  }
  ~BehindTheBack() {
    if (db) sqlite3_close(db);
    if (redis) redisFree(redis);
  }
  void Sql(const std::string& sql) {
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  }
  // The reply as text (an error reply too).
  std::string Redis(const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    std::vector<size_t> lengths;
    for (const auto& a : args) {
      argv.push_back(a.c_str());
      lengths.push_back(a.size());
    }
    auto* r = static_cast<redisReply*>(redisCommandArgv(redis, static_cast<int>(argv.size()), argv.data(), lengths.data()));
    if (!r) throw std::runtime_error("redis command failed");
    std::string text = r->str ? std::string(r->str, r->len) : std::to_string(r->integer);
    freeReplyObject(r);
    return text;
  }
  // Sets one achievement's stored progress to raw text.
  void StoreProgressText(const std::string& account, const std::string& achievement, const std::string& text) {
    if (kind == StoreKind::Sqlite) {
      Sql("UPDATE gs_progress SET progress = '" + text + "' WHERE account = '" + account + "' AND achievement = '" +
          achievement + "'");
    } else {
      Redis({"HSET", "jamgrid:gs:progress:" + account, achievement, text});
    }
  }

 private:
  StoreKind kind;
  sqlite3* db = nullptr;
  redisContext* redis = nullptr;
};

class StoreValuesTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    // One answer before the test: the server is then surely serving, so stopping it at the end of
    // a test that only calls the store cannot come before it starts (and leave it running).
    if (!IsSkipped()) {
      ASSERT_EQ(server->Get("/healthz").status, 200);
    }
  }
  int64_t NowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock.Now().time_since_epoch()).count();
  }
};

TEST_P(StoreValuesTest, EveryScoreUpToTwoToThe53MinusOneReadsBackExactlyAndTiesKeepPostOrder) {
  LeaderboardStore& s = store->Get();
  const BoardId board = CurrentBoard(4, clock.Now());
  const int64_t top = MAX_STORED_SCORE;  // 9007199254740991
  const int64_t now = NowMs();
  s.Post(board, "max-first", top, now);
  s.Post(board, "max-second", top, now + 1);
  s.Post(board, "below", top - 1, now + 2);
  s.Post(board, "odd", top - 2, now + 3);
  s.Post(board, "zero", 0, now + 4);
  const std::vector<std::pair<std::string, int64_t>> order = {
      {"zero", 0}, {"odd", top - 2}, {"below", top - 1}, {"max-first", top}, {"max-second", top}};
  const std::vector<BoardEntry> range = s.Range(board, 1, 10);
  ASSERT_EQ(range.size(), order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(range[i].userId, order[i].first);
    EXPECT_EQ(range[i].score, order[i].second) << order[i].first;
    const auto rank = s.Rank(board, order[i].first);
    ASSERT_TRUE(rank);
    EXPECT_EQ(rank->rank, static_cast<int64_t>(i) + 1);
    EXPECT_EQ(rank->score, order[i].second);
  }
  // A worse post keeps the exact stored score.
  EXPECT_EQ(s.Post(board, "max-first", top, now + 9).score, top);

  GameStore& g = s.Games();
  EXPECT_EQ(g.RaiseScore("B", "a", top), top);
  EXPECT_EQ(g.RaiseScore("B", "b", top - 1), top - 1);
  EXPECT_EQ(g.RaiseScore("B", "c", top), top);
  const std::vector<ScoreEntry> best = g.ScoreTop("B", 5);
  ASSERT_EQ(best.size(), 3u);
  EXPECT_EQ(best[0].account, "a");
  EXPECT_EQ(best[1].account, "c");
  EXPECT_EQ(best[1].score, top);
  EXPECT_EQ(best[2].score, top - 1);
  EXPECT_EQ(g.ScoreRank("B", "b")->score, top - 1);

  // Anything else is refused and leaves nothing behind.
  for (const int64_t bad : {top + 1, top + 2, std::numeric_limits<int64_t>::max(), int64_t{-1}}) {
    EXPECT_THROW(s.Post(board, "bad", bad, now), std::out_of_range) << bad;
    EXPECT_THROW(g.RaiseScore("B", "bad", bad), std::out_of_range) << bad;
  }
  EXPECT_FALSE(s.Rank(board, "bad"));
  EXPECT_FALSE(g.ScoreRank("B", "bad"));
  EXPECT_EQ(s.Count(board), 5);

  if (GetParam().kind == StoreKind::Redis) {
    // What an unbounded post of 9223372036854775807 left on an all-time board before (kept
    // negated): it reads as the highest allowed score, not as a wrapped negative one.
    BehindTheBack raw(*store, StoreKind::Redis);
    raw.Redis({"ZADD", "jamgrid:{gsboard:B}:scores", "-9223372036854775807", "forged"});
    EXPECT_EQ(g.ScoreRank("B", "forged")->score, top);
    EXPECT_EQ(g.ScoreTop("B", 1)[0].score, top);
  }
}

TEST_P(StoreValuesTest, StoredProgressThatCannotBeReadNeverMakesTheListUnreadable) {
  GameStore& g = store->Get().Games();
  // A denormal is a number from 0 to 100 like any other, and reads back as itself.
  EXPECT_EQ(g.RaiseProgress("acct", "tiny", 1e-320), 1e-320);
  // Seventeen digits, kept as they are when a lower value is reported.
  EXPECT_EQ(g.RaiseProgress("acct", "third", 100.0 / 3), 100.0 / 3);
  EXPECT_EQ(g.RaiseProgress("acct", "third", 10), 100.0 / 3);
  g.RaiseProgress("acct", "garbage", 5);
  g.RaiseProgress("acct", "huge", 5);
  g.RaiseProgress("other", "garbage", 7);
  BehindTheBack raw(*store, GetParam().kind);
  raw.StoreProgressText("acct", "garbage", "not a number");
  raw.StoreProgressText("acct", "huge", "250");

  std::map<std::string, double> listed;
  ASSERT_NO_THROW(listed = g.Progress("acct"));
  EXPECT_EQ(listed.at("tiny"), 1e-320);
  EXPECT_EQ(listed.at("third"), 100.0 / 3);
  EXPECT_EQ(listed.count("garbage") ? listed.at("garbage") : 0.0, 0.0);
  EXPECT_EQ(listed.at("huge"), 100.0);
  EXPECT_EQ(g.Progress("other").at("garbage"), 7);  // another account's row is its own
  // The next report replaces what could not be read.
  EXPECT_EQ(g.RaiseProgress("acct", "garbage", 20), 20);
  EXPECT_EQ(g.Progress("acct").at("garbage"), 20);
}

TEST_P(StoreValuesTest, ADenormalProgressOverHttpIsAnsweredAndTheListStaysReadable) {
  httplib::Client c("127.0.0.1", server->Port());
  const auto signIn = c.Post("/games/v1/sign-in", Json{{"secret", std::string(64, 'd')}}.dump(), "application/json");
  ASSERT_TRUE(signIn);
  ASSERT_EQ(signIn->status, 200);
  const httplib::Headers auth = {{"Authorization", "Bearer " + Json::parse(signIn->body)["token"].get<std::string>()}};
  const std::string id = DefaultAchievementIds().front();
  const auto raised = c.Post("/games/v1/achievements/" + id, auth, R"({"progress":1e-320})", "application/json");
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->status, 200) << raised->body;
  const auto list = c.Get("/games/v1/achievements", auth);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->status, 200) << list->body;
  EXPECT_EQ(Json::parse(list->body)["achievements"][0]["progress"], 1e-320);
}

// Makes the store's writes fail while it still reads: a file-size limit on this process for SQLite
// (writes past the end of its files fail as on a full disk), a memory limit for Redis.
class WritesRefused {
 public:
  WritesRefused(StoreUnderTest& store, StoreKind kind) : raw(store, kind), kind(kind) {
    if (kind == StoreKind::Sqlite) {
      // No file may grow: the write-ahead log, where every commit goes, fills up as on a full
      // disk, while what is already there can still be read and rewritten.
      std::uintmax_t largest = 0;
      for (const char* suffix : {"", "-wal", "-shm"}) {
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(store.SqliteFile() + suffix, ec);
        if (!ec) largest = std::max(largest, size);
      }
      getrlimit(RLIMIT_FSIZE, &before);
      previous = signal(SIGXFSZ, SIG_IGN);
      rlimit limit = before;
      limit.rlim_cur = static_cast<rlim_t>(largest);
      setrlimit(RLIMIT_FSIZE, &limit);
    } else {
      raw.Redis({"CONFIG", "SET", "maxmemory", "1"});
    }
  }
  ~WritesRefused() { Lift(); }
  void Lift() {
    if (lifted) return;
    lifted = true;
    if (kind == StoreKind::Sqlite) {
      setrlimit(RLIMIT_FSIZE, &before);
      signal(SIGXFSZ, previous);
    } else {
      raw.Redis({"CONFIG", "SET", "maxmemory", "0"});
    }
  }

 private:
  BehindTheBack raw;
  StoreKind kind;
  rlimit before{};
  sighandler_t previous = SIG_DFL;
  bool lifted = false;
};

TEST_P(StoreValuesTest, WhileWritesFailReadsAndHealthAnswerAndBothRecoverOnTheirOwn) {
  ASSERT_EQ(PostScore(4, "early", 300).status, 200);
  ASSERT_EQ(PostScore(4, "later", 400).status, 200);
  ASSERT_EQ(server->Get("/healthz").body["status"], "ok");
  WritesRefused refused(*store, GetParam().kind);

  // Posts go through until the room left is used up (at once on Redis), then answer a clear 503.
  Reply post;
  int posted = 0;
  for (; posted < 500; ++posted) {
    post = PostScore(4, "filler" + std::to_string(posted), 5000 + posted);
    if (post.status != 200) break;
  }
  ASSERT_EQ(post.status, 503);
  EXPECT_FALSE(post.body["header"]["isSuccessful"].get<bool>());
  EXPECT_THROW(store->Get().Games().CommitSave("acct", "USER_DATA", 0, std::string(64 * 1024, 'x')), StoreError);
  // Reads answer as before.
  const Reply rank = UserRank(4, "later");
  EXPECT_EQ(rank.status, 200);
  EXPECT_EQ(rank.body["userInfo"]["rank"], 2);
  EXPECT_EQ(Count(4).body["resultInfo"]["totalCount"], 2 + posted);
  EXPECT_EQ(Range(4, 1, 10).body["userInfosByRange"]["userInfos"].size(), std::min(10, 2 + posted));
  const Reply health = server->Get("/healthz");
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(health.body["status"], "writes failing");

  // Room again: /healthz clears by the store's own probe, with no player's write.
  refused.Lift();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  Reply after = server->Get("/healthz");
  while (after.body["status"] != "ok" && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    after = server->Get("/healthz");
  }
  EXPECT_EQ(after.status, 200);
  EXPECT_EQ(after.body["status"], "ok");
  EXPECT_EQ(PostScore(4, "newcomer", 100).status, 200);
  EXPECT_EQ(UserRank(4, "newcomer").body["userInfo"]["rank"], 1);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreValuesTest, ::testing::Values(StoreKind::Sqlite, StoreKind::Redis), StoreName);

}  // namespace
}  // namespace jamgrid::server::testing
