#include "SqliteStore.h"

#include <sqlite3.h>

#include <filesystem>
#include <utility>

namespace jamgrid::server {

namespace {

// Only the current generation of each board is kept: `boards` says which one it is, how many
// entries it has (so a count reads one row) and the next post sequence (the tie-breaker).
constexpr const char* SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS boards(
  factor INTEGER PRIMARY KEY,
  period INTEGER NOT NULL,
  size INTEGER NOT NULL,
  next_seq INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS entries(
  factor INTEGER NOT NULL,
  user_id TEXT NOT NULL,
  score INTEGER NOT NULL,
  seq INTEGER NOT NULL,
  posted_ms INTEGER NOT NULL,
  PRIMARY KEY(factor, user_id)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS entries_order ON entries(factor, score, seq);
CREATE TABLE IF NOT EXISTS gs_secrets(
  secret_hash TEXT PRIMARY KEY,
  account TEXT NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS gs_tickets(
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL,
  expires_ms INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS gs_saves(
  account TEXT NOT NULL,
  name TEXT NOT NULL,
  version INTEGER NOT NULL,
  data BLOB NOT NULL,
  PRIMARY KEY(account, name, version));
CREATE TABLE IF NOT EXISTS gs_progress(
  account TEXT NOT NULL,
  achievement TEXT NOT NULL,
  progress REAL NOT NULL,
  PRIMARY KEY(account, achievement)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS gs_scores(
  board TEXT NOT NULL,
  account TEXT NOT NULL,
  score INTEGER NOT NULL,
  PRIMARY KEY(board, account)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS gs_scores_order ON gs_scores(board, score DESC, account);
PRAGMA user_version = 1;
)sql";

// Bytes bound as a BLOB rather than as text.
struct Blob {
  const std::string& bytes;
};

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db(db) {
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
      throw StoreError(std::string("sqlite: cannot prepare statement: ") + sqlite3_errmsg(db));
    }
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(stmt); }

  // Resets and binds the arguments in order (integers and texts).
  template <typename... Args>
  Statement& Bind(const Args&... args) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    [[maybe_unused]] int i = 1;
    (BindOne(i++, args), ...);
    return *this;
  }
  // True while a row is available.
  bool Step() {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    const std::string message = sqlite3_errmsg(db);
    sqlite3_reset(stmt);
    throw StoreError("sqlite: " + message);
  }
  void Run() {
    while (Step()) {
    }
    sqlite3_reset(stmt);
  }
  int64_t Int(int column) const { return sqlite3_column_int64(stmt, column); }
  std::string Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return text ? std::string(text, sqlite3_column_bytes(stmt, column)) : std::string();
  }
  double Real(int column) const { return sqlite3_column_double(stmt, column); }
  std::string Bytes(int column) const {
    const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, column));
    return data ? std::string(data, sqlite3_column_bytes(stmt, column)) : std::string();
  }
  void Done() { sqlite3_reset(stmt); }

 private:
  void BindOne(int i, int64_t v) { sqlite3_bind_int64(stmt, i, v); }
  void BindOne(int i, int v) { sqlite3_bind_int64(stmt, i, v); }
  void BindOne(int i, double v) { sqlite3_bind_double(stmt, i, v); }
  void BindOne(int i, const Blob& v) {
    sqlite3_bind_blob(stmt, i, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT);
  }
  void BindOne(int i, const std::string& v) {
    sqlite3_bind_text(stmt, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  }

  sqlite3* db;
  sqlite3_stmt* stmt = nullptr;
};

void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : sqlite3_errmsg(db);
    sqlite3_free(error);
    throw StoreError("sqlite: " + message);
  }
}

}  // namespace

