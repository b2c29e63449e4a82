// Redis behind Sentinel: the store finds the primary, follows it through a failover, waits for
// replicas when told to, and several servers on one Redis answer alike at once.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "RedisSentinel.h"
#include "RedisStore.h"
#include "support/ServerProcesses.h"

namespace jamgrid::server {
namespace {

using testsupport::JamgridServerProcess;
using testsupport::RedisAsk;
using testsupport::RedisSentinelProcess;
using testsupport::RedisServerProcess;
using testsupport::ValueAfter;
using testsupport::WaitUntil;
using Json = nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* LOCAL_KEY = "JAMGRIDLOCAL0001";
constexpr const char* SKIP_WHY = "redis-server or redis-sentinel is not installed (bash scripts/deps installs them)";

bool SentinelAvailable() { return RedisServerProcess::Available() && RedisSentinelProcess::Available(); }

std::string Loopback(int port) { return "127.0.0.1:" + std::to_string(port); }

std::string Board(int factor) {
  return "/leaderboard/v2.0/appkeys/" + std::string(LOCAL_KEY) + "/factors/" + std::to_string(factor);
}

// prefix + number; "u" + std::to_string(i) makes gcc 12 warn falsely about the temporary.
std::string Name(const std::string& prefix, int n) {
  std::string s = prefix;
  s += std::to_string(n);
  return s;
}

int PostScore(httplib::Client& c, int factor, const std::string& user, int64_t score) {
  const auto r = c.Post((Board(factor) + "/users/" + user + "/score").c_str(),
                        "{\"score\":" + std::to_string(score) + ",\"transactionId\": 0}", "application/json");
  return r ? r->status : -1;
}

Json GetJson(httplib::Client& c, const std::string& target, const httplib::Headers& headers = {}) {
  const auto r = c.Get(target.c_str(), headers);
  if (!r) return Json();
  return Json::parse(r->body, nullptr, false);
}

// Every entry of a board as one server reads it: user → score.
std::map<std::string, int64_t> WholeBoard(httplib::Client& c, int factor) {
  std::map<std::string, int64_t> out;
  const int64_t count = GetJson(c, Board(factor) + "/user-count")["resultInfo"]["totalCount"].get<int64_t>();
  for (int64_t start = 1; start <= count; start += 200) {
    const Json page = GetJson(c, Board(factor) + "/users?start=" + std::to_string(start) + "&size=200");
    for (const Json& e : page["userInfosByRange"]["userInfos"]) out[e["userId"]] = e["score"].get<int64_t>();
  }
  return out;
}

TEST(SentinelUrl, ReadsSentinelsMasterDatabaseAndBothPasswordsAndNamesNoPasswordInItsErrors) {
  SentinelUrl u;
  std::string error;
  ASSERT_TRUE(ParseSentinelUrl("redis-sentinel://10.0.0.5:26379,[::1]:26380,s3.example:26381/jamgrid", u, error))
      << error;
  EXPECT_EQ(u.sentinels, (std::vector<std::pair<std::string, int>>{
                             {"10.0.0.5", 26379}, {"::1", 26380}, {"s3.example", 26381}}));
  EXPECT_EQ(u.master, "jamgrid");
  EXPECT_EQ(u.data.db, 0);
  EXPECT_TRUE(u.data.password.empty());
  EXPECT_TRUE(u.sentinelPassword.empty());

  ASSERT_TRUE(ParseSentinelUrl("redis-sentinel://app:p@ss?w@h:1/main.store/3?sentinel-password=s3cr=t&sentinel-user=sen",
                               u, error))
      << error;
  EXPECT_EQ(u.data.user, "app");
  EXPECT_EQ(u.data.password, "p@ss?w");
  EXPECT_EQ(u.master, "main.store");
  EXPECT_EQ(u.data.db, 3);
  EXPECT_EQ(u.sentinelPassword, "s3cr=t");
  EXPECT_EQ(u.sentinelUser, "sen");

  const std::vector<std::pair<std::string, std::string>> bad = {
      {"redis://h:1/jamgrid", "redis-sentinel://HOST:PORT"},
      {"redis-sentinel://h:1", "redis-sentinel://HOST:PORT"},
      {"redis-sentinel://h/jamgrid", "redis-sentinel://HOST:PORT"},
      {"redis-sentinel://h:1,/jamgrid", "redis-sentinel://HOST:PORT"},
      {"redis-sentinel://h:70000/jamgrid", "redis-sentinel://HOST:PORT"},
      {"redis-sentinel://h:1/", "master name"},
      {"redis-sentinel://h:1/bad name", "master name"},
      {"redis-sentinel://h:1/jamgrid/x", "database must be a number"},
      {"redis-sentinel://secretpw@h:1/jamgrid", "[USER]:PASSWORD@"},
      {"redis-sentinel://:pw@h:1/jamgrid?sentinel-user=secretpw", "sentinel-user goes with sentinel-password"},
      {"redis-sentinel://h:1/jamgrid?password=secretpw", "only ?sentinel-password"},
      {"redis-sentinel://h:1/jamgrid?sentinel-password=x&secretpw", "only ?sentinel-password"},
  };
  for (const auto& [url, message] : bad) {
    EXPECT_FALSE(ParseSentinelUrl(url, u, error)) << url;
    EXPECT_NE(error.find(message), std::string::npos) << url << ": " << error;
    EXPECT_EQ(error.find("secretpw"), std::string::npos) << url << ": " << error;
  }
}

TEST(SentinelUrl, OnlyAStoreThatCanFailOverWithoutWaitingForReplicasIsWarnedAbout) {
  const std::string sentinel = "redis-sentinel://h:1/jamgrid";
  EXPECT_NE(FailoverLossWarning(sentinel, ReplicaWait{0, 1000}).find("--redis-wait-replicas 1"), std::string::npos);
  EXPECT_EQ(FailoverLossWarning(sentinel, ReplicaWait{1, 1000}), "");
  EXPECT_EQ(FailoverLossWarning("redis://h:1/0", ReplicaWait{0, 1000}), "");
  EXPECT_EQ(FailoverLossWarning("sqlite", ReplicaWait{}), "");
}

// A stand-in for the Sentinels whose answer the test moves by hand, recording what the store
// tells it.
class MovableEndpoint : public RedisEndpoint {
 public:
  explicit MovableEndpoint(int port) : port(port) {}
  RedisTarget Current() override {
    std::lock_guard lock(m);
    return {"127.0.0.1", port, generation};
  }
  bool IsCurrent(uint64_t g) const override {
    std::lock_guard lock(m);
    return g == generation;
  }
  void Lost(uint64_t g) override {
    std::lock_guard lock(m);
    lost.push_back(g);
  }
  void Opened(uint64_t, int) override { ++opened; }
  void Closed(int) override { ++closed; }
  std::string Primary() const override {
    std::lock_guard lock(m);
    return Loopback(port);
  }
  void MoveTo(int newPort) {
    std::lock_guard lock(m);
    port = newPort;
    ++generation;
  }
  std::vector<uint64_t> Losses() {
    std::lock_guard lock(m);
    return lost;
  }
  std::atomic<int> opened{0}, closed{0};

