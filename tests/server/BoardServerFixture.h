// An in-process server over a real socket, on either store, with the clock in the test's hands.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "JamgridServer.h"
#include "RedisStore.h"
#include "SqliteStore.h"
#include "support/ServerProcesses.h"

namespace jamgrid::server::testing {

using Json = nlohmann::json;
inline constexpr const char* KEY = "TESTKEY000000001";

enum class StoreKind { Sqlite, Redis };

// A store, and how far the test's dates are moved from the ones written in it, in whole weeks so
// that every weekday stays a weekday. Redis keeps its own host's clock whatever the test's says, so
// a moved calendar is a server clock that far off the Redis host's.
struct StoreCase {
  StoreKind kind;
  int shiftWeeks = 0;
  StoreCase(StoreKind k, int weeks = 0) : kind(k), shiftWeeks(weeks) {}  // NOLINT: a plain store reads as a case
};

inline void PrintTo(const StoreCase& c, std::ostream* os) {
  *os << (c.kind == StoreKind::Sqlite ? "Sqlite" : "Redis") << " moved " << c.shiftWeeks << " weeks";
}

inline std::string StoreName(const ::testing::TestParamInfo<StoreCase>& info) {
  std::string name = info.param.kind == StoreKind::Sqlite ? "Sqlite" : "Redis";
  if (info.param.shiftWeeks < 0) name += "YearEarlier";
  if (info.param.shiftWeeks > 0) name += "YearLater";
  return name;
}

// Both stores, and Redis with the dates a year (52 weeks) earlier and later.
inline auto StoreCases() {
  return ::testing::Values(StoreCase(StoreKind::Sqlite), StoreCase(StoreKind::Redis), StoreCase(StoreKind::Sqlite, -52),
                           StoreCase(StoreKind::Redis, -52), StoreCase(StoreKind::Redis, 52));
}

class ManualClock {
 public:
  explicit ManualClock(TimePoint start) : ms(ToMs(start)) {}
  TimePoint Now() const { return TimePoint(std::chrono::milliseconds(ms.load())); }
  void Set(TimePoint t) { ms = ToMs(t); }
  void Advance(std::chrono::milliseconds d) { ms += d.count(); }
  Clock AsClock() {
    return [this] { return Now(); };
  }

 private:
  static int64_t ToMs(TimePoint t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  }
  std::atomic<int64_t> ms;
};

// A UTC moment, for readable test times.
inline TimePoint Utc(int y, unsigned m, unsigned d, int hh = 0, int mm = 0, int ss = 0) {
  using namespace std::chrono;
  return sys_days{year{y} / month{m} / day{d}} + hours{hh} + minutes{mm} + seconds{ss};
}

struct Reply {
  int status = 0;
  Json body;
  httplib::Headers headers;
};

class BoardServer {
 public:
  BoardServer(LeaderboardStore& store, ManualClock& clock, ServerOptions options) : scratch("jamgrid-board") {
    options.host = "127.0.0.1";
    options.port = 0;
    if (options.appKeys.empty()) options.appKeys = {KEY};
    options.accessLog = scratch.Path() + "/access.log";
    server = std::make_unique<JamgridServer>(options, store, clock.AsClock());
    port = server->Bind();
    thread = std::thread([this] { server->Run(); });
    client = std::make_unique<httplib::Client>("127.0.0.1", port);
    // The library's 5 s would fail a test on a machine busy enough; a hang still ends at the test's timeout.
    client->set_read_timeout(std::chrono::seconds(120));
    client->set_write_timeout(std::chrono::seconds(120));
  }
  ~BoardServer() { Stop(); }

  // Returns once every worker has finished, so every answered request's log line is written.
  void Stop() {
    if (!thread.joinable()) return;
    server->Stop();
    thread.join();
  }

  int Port() const { return port; }
  Reply Get(const std::string& target) { return Convert(client->Get(target.c_str())); }
  Reply Post(const std::string& target, const std::string& body) {
    return Convert(client->Post(target.c_str(), body, "application/json"));
  }
  // A request's line is written just after its answer is sent, so the log is read with the server
  // stopped: then it holds a line for every request answered.
  std::string StopAndReadAccessLog() {
    Stop();
    return testsupport::ReadWholeFile(scratch.Path() + "/access.log");
  }