class SqliteConnection {
 public:
  explicit SqliteConnection(const std::string& path) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
      const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
      sqlite3_close(db);
      throw StoreError("sqlite: cannot open " + path + ": " + message);
    }
    try {
      sqlite3_busy_timeout(db, 10000);
      Exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
      Exec(db, SCHEMA);
      Prepare();
    } catch (...) {
      statements.reset();
      sqlite3_close(db);
      throw;
    }
  }
  ~SqliteConnection() {
    statements.reset();
    sqlite3_close(db);
  }

  struct Statements {
    explicit Statements(sqlite3* db)
        : db(db),
          begin(db, "BEGIN IMMEDIATE"),
          commit(db, "COMMIT"),
          rollback(db, "ROLLBACK"),
          board(db, "SELECT period, size, next_seq FROM boards WHERE factor = ?1"),
          clearEntries(db, "DELETE FROM entries WHERE factor = ?1"),
          newBoard(db, "INSERT OR REPLACE INTO boards(factor, period, size, next_seq) VALUES(?1, ?2, 0, 1)"),
          entry(db, "SELECT score, posted_ms FROM entries WHERE factor = ?1 AND user_id = ?2"),
          putEntry(db,
                   "INSERT OR REPLACE INTO entries(factor, user_id, score, seq, posted_ms) "
                   "VALUES(?1, ?2, ?3, ?4, ?5)"),
          bumpBoard(db, "UPDATE boards SET next_seq = next_seq + 1, size = size + ?2 WHERE factor = ?1"),
          rank(db,
               "SELECT e.score, e.posted_ms, "
               // Two plain index ranges: a row-value comparison costs twice as much per row.
               "(SELECT COUNT(*) FROM entries o WHERE o.factor = ?1 AND o.score < e.score) + "
               "(SELECT COUNT(*) FROM entries o WHERE o.factor = ?1 AND o.score = e.score AND o.seq < e.seq) "
               "FROM entries e JOIN boards b ON b.factor = e.factor AND b.period = ?2 "
               "WHERE e.factor = ?1 AND e.user_id = ?3"),
          count(db, "SELECT size FROM boards WHERE factor = ?1 AND period = ?2"),
          range(db,
                "SELECT e.user_id, e.score, e.posted_ms FROM entries e "
                "WHERE e.factor = ?1 AND EXISTS(SELECT 1 FROM boards b WHERE b.factor = ?1 AND b.period = ?2) "
                "ORDER BY e.score, e.seq LIMIT ?4 OFFSET ?3"),
          ping(db, "SELECT 1") {}
    sqlite3* db;
    Statement begin, commit, rollback, board, clearEntries, newBoard, entry, putEntry, bumpBoard, rank,
        count, range, ping;
  };

  Statements& S() { return *statements; }

 private:
  void Prepare() { statements = std::make_unique<Statements>(db); }

  sqlite3* db = nullptr;
  std::unique_ptr<Statements> statements;
};

SqliteStore::SqliteStore(std::string path, size_t connections)
    : path(std::move(path)),
      pool(connections, [p = this->path] { return std::make_unique<SqliteConnection>(p); }) {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::path(this->path).parent_path();
  if (!folder.empty()) {
    std::filesystem::create_directories(folder, ec);
    if (ec) throw StoreError("cannot create the data folder " + folder.string() + ": " + ec.message());
  }
  // Opening one connection now reports a bad path or a damaged file at start-up, not at the first post.
  auto first = pool.Borrow();
  (void)first;
}

SqliteStore::~SqliteStore() { pool.Clear(); }

