// What only the SQLite store does: bringing an older file up to date, sweeping dead tickets off the
// request path, reading wrong link codes without writing, and keeping its file to one process.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <future>
#include <thread>

#include "SqliteStore.h"
#include "support/ServerProcesses.h"

namespace jamgrid::server {
namespace {

constexpr int64_t NOW = int64_t{1798761600} * 1000;  // 2027-01-01 00:00 UTC
const BoardId BOARD{4, 20261231, NOW + int64_t{8} * 24 * 3600 * 1000};

// A second connection to the store's file, as another program (or the test) would open it.
class SideConnection {
 public:
  explicit SideConnection(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_busy_timeout(db, 10000);
  }
  ~SideConnection() { sqlite3_close(db); }
  void Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string message = error ? error : "?";
      sqlite3_free(error);
      throw std::runtime_error(message + " in " + sql);
    }
  }
  int64_t Int(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    const int64_t v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    return v;
  }

 private:
  sqlite3* db = nullptr;
};

class SqliteStoreTest : public ::testing::Test {
 protected:
  std::string File() const { return scratch.Path() + "/leaderboard.sqlite3"; }
  testsupport::ScratchDir scratch{"jamgrid-sqlite"};
};

// The schema and rows as the first released server wrote them (user_version 1).
constexpr const char* VERSION_1_FILE = R"sql(
PRAGMA journal_mode=WAL;
CREATE TABLE boards(factor INTEGER PRIMARY KEY, period INTEGER NOT NULL, size INTEGER NOT NULL,
  next_seq INTEGER NOT NULL);
CREATE TABLE entries(factor INTEGER NOT NULL, user_id TEXT NOT NULL, score INTEGER NOT NULL,
  seq INTEGER NOT NULL, posted_ms INTEGER NOT NULL, PRIMARY KEY(factor, user_id)) WITHOUT ROWID;
CREATE INDEX entries_order ON entries(factor, score, seq);
CREATE TABLE gs_secrets(secret_hash TEXT PRIMARY KEY, account TEXT NOT NULL) WITHOUT ROWID;
CREATE TABLE gs_tickets(key TEXT PRIMARY KEY, value TEXT NOT NULL, expires_ms INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE gs_saves(account TEXT NOT NULL, name TEXT NOT NULL, version INTEGER NOT NULL, data BLOB NOT NULL,
  PRIMARY KEY(account, name, version));
CREATE TABLE gs_progress(account TEXT NOT NULL, achievement TEXT NOT NULL, progress REAL NOT NULL,
  PRIMARY KEY(account, achievement)) WITHOUT ROWID;
CREATE TABLE gs_scores(board TEXT NOT NULL, account TEXT NOT NULL, score INTEGER NOT NULL,
  PRIMARY KEY(board, account)) WITHOUT ROWID;
CREATE INDEX gs_scores_order ON gs_scores(board, score DESC, account);
PRAGMA user_version = 1;
INSERT INTO boards VALUES(4, 20261231, 3, 4);
INSERT INTO entries VALUES(4, 'late', 500, 3, 1000), (4, 'early', 500, 1, 900), (4, 'best', 10, 2, 950);
INSERT INTO gs_secrets VALUES('hash', 'acct');
INSERT INTO gs_tickets VALUES('session:live', 'acct', 1798761700000), ('session:dead', 'acct', 1798761500000);
INSERT INTO gs_saves VALUES('acct', 'USER_DATA', 1, x'0102');
INSERT INTO gs_progress VALUES('acct', 'A1', 42.5);
INSERT INTO gs_scores VALUES('B', 'acct', 70), ('B', 'other', 90);
)sql";

TEST_F(SqliteStoreTest, AVersionOneFileKeepsEveryRowAndGainsTheExpiryIndex) {
  {
    SideConnection old(File());
    old.Exec(VERSION_1_FILE);
  }
  SqliteStore store(File());
  EXPECT_EQ(store.Count(BOARD), 3);
  EXPECT_EQ(store.Rank(BOARD, "best")->rank, 1);
  EXPECT_EQ(store.Rank(BOARD, "early")->rank, 2);  // equal scores: the earlier post first
  EXPECT_EQ(store.Rank(BOARD, "late")->rank, 3);
  EXPECT_EQ(store.Rank(BOARD, "late")->postedAtMs, 1000);
  EXPECT_EQ(store.BindSecret("hash", "new", false), "acct");
  EXPECT_EQ(store.GetTicket("session:live", NOW, false), "acct");
  EXPECT_EQ(store.ReadSave("acct", "USER_DATA").data, std::string("\x01\x02"));
  EXPECT_EQ(store.Progress("acct").at("A1"), 42.5);
  EXPECT_EQ(store.ScoreRank("B", "acct")->rank, 2);
  // A post after the move continues the file's sequence: it ranks after the earlier equal ones.
  store.Post(BOARD, "newcomer", 500, NOW);
  EXPECT_EQ(store.Rank(BOARD, "newcomer")->rank, 4);

  SideConnection side(File());
  EXPECT_EQ(side.Int("PRAGMA user_version"), 2);
  EXPECT_EQ(side.Int("SELECT COUNT(*) FROM sqlite_master WHERE name = 'gs_tickets_expiry'"), 1);
  EXPECT_EQ(store.SweepExpiredTickets(NOW), 1);
  EXPECT_EQ(side.Int("SELECT COUNT(*) FROM gs_tickets"), 1);
}