 private:
  static Reply Convert(const httplib::Result& r) {
    if (!r) throw std::runtime_error("no answer: " + httplib::to_string(r.error()));
    Reply out{r->status, Json::parse(r->body, nullptr, false), r->headers};
    return out;
  }

  testsupport::ScratchDir scratch;
  std::unique_ptr<JamgridServer> server;
  std::thread thread;
  std::unique_ptr<httplib::Client> client;
  int port = 0;
};

// The store under test: a SQLite file in a scratch folder, or a real redis-server of its own.
class StoreUnderTest {
 public:
  explicit StoreUnderTest(StoreKind kind) : scratch("jamgrid-store") {
    if (kind == StoreKind::Sqlite) {
      store = std::make_unique<SqliteStore>(scratch.Path() + "/leaderboard.sqlite3");
    } else {
      redis = std::make_unique<testsupport::RedisServerProcess>();
      RedisAddress address;
      std::string error;
      if (!ParseRedisUrl(redis->Url(), address, error)) throw std::runtime_error(error);
      store = std::make_unique<RedisStore>(address);
    }
  }
  LeaderboardStore& Get() { return *store; }
  // For a test that writes behind the store's back: the SQLite file, or the Redis URL.
  std::string SqliteFile() const { return scratch.Path() + "/leaderboard.sqlite3"; }
  std::string RedisUrl() const { return redis ? redis->Url() : ""; }

 private:
  testsupport::ScratchDir scratch;
  std::unique_ptr<testsupport::RedisServerProcess> redis;
  std::unique_ptr<LeaderboardStore> store;
};

// Both stores run the same suite; the Redis run skips, saying so, only if redis-server is absent.
class BoardTest : public ::testing::TestWithParam<StoreCase> {
 protected:
  void SetUp() override {
    clock.Set(At(2026, 12, 24, 3));
    if (GetParam().kind == StoreKind::Redis && !testsupport::RedisServerProcess::Available()) {
      GTEST_SKIP() << "redis-server is not installed (scripts/deps installs it)";
    }
    std::string error;
    ASSERT_TRUE(UseTimeZone("Asia/Tokyo", error)) << error;
    store = std::make_unique<StoreUnderTest>(GetParam().kind);
    server = std::make_unique<BoardServer>(store->Get(), clock, Options());
  }
  virtual ServerOptions Options() {
    ServerOptions o;
    o.rateLimitPerMinute = 0;
    return o;
  }

  static std::string Base(int factor) {
    return "/leaderboard/v2.0/appkeys/" + std::string(KEY) + "/factors/" + std::to_string(factor);
  }
  Reply PostScore(int factor, const std::string& user, int64_t score) {
    return server->Post(Base(factor) + "/users/" + user + "/score",
                        "{\"score\":" + std::to_string(score) + ",\"transactionId\": 0}");
  }
  Reply UserRank(int factor, const std::string& user) { return server->Get(Base(factor) + "/users?userId=" + user); }
  Reply Count(int factor) { return server->Get(Base(factor) + "/user-count"); }
  Reply Range(int factor, int start, int size) {
    return server->Get(Base(factor) + "/users?start=" + std::to_string(start) + "&size=" + std::to_string(size));
  }

  // A UTC moment of the test's calendar, moved by the case's weeks.
  TimePoint At(int y, unsigned m, unsigned d, int hh = 0, int mm = 0, int ss = 0) const {
    return Utc(y, m, d, hh, mm, ss) + std::chrono::weeks(GetParam().shiftWeeks);
  }

  // Thursday 2026-12-24 12:00 in Tokyo (set in SetUp, moved by the case).
  ManualClock clock{Utc(2026, 12, 24, 3)};
  std::unique_ptr<StoreUnderTest> store;
  std::unique_ptr<BoardServer> server;
};

}  // namespace jamgrid::server::testing