namespace {

// One post inside an open write transaction.
BoardEntry PostOne(SqliteConnection::Statements& s, const BoardId& board, const std::string& userId, int64_t score,
                   int64_t nowMs) {
  int64_t nextSeq = 1;
  if (s.board.Bind(board.factor).Step()) {
    const int64_t period = s.board.Int(0);
    nextSeq = s.board.Int(2);
    s.board.Done();
    if (period > board.period) {
      throw StoreError("board " + std::to_string(board.factor) + " already holds a later day");
    }
    if (period < board.period) {
      // The board's weekday has begun again: the last generation goes, the marker with it.
      s.clearEntries.Bind(board.factor).Run();
      s.newBoard.Bind(board.factor, board.period).Run();
      nextSeq = 1;
    }
  } else {
    s.newBoard.Bind(board.factor, board.period).Run();
  }

  BoardEntry kept{userId, score, 0, nowMs};
  bool existed = false;
  bool better = true;
  if (s.entry.Bind(board.factor, userId).Step()) {
    existed = true;
    const int64_t stored = s.entry.Int(0);
    if (stored <= score) {  // an equal score keeps its earlier place
      better = false;
      kept.score = stored;
      kept.postedAtMs = s.entry.Int(1);
    }
  }
  s.entry.Done();
  if (better) {
    // A better score takes a new place in post order among equal scores.
    s.putEntry.Bind(board.factor, userId, score, nextSeq, nowMs).Run();
    s.bumpBoard.Bind(board.factor, existed ? 0 : 1).Run();
  }
  return kept;
}

template <typename Body>
auto InWriteTransaction(ConnectionPool<SqliteConnection>& pool, Body body) {
  auto c = pool.Borrow();
  auto& s = c->S();
  s.begin.Bind().Run();
  try {
    auto result = body(s);
    s.commit.Bind().Run();
    return result;
  } catch (...) {
    try {
      s.rollback.Bind().Run();
    } catch (...) {
      c.MarkBroken();
    }
    throw;
  }
}

}  // namespace

BoardEntry SqliteStore::Post(const BoardId& board, const std::string& userId, int64_t score, int64_t nowMs) {
  return InWriteTransaction(pool, [&](SqliteConnection::Statements& s) { return PostOne(s, board, userId, score, nowMs); });
}

void SqliteStore::PostMany(const BoardId& board, const std::vector<std::pair<std::string, int64_t>>& posts,
                           int64_t nowMs) {
  InWriteTransaction(pool, [&](SqliteConnection::Statements& s) {
    for (const auto& [user, score] : posts) PostOne(s, board, user, score, nowMs);
    return 0;
  });
}

std::optional<BoardEntry> SqliteStore::Rank(const BoardId& board, const std::string& userId) {
  auto c = pool.Borrow();
  auto& st = c->S().rank;
  st.Bind(board.factor, board.period, userId);
  if (!st.Step()) return std::nullopt;
  BoardEntry e{userId, st.Int(0), st.Int(2) + 1, st.Int(1)};
  st.Done();
  return e;
}

int64_t SqliteStore::Count(const BoardId& board) {
  auto c = pool.Borrow();
  auto& st = c->S().count;
  st.Bind(board.factor, board.period);
  const int64_t n = st.Step() ? st.Int(0) : 0;
  st.Done();
  return n;
}

std::vector<BoardEntry> SqliteStore::Range(const BoardId& board, int64_t start, int64_t size) {
  auto c = pool.Borrow();
  auto& st = c->S().range;
  st.Bind(board.factor, board.period, start - 1, size);
  std::vector<BoardEntry> out;
  int64_t rank = start;
  while (st.Step()) out.push_back({st.Text(0), st.Int(1), rank++, st.Int(2)});
  return out;
}

bool SqliteStore::Ping() {
  try {
    auto c = pool.Borrow();
    auto& st = c->S().ping;
    st.Bind();
    const bool ok = st.Step();
    st.Done();
    return ok;
  } catch (const StoreError&) {
    return false;
  }
}

std::string SqliteStore::Describe() const { return "sqlite " + path; }

// Game services. These calls are rare next to board reads, so their statements are prepared per call.