 private:
  mutable std::mutex m;
  int port;
  uint64_t generation = 1;
  std::vector<uint64_t> lost;
};

TEST(SentinelStore, AReadOnlyAnswerOrALostConnectionSendsTheStoreToLookAgainAndOldConnectionsAreDropped) {
  if (!RedisServerProcess::Available()) GTEST_SKIP() << SKIP_WHY;
  RedisServerProcess primary({"--repl-diskless-sync-delay", "0"});
  RedisServerProcess replica({"--replicaof", "127.0.0.1", std::to_string(primary.Port())});
  auto endpoint = std::make_shared<MovableEndpoint>(replica.Port());
  RedisStore store(endpoint, RedisAddress{}, ReplicaWait{}, 4);
  const BoardId board{4, 20270104, 0};

  // Pointed at a replica, as a primary just turned into one: the write fails and says why.
  EXPECT_THROW(store.Post(board, "p1", 500, 1000), StoreError);
  EXPECT_EQ(endpoint->Losses(), std::vector<uint64_t>{1});
  EXPECT_EQ(store.Primary(), Loopback(replica.Port()));
  EXPECT_EQ(store.Count(board), 0);  // reads still work there, and leave a connection in the pool

  endpoint->MoveTo(primary.Port());
  EXPECT_EQ(store.Post(board, "p1", 500, 1000).score, 500);
  EXPECT_EQ(store.Rank(board, "p1")->score, 500);
  EXPECT_EQ(store.Primary(), Loopback(primary.Port()));
  // The pooled connection to the replica was dropped, not used: only the new primary's is open.
  EXPECT_EQ(endpoint->opened - endpoint->closed, 1);

  primary.Stop();
  EXPECT_THROW(store.Rank(board, "p1"), StoreError);
  EXPECT_EQ(endpoint->Losses(), (std::vector<uint64_t>{1, 2}));
}

// A primary, `replicas` replicas and three Sentinels (quorum 2) that all know each other.
struct SentinelSetup {
  static std::vector<std::string> NodeArgs(std::vector<std::string> args) {
    for (const char* a : {"--repl-diskless-sync-delay", "0", "--appendonly", "yes", "--appendfsync", "always"})
      args.push_back(a);
    return args;
  }

