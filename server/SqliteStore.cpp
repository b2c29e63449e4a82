#include "SqliteStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <utility>

namespace jamgrid::server {

namespace {

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Only the current generation of each board is kept: `boards` says which one it is, how many
// entries it has and the next post sequence (the tie-breaker). Every statement is one that an
// existing file of any earlier version can run again unchanged, so opening brings it up to date.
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
-- Version 2: the sweeper finds dead tickets by their expiry; a probe row tells whether writes go
-- through again after they failed.
CREATE INDEX IF NOT EXISTS gs_tickets_expiry ON gs_tickets(expires_ms);
CREATE TABLE IF NOT EXISTS store_probe(
  id INTEGER PRIMARY KEY,
  at_ms INTEGER NOT NULL,
  room BLOB NOT NULL);
)sql";
constexpr int SCHEMA_VERSION = 2;

// An error SQLite answered. `code` is its result code.
class SqliteFailure : public StoreError {
 public:
  SqliteFailure(int code, const std::string& message) : StoreError(message), code(code) {}
  // A failure of the file or the disk under it (full, unwritable, locked too long), as opposed to a
  // row the schema refuses: what makes every write fail until it is mended.
  bool StoreTrouble() const {
    switch (code & 0xff) {
      case SQLITE_FULL:
      case SQLITE_IOERR:
      case SQLITE_CANTOPEN:
      case SQLITE_READONLY:
      case SQLITE_CORRUPT:
      case SQLITE_NOTADB:
      case SQLITE_BUSY:
      case SQLITE_LOCKED:
      case SQLITE_NOMEM:
      case SQLITE_PROTOCOL:
        return true;
      default:
        return false;
    }
  }
  int code;
};

// Bytes bound as a BLOB rather than as text.
struct Blob {
  // A reference, not a copy: the string must live until Bind returns.
  const std::string& bytes;
};

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db(db) {
    if (const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr); rc != SQLITE_OK) {
      throw SqliteFailure(rc, std::string("sqlite: cannot prepare statement: ") + sqlite3_errmsg(db));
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
    throw SqliteFailure(rc, "sqlite: " + message);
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
  // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so callers may pass temporaries.
  // An empty string still has a non-null pointer, so it is stored as a zero-length blob and passes
  // the NOT NULL on the data column.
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
  if (const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error); rc != SQLITE_OK) {
    std::string message = error ? error : sqlite3_errmsg(db);
    sqlite3_free(error);
    throw SqliteFailure(rc, "sqlite: " + message);
  }
}

int64_t Int(sqlite3* db, const char* sql) {
  Statement st(db, sql);
  const int64_t v = st.Bind().Step() ? st.Int(0) : 0;
  st.Done();
  return v;
}

// Opens a connection with the journal settings every connection needs.
sqlite3* OpenDatabase(const std::string& path) {
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw StoreError("sqlite: cannot open " + path + ": " + message);
  }
  try {
    sqlite3_busy_timeout(db, 10000);
    Exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
  } catch (...) {
    sqlite3_close(db);
    throw;
  }
  return db;
}

// Brings the file's schema up to date in one transaction: a file of an earlier version keeps every
// row and gains what it lacks. Done once at start, so a connection opened later (say on a full
// disk) never writes.
void Migrate(const std::string& path) {
  sqlite3* db = OpenDatabase(path);
  try {
    Exec(db, "BEGIN IMMEDIATE");
    try {
      Exec(db, SCHEMA);
      if (Int(db, "PRAGMA user_version") < SCHEMA_VERSION) {
        Exec(db, ("PRAGMA user_version = " + std::to_string(SCHEMA_VERSION)).c_str());
      }
      Exec(db, "COMMIT");
    } catch (...) {
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  } catch (const StoreError& e) {
    sqlite3_close(db);
    throw StoreError("cannot prepare the store " + path + ": " + e.what());
  }
  sqlite3_close(db);
}

}  // namespace