std::string SqliteStore::BindSecret(const std::string& secretHash, const std::string& account, bool replace) {
  return InWriteTransaction(pool, [&](SqliteConnection::Statements& s) {
    Statement find(s.db, "SELECT account FROM gs_secrets WHERE secret_hash = ?1");
    if (!replace && find.Bind(secretHash).Step()) {
      std::string kept = find.Text(0);
      find.Done();
      return kept;
    }
    find.Done();
    Statement put(s.db, "INSERT OR REPLACE INTO gs_secrets(secret_hash, account) VALUES(?1, ?2)");
    put.Bind(secretHash, account).Run();
    return account;
  });
}

void SqliteStore::PutTicket(const std::string& key, const std::string& value, int64_t expiresAtMs, int64_t) {
  InWriteTransaction(pool, [&](SqliteConnection::Statements& s) {
    Statement put(s.db, "INSERT OR REPLACE INTO gs_tickets(key, value, expires_ms) VALUES(?1, ?2, ?3)");
    put.Bind(key, value, expiresAtMs).Run();
    return 0;
  });
}

std::optional<std::string> SqliteStore::GetTicket(const std::string& key, int64_t nowMs, bool take) {
  if (!take) {
    // Every signed-in call reads its session: a plain read, no write lock.
    auto c = pool.Borrow();
    Statement find(c->S().db, "SELECT value FROM gs_tickets WHERE key = ?1 AND expires_ms > ?2");
    if (!find.Bind(key, nowMs).Step()) return std::nullopt;
    std::string value = find.Text(0);
    find.Done();
    return value;
  }
  return InWriteTransaction(pool, [&](SqliteConnection::Statements& s) -> std::optional<std::string> {
    // Dead tickets are swept whenever a link code is used, so the table holds few of them.
    Statement sweep(s.db, "DELETE FROM gs_tickets WHERE expires_ms <= ?1");
    sweep.Bind(nowMs).Run();
    Statement find(s.db, "SELECT value FROM gs_tickets WHERE key = ?1");
    if (!find.Bind(key).Step()) return std::nullopt;
    std::string value = find.Text(0);
    find.Done();
    Statement drop(s.db, "DELETE FROM gs_tickets WHERE key = ?1");
    drop.Bind(key).Run();
    return value;
  });
}

namespace {

SavedGame ReadVersion(sqlite3* db, const std::string& account, const std::string& name, int64_t version) {
  Statement read(db,
                 version < 0 ? "SELECT version, data FROM gs_saves WHERE account = ?1 AND name = ?2 "
                               "ORDER BY version DESC LIMIT 1"
                             : "SELECT version, data FROM gs_saves WHERE account = ?1 AND name = ?2 AND version = ?3");
  if (version < 0) {
    read.Bind(account, name);
  } else {
    read.Bind(account, name, version);
  }
  SavedGame g;
  if (read.Step()) {
    g.version = read.Int(0);
    g.data = read.Bytes(1);
    read.Done();
  } else {
    g.version = -1;
  }
  return g;
}

}  // namespace

SavedGame SqliteStore::ReadSave(const std::string& account, const std::string& name) {
  auto c = pool.Borrow();
  SavedGame g = ReadVersion(c->S().db, account, name, -1);
  if (g.version < 0) return {};
  return g;
}

CommitOutcome SqliteStore::CommitSave(const std::string& account, const std::string& name, int64_t baseVersion,
                                      const std::string& data) {
  return InWriteTransaction(pool, [&](SqliteConnection::Statements& s) {
    SavedGame latest = ReadVersion(s.db, account, name, -1);
    if (latest.version < 0) latest = {};
    CommitOutcome out;
    std::string kept = data;
    if (baseVersion > latest.version || baseVersion < 0) {
      return CommitOutcome{CommitOutcome::Kind::UnknownBase, latest.version};
    }
    if (baseVersion < latest.version) {
      if (baseVersion == 0) {
        kept.clear();
      } else {
        SavedGame base = ReadVersion(s.db, account, name, baseVersion);
        if (base.version < 0) return CommitOutcome{CommitOutcome::Kind::UnknownBase, latest.version};
        kept = base.data;
      }
      out.kind = CommitOutcome::Kind::KeptBase;
    }
    out.version = latest.version + 1;
    Statement put(s.db, "INSERT INTO gs_saves(account, name, version, data) VALUES(?1, ?2, ?3, ?4)");
    put.Bind(account, name, out.version, Blob{kept}).Run();
    Statement prune(s.db, "DELETE FROM gs_saves WHERE account = ?1 AND name = ?2 AND version <= ?3");
    prune.Bind(account, name, out.version - SAVE_HISTORY).Run();
    return out;
  });
}