  // A replica that joins (or rejoins a new primary) is sent its copy at once, not after the usual
  // wait of a few seconds for others. Every node keeps each write on disk before answering, as the
  // deployment the README describes does, so the servers start without a durability warning.
  explicit SentinelSetup(int replicaCount) : primary(std::make_unique<RedisServerProcess>(NodeArgs({}))) {
    for (int i = 0; i < replicaCount; ++i) {
      replicas.push_back(std::make_unique<RedisServerProcess>(
          NodeArgs({"--replicaof", "127.0.0.1", std::to_string(primary->Port())})));
    }
    // The Sentinels learn the replicas from the primary's INFO, so they start once all are attached.
    const bool attached = WaitUntil(20s, [&] {
      const std::vector<std::string> role = RedisAsk(primary->Port(), {"ROLE"});
      return role.size() == 2 + 3 * replicas.size();
    });
    if (!attached) throw std::runtime_error("the replicas did not attach");
    for (int i = 0; i < 3; ++i) sentinels.push_back(std::make_unique<RedisSentinelProcess>("jamgrid", primary->Port()));
    const bool known = WaitUntil(30s, [&] {
      return std::all_of(sentinels.begin(), sentinels.end(), [&](const auto& s) {
        const std::vector<std::string> m = RedisAsk(s->Port(), {"SENTINEL", "MASTER", "jamgrid"});
        return ValueAfter(m, "num-other-sentinels") == "2" &&
               ValueAfter(m, "num-slaves") == std::to_string(replicas.size());
      });
    });
    if (!known) throw std::runtime_error("the Sentinels did not find each other: " + sentinels[0]->Log());
  }
  std::string Url() const {
    std::string url = "redis-sentinel://";
    for (size_t i = 0; i < sentinels.size(); ++i) {
      if (i) url += ",";
      url += Loopback(sentinels[i]->Port());
    }
    return url + "/jamgrid";
  }
  // What the Sentinels name as the primary now ("" while they disagree).
  std::string Named() const {
    std::string named;
    for (const auto& s : sentinels) {
      const std::vector<std::string> a = RedisAsk(s->Port(), {"SENTINEL", "get-master-addr-by-name", "jamgrid"});
      const std::string here = a.size() == 2 ? a[0] + ":" + a[1] : "";
      if (here.empty() || (!named.empty() && here != named)) return "";
      named = here;
    }
    return named;
  }