class SqliteConnection {
 public:
  explicit SqliteConnection(const std::string& path) : db(OpenDatabase(path)) {
    try {
      statements = std::make_unique<Statements>(db);
    } catch (...) {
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
          entry(db, "SELECT score, posted_ms, seq FROM entries WHERE factor = ?1 AND user_id = ?2"),
          putEntry(db,
                   "INSERT OR REPLACE INTO entries(factor, user_id, score, seq, posted_ms) "
                   "VALUES(?1, ?2, ?3, ?4, ?5)"),
          bumpBoard(db, "UPDATE boards SET next_seq = next_seq + 1, size = size + ?2 WHERE factor = ?1"),
          ticket(db, "SELECT value FROM gs_tickets WHERE key = ?1 AND expires_ms > ?2"),
          ping(db, "SELECT 1") {}
    sqlite3* db;
    Statement begin, commit, rollback, board, clearEntries, newBoard, entry, putEntry, bumpBoard, ticket, ping;
  };

  Statements& S() { return *statements; }

 private:
  sqlite3* db = nullptr;
  std::unique_ptr<Statements> statements;
};

namespace {

// An exclusive lock on "<file>.lock" for as long as the store is open: a second process on the
// same file would answer from an index that misses the first one's writes.
int LockBeside(const std::string& path) {
  const std::string lockPath = path + ".lock";
  const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw StoreError("cannot open " + lockPath + ": " + std::strerror(errno));
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    close(fd);
    if (error == EWOULDBLOCK) {
      throw StoreError("the store " + path + " is in use by another process (one jamgrid-server per data folder)");
    }
    throw StoreError("cannot lock " + lockPath + ": " + std::strerror(error));
  }
  return fd;
}

}  // namespace

SqliteStore::SqliteStore(std::string path, size_t connections, std::chrono::milliseconds sweepInterval)
    : path(std::move(path)),
      pool(connections, [p = this->path] { return std::make_unique<SqliteConnection>(p); }) {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::path(this->path).parent_path();
  if (!folder.empty()) {
    std::filesystem::create_directories(folder, ec);
    if (ec) throw StoreError("cannot create the data folder " + folder.string() + ": " + ec.message());
  }
  lockFd = LockBeside(this->path);
  try {
    Migrate(this->path);
    LoadIndexes();
  } catch (...) {
    pool.Clear();
    close(lockFd);
    throw;
  }
  sweeper = std::thread([this, sweepInterval] { SweepLoop(sweepInterval); });
}

SqliteStore::~SqliteStore() {
  {
    std::lock_guard lock(sweepMutex);
    stopping = true;
  }
  sweepWake.notify_all();
  sweeper.join();
  pool.Clear();
  close(lockFd);
}

void SqliteStore::LoadIndexes() {
  auto c = pool.Borrow();
  sqlite3* db = c->S().db;
  // One read transaction, so the boards and their entries are of one moment.
  Exec(db, "BEGIN");
  try {
    Statement list(db, "SELECT factor, period FROM boards");
    Statement rows(db, "SELECT user_id, score, seq, posted_ms FROM entries WHERE factor = ?1");
    list.Bind();
    while (list.Step()) {
      LiveBoard& live = boards[static_cast<int>(list.Int(0))];
      live.period = static_cast<int>(list.Int(1));
      rows.Bind(list.Int(0));
      while (rows.Step()) live.index.Put(rows.Text(0), {rows.Int(1), rows.Int(2), rows.Int(3)});
    }
    Statement scores(db, "SELECT board, account, score FROM gs_scores");
    scores.Bind();
    while (scores.Step()) scoreBoards[scores.Text(0)].Put(scores.Text(1), {-scores.Int(2), 0, 0});
    Exec(db, "COMMIT");
  } catch (...) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

void SqliteStore::SawTime(int64_t nowMs) {
  int64_t seen = latestNowMs.load();
  while (nowMs > seen && !latestNowMs.compare_exchange_weak(seen, nowMs)) {
  }
}

// One write transaction, with writeMutex held by the caller; the result of `body` is returned once
// it has committed. A failure of SQLite itself marks writes failing until one goes through again.
template <typename Body>
auto SqliteStore::Write(Body body) {
  auto c = pool.Borrow();
  auto& s = c->S();
  try {
    s.begin.Bind().Run();
    try {
      auto result = body(s);
      s.commit.Bind().Run();
      writesFailing = false;
      return result;
    } catch (...) {
      try {
        s.rollback.Bind().Run();
      } catch (...) {
        c.MarkBroken();
      }
      throw;
    }
  } catch (const SqliteFailure& e) {
    if (e.StoreTrouble()) {
      // A connection that met an I/O error may keep failing: a new one takes its place.
      c.MarkBroken();
      writesFailing = true;
      lastFailureMs = SteadyMs();
    }
    throw;
  }
}

namespace {

struct PostChange {
  BoardEntry kept;
  bool restarted = false;  // the board's weekday began again: the last generation went
  bool stored = false;     // the post took a new place
  int64_t seq = 0;
};

// One post inside an open write transaction.
PostChange PostOne(SqliteConnection::Statements& s, const BoardId& board, const std::string& userId, int64_t score,
                   int64_t nowMs) {
  if (score < 0 || score > MAX_STORED_SCORE) throw std::out_of_range("score out of range");
  PostChange change;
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
      change.restarted = true;
    }
  } else {
    s.newBoard.Bind(board.factor, board.period).Run();
    change.restarted = true;
  }

  change.kept = BoardEntry{userId, score, 0, nowMs};
  bool existed = false;
  bool better = true;
  if (s.entry.Bind(board.factor, userId).Step()) {
    existed = true;
    const int64_t stored = s.entry.Int(0);
    if (stored <= score) {  // an equal score keeps its earlier place
      better = false;
      change.kept.score = stored;
      change.kept.postedAtMs = s.entry.Int(1);
      change.seq = s.entry.Int(2);
    }
  }
  s.entry.Done();
  if (better) {
    // A better score takes a new place in post order among equal scores.
    s.putEntry.Bind(board.factor, userId, score, nextSeq, nowMs).Run();
    s.bumpBoard.Bind(board.factor, existed ? 0 : 1).Run();
    change.stored = true;
    change.seq = nextSeq;
  }
  return change;
}

}  // namespace