double SqliteStore::RaiseProgress(const std::string& account, const std::string& achievement, double progress) {
  return InWriteTransaction(pool, [&](SqliteConnection::Statements& s) {
    Statement put(s.db,
                  "INSERT INTO gs_progress(account, achievement, progress) VALUES(?1, ?2, ?3) "
                  "ON CONFLICT(account, achievement) DO UPDATE SET progress = MAX(progress, excluded.progress)");
    put.Bind(account, achievement, progress).Run();
    Statement read(s.db, "SELECT progress FROM gs_progress WHERE account = ?1 AND achievement = ?2");
    const double kept = read.Bind(account, achievement).Step() ? read.Real(0) : progress;
    read.Done();
    return kept;
  });
}

std::map<std::string, double> SqliteStore::Progress(const std::string& account) {
  auto c = pool.Borrow();
  Statement read(c->S().db, "SELECT achievement, progress FROM gs_progress WHERE account = ?1");
  read.Bind(account);
  std::map<std::string, double> out;
  while (read.Step()) out[read.Text(0)] = read.Real(1);
  return out;
}

int64_t SqliteStore::RaiseScore(const std::string& board, const std::string& account, int64_t score) {
  return InWriteTransaction(pool, [&](SqliteConnection::Statements& s) {
    Statement put(s.db,
                  "INSERT INTO gs_scores(board, account, score) VALUES(?1, ?2, ?3) "
                  "ON CONFLICT(board, account) DO UPDATE SET score = MAX(score, excluded.score)");
    put.Bind(board, account, score).Run();
    Statement read(s.db, "SELECT score FROM gs_scores WHERE board = ?1 AND account = ?2");
    const int64_t kept = read.Bind(board, account).Step() ? read.Int(0) : score;
    read.Done();
    return kept;
  });
}

std::optional<ScoreEntry> SqliteStore::ScoreRank(const std::string& board, const std::string& account) {
  auto c = pool.Borrow();
  Statement read(c->S().db,
                 "SELECT e.score, (SELECT COUNT(*) FROM gs_scores o WHERE o.board = ?1 AND "
                 "(o.score > e.score OR (o.score = e.score AND o.account < e.account))) "
                 "FROM gs_scores e WHERE e.board = ?1 AND e.account = ?2");
  if (!read.Bind(board, account).Step()) return std::nullopt;
  ScoreEntry e{account, read.Int(0), read.Int(1) + 1};
  read.Done();
  return e;
}

std::vector<ScoreEntry> SqliteStore::ScoreTop(const std::string& board, int64_t size) {
  auto c = pool.Borrow();
  Statement read(c->S().db,
                 "SELECT account, score FROM gs_scores WHERE board = ?1 ORDER BY score DESC, account LIMIT ?2");
  read.Bind(board, size);
  std::vector<ScoreEntry> out;
  while (read.Step()) out.push_back({read.Text(0), read.Int(1), static_cast<int64_t>(out.size()) + 1});
  return out;
}

int64_t SqliteStore::ScoreCount(const std::string& board) {
  auto c = pool.Borrow();
  Statement read(c->S().db, "SELECT COUNT(*) FROM gs_scores WHERE board = ?1");
  const int64_t n = read.Bind(board).Step() ? read.Int(0) : 0;
  read.Done();
  return n;
}

}  // namespace jamgrid::server