  std::unique_ptr<RedisServerProcess> primary;
  std::vector<std::unique_ptr<RedisServerProcess>> replicas;
  std::vector<std::unique_ptr<RedisSentinelProcess>> sentinels;
};

TEST(SentinelStore, FindsThePrimaryTheSentinelsNameAndFollowsAManualFailover) {
  if (!SentinelAvailable()) GTEST_SKIP() << SKIP_WHY;
  SentinelSetup redis(1);
  SentinelUrl url;
  std::string error;
  ASSERT_TRUE(ParseSentinelUrl(redis.Url(), url, error)) << error;
  // The first Sentinel is away: the next one answers.
  url.sentinels.insert(url.sentinels.begin(), {"127.0.0.1", testsupport::FreeLoopbackPort()});
  RedisStore store(std::make_shared<SentinelEndpoint>(url), RedisAddress{}, ReplicaWait{}, 4);
  EXPECT_EQ(store.Primary(), Loopback(redis.primary->Port()));
  const BoardId board{2, 20270104, 0};
  ASSERT_EQ(store.Post(board, "before", 700, 1000).score, 700);
  ASSERT_TRUE(WaitUntil(10s, [&] { return RedisAsk(redis.replicas[0]->Port(), {"DBSIZE"}) == std::vector<std::string>{"3"}; }));

  // The old primary stays up, still a primary for a while: only the switch message moves the store.
  ASSERT_FALSE(RedisAsk(redis.sentinels[1]->Port(), {"SENTINEL", "FAILOVER", "jamgrid"}).empty());
  const std::string promoted = Loopback(redis.replicas[0]->Port());
  ASSERT_TRUE(WaitUntil(30s, [&] { return store.Primary() == promoted; })) << store.Primary();
  EXPECT_EQ(store.Post(board, "after", 800, 2000).score, 800);
  EXPECT_EQ(store.Rank(board, "before")->score, 700);
  EXPECT_EQ(store.Rank(board, "after")->rank, 2);
  EXPECT_EQ(store.Count(board), 2);

  // With every Sentinel away, a lost connection is made again to the primary in use, which still
  // answers as one: the Sentinels being down does not take a healthy primary away.
  for (auto& s : redis.sentinels) s->Stop();
  ASSERT_FALSE(RedisAsk(redis.replicas[0]->Port(), {"CLIENT", "KILL", "TYPE", "normal"}).empty());
  EXPECT_THROW(store.Count(board), StoreError);
  EXPECT_EQ(store.Count(board), 2);
  EXPECT_EQ(store.Primary(), promoted);
}

TEST(SentinelStore, ACallWaitingOnAHungPrimaryFailsAtTheSwitchInsteadOfAtItsTimeOut) {
  if (!SentinelAvailable()) GTEST_SKIP() << SKIP_WHY;
  SentinelSetup redis(1);
  SentinelUrl url;
  std::string error;
  ASSERT_TRUE(ParseSentinelUrl(redis.Url(), url, error)) << error;
  RedisStore store(std::make_shared<SentinelEndpoint>(url), RedisAddress{}, ReplicaWait{}, 4);
  const BoardId board{5, 20270104, 0};
  ASSERT_EQ(store.Post(board, "before", 700, 1000).score, 700);
  ASSERT_TRUE(WaitUntil(10s, [&] { return RedisAsk(redis.replicas[0]->Port(), {"DBSIZE"}) == std::vector<std::string>{"3"}; }));

  redis.primary->Freeze();
  std::string why;
  try {
    store.Post(board, "during", 600, 2000);  // waits on the hung primary until the failover
  } catch (const StoreError& e) {
    why = e.what();
  }
  // Cut by the switch (the socket closed under it), not given up after the command's time-out.
  EXPECT_NE(why.find("closed"), std::string::npos) << why;
  EXPECT_EQ(store.Primary(), Loopback(redis.replicas[0]->Port()));
  EXPECT_EQ(store.Post(board, "after", 800, 3000).score, 800);
  EXPECT_EQ(store.Rank(board, "before")->score, 700);
  redis.primary->Thaw();
}

TEST(SentinelStore, NoPrimaryFoundIsAClearErrorAtStart) {
  if (!SentinelAvailable()) GTEST_SKIP() << SKIP_WHY;
  RedisServerProcess primary;
  RedisServerProcess replica({"--replicaof", "127.0.0.1", std::to_string(primary.Port())});
  RedisSentinelProcess onReplica("jamgrid", replica.Port(), 1);  // wrongly told the replica is the primary
  struct Case {
    std::string url, message;
  };
  const std::vector<Case> cases = {
      {"redis-sentinel://" + Loopback(testsupport::FreeLoopbackPort()) + "/jamgrid", "cannot connect"},
      {"redis-sentinel://" + Loopback(onReplica.Port()) + "/other", "does not monitor \"other\""},
      {"redis-sentinel://" + Loopback(onReplica.Port()) + "/jamgrid", "answers as slave"},
      {"redis-sentinel://" + Loopback(onReplica.Port()) + "/jamgrid?sentinel-password=secretpw", "AUTH"},
  };
  for (const Case& c : cases) {
    try {
      OpenStore(c.url, "");
      ADD_FAILURE() << c.url << " opened";
    } catch (const StoreError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(c.message), std::string::npos) << c.url << ": " << what;
      EXPECT_NE(what.find("no primary for"), std::string::npos) << what;
      EXPECT_EQ(what.find("secretpw"), std::string::npos) << what;
    }
  }
}

// Posts through two servers, round-robin, while the primary is killed -9: every acknowledged post
// is on the board afterwards, read through either server, and posts fail only for a few seconds.
TEST(SentinelFailover, APrimaryKilledMidLoadLosesNoAcknowledgedPostAndPostsResumeWithinTenSeconds) {
  if (!SentinelAvailable()) GTEST_SKIP() << SKIP_WHY;
  // Two replicas: with writes waiting for one, the new primary still has one to wait for.
  SentinelSetup redis(2);
  const std::vector<std::string> flags = {"--store",       redis.Url(), "--redis-wait-replicas", "1",
                                          "--redis-wait-timeout", "500", "--rate-limit", "0", "--time-zone", "UTC"};
  JamgridServerProcess a(flags), b(flags);
  const std::vector<JamgridServerProcess*> servers = {&a, &b};
  const std::string oldPrimary = Loopback(redis.primary->Port());
  for (JamgridServerProcess* s : servers) {
    httplib::Client c(s->Host(), s->Port());
    EXPECT_EQ(GetJson(c, "/healthz"), (Json{{"status", "ok"}, {"primary", oldPrimary}}));
    EXPECT_EQ(s->ErrorLog().find("warning"), std::string::npos) << s->ErrorLog();
  }
  {
    // Without the wait the operator is told, once, at start, what a failover can cost.
    JamgridServerProcess unwaited({"--store", redis.Url()});
    EXPECT_NE(unwaited.ErrorLog().find("warning: writes are acknowledged before any replica has them"),
              std::string::npos)
        << unwaited.ErrorLog();
  }

  struct Outcome {
    std::string user;
    int64_t score;
    int status;
    std::chrono::steady_clock::time_point sent, answered;
  };
  constexpr int FACTOR = 3;
  std::mutex m;
  std::vector<Outcome> outcomes;
  std::atomic<int> acknowledged{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> posters;
  for (int t = 0; t < 4; ++t) {
    posters.emplace_back([&, t] {
      httplib::Client ca(a.Host(), a.Port()), cb(b.Host(), b.Port());
      for (httplib::Client* c : {&ca, &cb}) {
        c->set_connection_timeout(2s);
        c->set_read_timeout(15s);  // far past any WAIT or Redis time-out: a hang shows as no answer
      }
      for (int i = 0; !stop && i < 20000; ++i) {
        const std::string user = Name(Name("t", t) + "-", i);
        const int64_t score = 1000 + t * 100000 + i;
        const auto sent = std::chrono::steady_clock::now();
        const int status = PostScore(i % 2 ? cb : ca, FACTOR, user, score);
        {
          std::lock_guard lock(m);
          outcomes.push_back({user, score, status, sent, std::chrono::steady_clock::now()});
        }
        if (status == 200) ++acknowledged;
        std::this_thread::sleep_for(2ms);  // keeps the board small enough to read back whole
      }
    });
  }
  const auto stopPosters = [&] {
    stop = true;
    for (auto& p : posters) p.join();
    posters.clear();
  };

  if (!WaitUntil(20s, [&] { return acknowledged >= 200; })) {
    stopPosters();
    FAIL() << "posts did not go through before the kill: " << a.ErrorLog();
  }
  // Taken before the signal: the first posts fail before Kill() has seen the process go.
  const auto killed = std::chrono::steady_clock::now();
  redis.primary->Kill();

  // The failover is complete once the Sentinels agree on a new primary and both servers use it.
  std::string promoted;
  const bool switched = WaitUntil(30s, [&] {
    promoted = redis.Named();
    if (promoted.empty() || promoted == oldPrimary) return false;
    return std::all_of(servers.begin(), servers.end(), [&](JamgridServerProcess* s) {
      httplib::Client c(s->Host(), s->Port());
      return GetJson(c, "/healthz") == Json{{"status", "ok"}, {"primary", promoted}};
    });
  });
  const int afterSwitch = acknowledged;
  WaitUntil(10s, [&] { return acknowledged >= afterSwitch + 200; });
  stopPosters();
  ASSERT_TRUE(switched) << "no failover: " << redis.sentinels[0]->Log();
  const std::string errors = a.ErrorLog();
  SCOPED_TRACE("server log: " + errors.substr(0, 3000));

  std::optional<std::chrono::steady_clock::time_point> lastFailure;
  size_t failures = 0, answeredAfterLastFailure = 0;
  for (const Outcome& o : outcomes) {
    // A call in flight at the switch fails with an answer; none hangs or gets anything but 503.
    EXPECT_TRUE(o.status == 200 || o.status == 503) << o.user << ": " << o.status;
    if (o.status == 200) continue;
    ++failures;
    EXPECT_GE(o.answered, killed) << o.user << " failed before the kill";
    if (!lastFailure || o.answered > *lastFailure) lastFailure = o.answered;
  }
  for (const Outcome& o : outcomes) {
    if (o.status == 200 && lastFailure && o.sent > *lastFailure) ++answeredAfterLastFailure;
  }
  if (lastFailure) {
    const auto outage = std::chrono::duration_cast<std::chrono::milliseconds>(*lastFailure - killed);
    EXPECT_LE(outage.count(), 10000) << failures << " posts failed";
    EXPECT_GT(answeredAfterLastFailure, 0u);
    std::cout << "[ failover ] " << failures << " of " << outcomes.size() << " posts failed, the last "
              << outage.count() << " ms after the kill\n";
  }

  // Every acknowledged post reads back exactly through either server.
  httplib::Client ca(a.Host(), a.Port()), cb(b.Host(), b.Port());
  const std::map<std::string, int64_t> boardA = WholeBoard(ca, FACTOR), boardB = WholeBoard(cb, FACTOR);
  EXPECT_EQ(boardA, boardB);
  size_t missing = 0;
  for (const Outcome& o : outcomes) {
    if (o.status != 200) continue;
    const auto it = boardA.find(o.user);
    if (it == boardA.end() || it->second != o.score) ++missing;
  }
  EXPECT_EQ(missing, 0u) << "of " << acknowledged << " acknowledged posts";
  EXPECT_GE(boardA.size(), static_cast<size_t>(acknowledged.load()));
  // They stop cleanly, the Sentinel watch included.
  EXPECT_EQ(a.Terminate(), 0) << a.ErrorLog().substr(0, 2000);
  EXPECT_EQ(b.Terminate(), 0);
}

TEST(ReplicaWait, AWriteNoReplicaTookAnswers503AndOneThatAReplicaTookSucceeds) {
  if (!RedisServerProcess::Available()) GTEST_SKIP() << SKIP_WHY;
  RedisServerProcess redis({"--repl-diskless-sync-delay", "0"});
  testsupport::ScratchDir scratch("jamgrid-wait");
  const std::string config = scratch.Path() + "/server.json";
  std::ofstream(config) << R"({"redisWaitReplicas": 1, "redisWaitTimeoutMs": 1000, "rateLimit": 0})";
  JamgridServerProcess server({"--store", redis.Url(), "--config", config});
  httplib::Client c(server.Host(), server.Port());
  EXPECT_EQ(PostScore(c, 6, "alone", 500), 503);
  const auto signIn = c.Post("/games/v1/sign-in", Json{{"secret", std::string(64, 'b')}}.dump(), "application/json");
  ASSERT_TRUE(signIn);
  EXPECT_EQ(signIn->status, 503);
  // Not acknowledged is not undone: the write may be there, and reads answer as ever.
  EXPECT_EQ(GetJson(c, Board(6) + "/users?userId=alone")["userInfo"]["score"], 500);

  RedisServerProcess replica({"--replicaof", "127.0.0.1", std::to_string(redis.Port())});
  ASSERT_TRUE(WaitUntil(20s, [&] { return RedisAsk(redis.Port(), {"ROLE"}).size() == 5; }));
  EXPECT_EQ(PostScore(c, 6, "replicated", 400), 200);
  // WAIT answered, so the replica had it by then.
  const std::vector<std::string> keys = RedisAsk(replica.Port(), {"KEYS", "jamgrid:{board:6:*}:users"});
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(RedisAsk(replica.Port(), {"HEXISTS", keys[0], "replicated"}), std::vector<std::string>{"1"});
}

// Two servers on one Redis answer each other's writes at once: sessions, saves, boards,
// achievements and link codes live in Redis, not in either server.
TEST(TwoServers, EveryGameServiceWrittenThroughOneReadsBackThroughTheOther) {
  if (!RedisServerProcess::Available()) GTEST_SKIP() << SKIP_WHY;
  RedisServerProcess redis;
  JamgridServerProcess a({"--store", redis.Url(), "--rate-limit", "0"});
  JamgridServerProcess b({"--store", redis.Url(), "--rate-limit", "0"});
  httplib::Client ca(a.Host(), a.Port()), cb(b.Host(), b.Port());
  const auto post = [](httplib::Client& c, const std::string& path, const Json& body, const httplib::Headers& h) {
    const auto r = c.Post(path.c_str(), h, body.is_null() ? "" : body.dump(), "application/json");
    return r ? Json::parse(r->body, nullptr, false) : Json();
  };
  const Json signedIn = post(ca, "/games/v1/sign-in", Json{{"secret", std::string(64, 'c')}}, {});
  const httplib::Headers auth = {{"Authorization", "Bearer " + signedIn.value("token", "")}};
  ASSERT_FALSE(signedIn.value("token", "").empty()) << signedIn;

  // A session opened on one server is good on the other.
  const auto put = cb.Put("/games/v1/saves/main/data?base=0", auth, "saved bytes", "application/octet-stream");
  ASSERT_TRUE(put);
  ASSERT_EQ(put->status, 200) << put->body;
  const auto data = ca.Get("/games/v1/saves/main/data", auth);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->body, "saved bytes");
  EXPECT_EQ(data->get_header_value("Save-Version"), "1");

  const Json boards = GetJson(cb, "/games/v1/leaderboards", auth)["leaderboards"];
  ASSERT_TRUE(boards.is_array() && !boards.empty()) << boards;
  const std::string boardId = boards[0]["id"];
  EXPECT_EQ(post(ca, "/games/v1/leaderboards/" + boardId + "/scores", Json{{"score", 4242}}, auth)["score"], 4242);
  EXPECT_EQ(GetJson(cb, "/games/v1/leaderboards", auth)["leaderboards"][0]["player"]["score"], 4242);

  const Json achievements = GetJson(ca, "/games/v1/achievements", auth)["achievements"];
  ASSERT_TRUE(achievements.is_array() && !achievements.empty()) << achievements;
  const std::string achievement = achievements[0]["id"];
  EXPECT_EQ(post(cb, "/games/v1/achievements/" + achievement, Json{{"progress", 60}}, auth)["progress"], 60);
  EXPECT_EQ(GetJson(ca, "/games/v1/achievements", auth)["achievements"][0]["progress"], 60);

  // A link code made on one server is taken on the other, and only once.
  const std::string code = post(ca, "/games/v1/link-codes", Json(), auth).value("code", "");
  ASSERT_FALSE(code.empty());
  const Json linked = post(cb, "/games/v1/link", Json{{"code", code}, {"secret", std::string(64, 'd')}}, {});
  EXPECT_EQ(linked.value("alias", ""), signedIn.value("alias", "")) << linked;
  const auto again = ca.Post("/games/v1/link", Json{{"code", code}, {"secret", std::string(64, 'e')}}.dump(),
                             "application/json");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 403);
}

}  // namespace
}  // namespace jamgrid::server