BoardEntry SqliteStore::Post(const BoardId& board, const std::string& userId, int64_t score, int64_t nowMs) {
  SawTime(nowMs);
  std::lock_guard serial(writeMutex);
  // Held across the commit and the index change, so the index follows commits in their order.
  const PostChange change =
      Write([&](SqliteConnection::Statements& s) { return PostOne(s, board, userId, score, nowMs); });
  std::lock_guard lock(boardsMutex);
  LiveBoard& live = boards[board.factor];
  if (change.restarted) {
    live.index.Clear();
    live.period = board.period;
  }
  if (change.stored) live.index.Put(userId, {change.kept.score, change.seq, change.kept.postedAtMs});
  return change.kept;
}

void SqliteStore::PostMany(const BoardId& board, const std::vector<std::pair<std::string, int64_t>>& posts,
                           int64_t nowMs) {
  SawTime(nowMs);
  std::lock_guard serial(writeMutex);
  std::vector<PostChange> changes = Write([&](SqliteConnection::Statements& s) {
    std::vector<PostChange> out;
    out.reserve(posts.size());
    for (const auto& [user, score] : posts) out.push_back(PostOne(s, board, user, score, nowMs));
    return out;
  });
  std::lock_guard lock(boardsMutex);
  LiveBoard& live = boards[board.factor];
  for (const PostChange& change : changes) {
    if (change.restarted) {
      live.index.Clear();
      live.period = board.period;
    }
    if (change.stored) live.index.Put(change.kept.userId, {change.kept.score, change.seq, change.kept.postedAtMs});
  }
}

std::optional<BoardEntry> SqliteStore::Rank(const BoardId& board, const std::string& userId) {
  std::lock_guard lock(boardsMutex);
  const auto it = boards.find(board.factor);
  if (it == boards.end() || it->second.period != board.period) return std::nullopt;
  const auto found = it->second.index.Find(userId);
  if (!found) return std::nullopt;
  return BoardEntry{userId, found->value.key, found->rank, found->value.postedMs};
}

int64_t SqliteStore::Count(const BoardId& board) {
  std::lock_guard lock(boardsMutex);
  const auto it = boards.find(board.factor);
  if (it == boards.end() || it->second.period != board.period) return 0;
  return static_cast<int64_t>(it->second.index.Size());
}

std::vector<BoardEntry> SqliteStore::Range(const BoardId& board, int64_t start, int64_t size) {
  std::vector<BoardEntry> out;
  std::lock_guard lock(boardsMutex);
  const auto it = boards.find(board.factor);
  if (it == boards.end() || it->second.period != board.period) return out;
  int64_t rank = start;
  for (const RankIndex::Row& row : it->second.index.Range(start, size)) {
    out.push_back({*row.id, row.value->key, rank++, row.value->postedMs});
  }
  return out;
}