TEST_F(SqliteStoreTest, ARestartAnswersTheSameRanksFromTheFile) {
  std::vector<std::pair<std::string, int64_t>> posts;
  for (int i = 0; i < 3000; ++i) posts.emplace_back(std::string("p").append(std::to_string(i)), 1000 + (i * 37) % 200);
  std::vector<BoardEntry> before;
  {
    SqliteStore store(File());
    store.PostMany(BOARD, posts, NOW);
    store.Post(BOARD, "p5", 3, NOW + 1);  // moves to the top
    store.RaiseScore("B", "a", 5);
    store.RaiseScore("B", "b", 5);
    before = store.Range(BOARD, 1, 3001);
  }
  SqliteStore again(File());
  const std::vector<BoardEntry> after = again.Range(BOARD, 1, 3001);
  ASSERT_EQ(after.size(), 3000u);
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].userId, before[i].userId);
    EXPECT_EQ(after[i].postedAtMs, before[i].postedAtMs);
  }
  EXPECT_EQ(after[0].userId, "p5");
  EXPECT_EQ(again.ScoreTop("B", 5).size(), 2u);
  EXPECT_EQ(again.ScoreRank("B", "b")->rank, 2);  // equal scores by account
}

TEST_F(SqliteStoreTest, AWrongLinkCodeWritesNothingAndNeverWaitsForTheWriteLock) {
  SqliteStore store(File());
  store.PutTicket("link:right", "acct", NOW + 600000, NOW);
  store.PutTicket("link:dead", "acct", NOW - 1, NOW - 600000);
  SideConnection side(File());
  const int64_t version = side.Int("PRAGMA data_version");
  // Another writer holds the file's write lock the whole time: a wrong or dead code is answered at
  // once (a write would wait for it and then fail).
  side.Exec("BEGIN IMMEDIATE");
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(store.GetTicket("link:wrong" + std::to_string(i), NOW, true));
  EXPECT_FALSE(store.GetTicket("link:dead", NOW, true));
  EXPECT_EQ(store.GetTicket("session:none", NOW, false), std::nullopt);
  side.Exec("ROLLBACK");
  EXPECT_EQ(side.Int("PRAGMA data_version"), version);
  // The right code is taken once.
  EXPECT_EQ(store.GetTicket("link:right", NOW, true), "acct");
  EXPECT_FALSE(store.GetTicket("link:right", NOW, true));
}

TEST_F(SqliteStoreTest, DeadTicketsAreSweptOnATimerByTheServersClock) {
  SqliteStore store(File(), 4, std::chrono::milliseconds(20));
  // The store's times are a server clock a year ahead of this machine's: only that clock counts.
  const int64_t later = NOW + int64_t{365} * 24 * 3600 * 1000;
  for (int i = 0; i < 2500; ++i) store.PutTicket("session:old" + std::to_string(i), "a", later - 1000, later - 2000);
  store.PutTicket("session:live", "a", later + 3600000, later);
  SideConnection side(File());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (side.Int("SELECT COUNT(*) FROM gs_tickets") > 1 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(side.Int("SELECT COUNT(*) FROM gs_tickets"), 1);
  EXPECT_EQ(store.GetTicket("session:live", later, false), "a");
}

TEST_F(SqliteStoreTest, TheFileIsServedByOneProcessAtATime) {
  auto first = std::make_unique<SqliteStore>(File());
  try {
    SqliteStore second(File());
    ADD_FAILURE() << "a second store opened the same file";
  } catch (const StoreError& e) {
    EXPECT_NE(std::string(e.what()).find("in use by another process"), std::string::npos) << e.what();
  }
  first.reset();
  EXPECT_NO_THROW(SqliteStore again(File()));
}

}  // namespace
}  // namespace jamgrid::server