bool SqliteStore::Ping() {
  try {
    // Borrow stands inside the try, so a StoreError raised while getting a connection also yields
    // false.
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

StoreHealth SqliteStore::Health() {
  StoreHealth h{Ping(), writesFailing.load()};
  if (!h.writesFailing) return h;
  // A probe a second at most, a second after the last failure at the soonest, and none while a
  // write is under way (that one tells the same). It writes as much as a large saved game, so
  // that a little room left is not taken for writes working again.
  const int64_t now = SteadyMs();
  if (now - lastProbeMs.load() < 1000 || now - lastFailureMs.load() < 1000) return h;
  lastProbeMs = now;
  std::unique_lock serial(writeMutex, std::try_to_lock);
  if (!serial.owns_lock()) return h;
  try {
    Write([&](SqliteConnection::Statements& s) {
      Statement probe(s.db, "INSERT OR REPLACE INTO store_probe(id, at_ms, room) VALUES(1, ?1, zeroblob(?2))");
      probe.Bind(now, int64_t{256} * 1024).Run();
      return 0;
    });
  } catch (const std::exception&) {
  }
  h.writesFailing = writesFailing.load();
  return h;
}

std::string SqliteStore::Describe() const { return "sqlite " + path; }

int64_t SqliteStore::SweepExpiredTickets(int64_t nowMs) {
  constexpr int64_t BATCH = 1000;
  int64_t total = 0;
  while (true) {
    // A batch a transaction, so the write lock is never held for long.
    std::lock_guard serial(writeMutex);
    const int64_t n = Write([&](SqliteConnection::Statements& s) {
      Statement sweep(s.db,
                      "DELETE FROM gs_tickets WHERE key IN "
                      "(SELECT key FROM gs_tickets WHERE expires_ms <= ?1 LIMIT ?2)");
      sweep.Bind(nowMs, BATCH).Run();
      return static_cast<int64_t>(sqlite3_changes(s.db));
    });
    total += n;
    if (n < BATCH) return total;
  }
}

void SqliteStore::SweepLoop(std::chrono::milliseconds interval) {
  std::unique_lock lock(sweepMutex);
  while (!sweepWake.wait_for(lock, interval, [this] { return stopping; })) {
    const int64_t now = latestNowMs.load();
    if (now == 0) continue;
    lock.unlock();
    try {
      SweepExpiredTickets(now);
    } catch (const std::exception&) {
      // A full disk or a busy file: the next round tries again; dead tickets are never read as live.
    }
    lock.lock();
  }
}

// Game services. These calls are rare next to board reads, so most statements are prepared per call.

std::string SqliteStore::BindSecret(const std::string& secretHash, const std::string& account, bool replace) {
  std::lock_guard serial(writeMutex);
  return Write([&](SqliteConnection::Statements& s) {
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

void SqliteStore::PutTicket(const std::string& key, const std::string& value, int64_t expiresAtMs, int64_t nowMs) {
  SawTime(nowMs);
  std::lock_guard serial(writeMutex);
  Write([&](SqliteConnection::Statements& s) {
    Statement put(s.db, "INSERT OR REPLACE INTO gs_tickets(key, value, expires_ms) VALUES(?1, ?2, ?3)");
    put.Bind(key, value, expiresAtMs).Run();
    return 0;
  });
}

std::optional<std::string> SqliteStore::GetTicket(const std::string& key, int64_t nowMs, bool take) {
  SawTime(nowMs);
  {
    // A plain read first: a session check, or a wrong or dead link code, writes nothing and never
    // waits for the write lock.
    auto c = pool.Borrow();
    auto& find = c->S().ticket;
    if (!find.Bind(key, nowMs).Step()) return std::nullopt;
    std::string value = find.Text(0);
    find.Done();
    if (!take) return value;
  }
  std::lock_guard serial(writeMutex);
  return Write([&](SqliteConnection::Statements& s) -> std::optional<std::string> {
    // Read again under the lock: only one caller ever takes a code.
    if (!s.ticket.Bind(key, nowMs).Step()) return std::nullopt;
    std::string value = s.ticket.Text(0);
    s.ticket.Done();
    Statement drop(s.db, "DELETE FROM gs_tickets WHERE key = ?1");
    drop.Bind(key).Run();
    return value;
  });
}

namespace {

// A negative version asks for the newest one. In the result, version -1 means that no such row
// exists.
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
  std::lock_guard serial(writeMutex);
  return Write([&](SqliteConnection::Statements& s) {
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

namespace {
// A stored progress as a number, whatever the row holds (SQLite keeps any type in any column).
constexpr const char* STORED_PROGRESS =
    "CASE WHEN typeof(progress) IN ('real', 'integer') THEN progress ELSE -1 END";
}  // namespace

double SqliteStore::RaiseProgress(const std::string& account, const std::string& achievement, double progress) {
  if (!std::isfinite(progress)) throw std::out_of_range("progress is not a number");
  std::lock_guard serial(writeMutex);
  return Write([&](SqliteConnection::Statements& s) {
    // A stored value that is not a number is replaced, never kept as the higher one.
    Statement put(s.db, (std::string("INSERT INTO gs_progress(account, achievement, progress) VALUES(?1, ?2, ?3) "
                                     "ON CONFLICT(account, achievement) DO UPDATE SET progress = MAX(") +
                         STORED_PROGRESS + ", excluded.progress)")
                            .c_str());
    put.Bind(account, achievement, progress).Run();
    Statement read(s.db, "SELECT progress FROM gs_progress WHERE account = ?1 AND achievement = ?2");
    const double kept = read.Bind(account, achievement).Step() ? read.Real(0) : progress;
    read.Done();
    return ShownProgress(kept);
  });
}

std::map<std::string, double> SqliteStore::Progress(const std::string& account) {
  auto c = pool.Borrow();
  Statement read(c->S().db,
                 (std::string("SELECT achievement, ") + STORED_PROGRESS + " FROM gs_progress WHERE account = ?1").c_str());
  read.Bind(account);
  std::map<std::string, double> out;
  while (read.Step()) out[read.Text(0)] = ShownProgress(read.Real(1));
  return out;
}

int64_t SqliteStore::RaiseScore(const std::string& board, const std::string& account, int64_t score) {
  if (score < 0 || score > MAX_STORED_SCORE) throw std::out_of_range("score out of range");
  std::lock_guard serial(writeMutex);
  const int64_t kept = Write([&](SqliteConnection::Statements& s) {
    Statement put(s.db,
                  "INSERT INTO gs_scores(board, account, score) VALUES(?1, ?2, ?3) "
                  "ON CONFLICT(board, account) DO UPDATE SET score = MAX(score, excluded.score)");
    put.Bind(board, account, score).Run();
    Statement read(s.db, "SELECT score FROM gs_scores WHERE board = ?1 AND account = ?2");
    const int64_t v = read.Bind(board, account).Step() ? read.Int(0) : score;
    read.Done();
    return v;
  });
  std::lock_guard lock(scoresMutex);
  scoreBoards[board].Put(account, {-kept, 0, 0});
  return kept;
}

std::optional<ScoreEntry> SqliteStore::ScoreRank(const std::string& board, const std::string& account) {
  std::lock_guard lock(scoresMutex);
  const auto it = scoreBoards.find(board);
  if (it == scoreBoards.end()) return std::nullopt;
  const auto found = it->second.Find(account);
  if (!found) return std::nullopt;
  return ScoreEntry{account, -found->value.key, found->rank};
}

std::vector<ScoreEntry> SqliteStore::ScoreTop(const std::string& board, int64_t size) {
  std::vector<ScoreEntry> out;
  std::lock_guard lock(scoresMutex);
  const auto it = scoreBoards.find(board);
  if (it == scoreBoards.end()) return out;
  for (const RankIndex::Row& row : it->second.Range(1, size)) {
    out.push_back({*row.id, -row.value->key, static_cast<int64_t>(out.size()) + 1});
  }
  return out;
}

int64_t SqliteStore::ScoreCount(const std::string& board) {
  std::lock_guard lock(scoresMutex);
  const auto it = scoreBoards.find(board);
  return it == scoreBoards.end() ? 0 : static_cast<int64_t>(it->second.Size());
}

}  // namespace jamgrid::server
