#include "engine/platform/SqlitePreferenceStore.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/platform/Log.h"

namespace engine {

namespace {

std::string Reason(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

// Resets and unbinds a statement so the next use starts clean, whatever the last one did.
struct StatementUse {
  sqlite3_stmt* statement;
  ~StatementUse() {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
  }
};

}  // namespace

std::string SqlitePreferenceStore::DefaultFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg) return (std::filesystem::path(xdg) / "jamgrid").string();
  const char* home = std::getenv("HOME");
  if (home && *home) return (std::filesystem::path(home) / ".local/share/jamgrid").string();
  throw PreferenceStoreError(
      "preference store: neither XDG_DATA_HOME nor HOME is set; give the data folder explicitly");
}

SqlitePreferenceStore::SqlitePreferenceStore(const std::string& folder, const std::string& fileName) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    throw PreferenceStoreError("preference store: cannot create the folder " + folder + ": " +
                               ec.message());
  }
  path = (std::filesystem::path(folder) / fileName).string();

  const bool existed = std::filesystem::exists(path, ec);
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    const std::string why = Reason(db);
    if (!existed || !OpenReadOnly()) {
      FinalizeAll();
      throw PreferenceStoreError("preference store " + path + ": cannot open the database: " + why);
    }
  }
  sqlite3_extended_result_codes(db, 1);
  // Another process on the same file (a second copy of the game) waits briefly instead of failing.
  sqlite3_busy_timeout(db, 2000);

  // A file that is not this store (random bytes, another program's tables, our table with other
  // columns) is refused before the set-up below could switch its journal or add a table to it.
  if (existed) {
    const std::string wrong = NotThisStore();
    if (!wrong.empty()) {
      const std::string why = "preference store " + path + ": " + wrong;
      FinalizeAll();
      throw PreferenceStoreError(why);
    }
  }

  // Fixed set-up text, no outside input in it. WAL keeps readers and the writer apart and makes a
  // commit one append; FULL syncs the log at every commit, so a returned write is on disk.
  const char* setup =
      "PRAGMA journal_mode=WAL;"
      "PRAGMA synchronous=FULL;"
      "CREATE TABLE IF NOT EXISTS preferences ("
      "  key TEXT PRIMARY KEY NOT NULL,"
      "  value NOT NULL"
      ") WITHOUT ROWID;";
  char* message = nullptr;
  const int setupRc = readOnly ? SQLITE_OK : sqlite3_exec(db, setup, nullptr, nullptr, &message);
  if (setupRc != SQLITE_OK) {
    const std::string why = message ? message : Reason(db);
    sqlite3_free(message);
    // A database that cannot be written (its folder or the file is read-only) is still read: the
    // player sees their progress instead of a new record.
    const int primary = setupRc & 0xff;
    const bool cannotWrite = primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM;
    if (!existed || !cannotWrite || !OpenReadOnly()) {
      FinalizeAll();
      throw PreferenceStoreError("preference store " + path + ": cannot set up the database: " + why);
    }
  }
  if (!readOnly && sqlite3_db_readonly(db, "main") == 1) readOnly = true;
  // The store holds the install's game-services secret: only its owner may read it.
  if (!readOnly) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
      std::error_code ignored;
      if (std::filesystem::exists(path + suffix, ignored))
        std::filesystem::permissions(path + suffix,
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::replace, ignored);
    }
  }
  // journal_mode answers with the mode in force; a file system without shared memory can refuse WAL.
  if (!readOnly) {
    sqlite3_stmt* mode = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode;", -1, &mode, nullptr) == SQLITE_OK &&
        sqlite3_step(mode) == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(mode, 0));
      if (!text || std::string(text) != "wal") {
        Log::Error("preference store " + path + ": WAL journal refused, using " +
                   (text ? text : "the default journal"));
      }
    }
    sqlite3_finalize(mode);
  }

  selectValue = Prepare("SELECT value FROM preferences WHERE key = ?1;");
  upsertValue = Prepare(
      "INSERT INTO preferences (key, value) VALUES (?1, ?2) "
      "ON CONFLICT(key) DO UPDATE SET value = excluded.value;");
  deleteValue = Prepare("DELETE FROM preferences WHERE key = ?1;");
  beginWrite = Prepare("BEGIN IMMEDIATE;");
  commitWrite = Prepare("COMMIT;");
  rollbackWrite = Prepare("ROLLBACK;");
  if (!selectValue || !upsertValue || !deleteValue || !beginWrite || !commitWrite || !rollbackWrite) {
    // SQLite's message of the statement that failed: the ones prepared after it succeeded and
    // would leave "not an error".
    const std::string why = "preference store " + path + ": cannot prepare its statements: " + prepareError;
    FinalizeAll();
    throw PreferenceStoreError(why);
  }
}

SqlitePreferenceStore::~SqlitePreferenceStore() { FinalizeAll(); }

void SqlitePreferenceStore::FinalizeAll() {
  for (sqlite3_stmt** s : {&selectValue, &upsertValue, &deleteValue, &beginWrite, &commitWrite, &rollbackWrite}) {
    sqlite3_finalize(*s);
    *s = nullptr;
  }
  sqlite3_close(db);
  db = nullptr;
}

std::string SqlitePreferenceStore::NotThisStore() {
  // Fixed text, no outside input. An empty database (a first start cut short) is fine.
  sqlite3_stmt* tables = nullptr;
  // Reading a database in write-ahead mode needs write access to the folder: that case is the
  // read-only opening's below, which looks at the file again.
  auto cannotWrite = [this] {
    const int primary = sqlite3_errcode(db) & 0xff;
    return primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM;
  };
  if (sqlite3_prepare_v2(db, "SELECT count(*), sum(name = 'preferences') FROM sqlite_master WHERE type = 'table';", -1,
                         &tables, nullptr) != SQLITE_OK) {
    const std::string why = cannotWrite() ? "" : "cannot read the database: " + Reason(db);
    sqlite3_finalize(tables);
    return why;
  }
  const int rc = sqlite3_step(tables);
  if (rc != SQLITE_ROW && cannotWrite()) {
    sqlite3_finalize(tables);
    return "";
  }
  const int count = rc == SQLITE_ROW ? sqlite3_column_int(tables, 0) : 0;
  const int ours = rc == SQLITE_ROW ? sqlite3_column_int(tables, 1) : 0;
  std::string why = rc == SQLITE_ROW ? "" : "cannot read the database: " + Reason(db);
  sqlite3_finalize(tables);
  if (!why.empty() || count == 0) return why;
  if (ours == 0) return "not a preference store: it holds " + std::to_string(count) + " other table(s)";
  sqlite3_stmt* columns = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT key, value FROM preferences LIMIT 0;", -1, &columns, nullptr) != SQLITE_OK)
    why = "its preferences table has other columns: " + Reason(db);
  sqlite3_finalize(columns);
  return why;
}

bool SqlitePreferenceStore::OpenReadOnly() {
  sqlite3_close(db);
  db = nullptr;
  auto readable = [this] {
    return sqlite3_exec(db, "SELECT count(*) FROM preferences;", nullptr, nullptr, nullptr) == SQLITE_OK;
  };
  // A plain read-only open reads the write-ahead log too, when the folder lets it share memory.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK &&
      readable()) {
    readOnly = true;
    return true;
  }
  sqlite3_close(db);
  db = nullptr;
  // Without a log beside it the file holds every committed value: read it as it stands, without
  // the lock and shared-memory files a read-only folder cannot hold.
  std::error_code ec;
  if (std::filesystem::exists(path + "-wal", ec) || ec) return false;
  std::string uri = "file:";
  for (char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      static const char* hex = "0123456789ABCDEF";
      uri += '%';
      uri += hex[(static_cast<unsigned char>(c) >> 4) & 0xf];
      uri += hex[static_cast<unsigned char>(c) & 0xf];
    } else {
      uri += c;
    }
  }
  uri += "?immutable=1";
  if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr) ==
          SQLITE_OK &&
      readable()) {
    readOnly = true;
    return true;
  }
  sqlite3_close(db);
  db = nullptr;
  return false;
}

sqlite3_stmt* SqlitePreferenceStore::Prepare(const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
    if (prepareError.empty()) prepareError = Reason(db);
    return nullptr;
  }
  return statement;
}

void SqlitePreferenceStore::Fail(const std::string& what, const std::string& key) {
  lastError = what + " \"" + key + "\": " + Reason(db);
  Log::Error("preference store " + path + ": " + lastError);
}

bool SqlitePreferenceStore::Step(sqlite3_stmt* statement, int& rc) {
  rc = sqlite3_step(statement);
  return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

bool SqlitePreferenceStore::RunWrite(sqlite3_stmt* write, const std::string& key) {
  StatementUse useWrite{write};
  if (readOnly) {
    // The owner was told at opening (ReadOnly); saying so at every save would bury the log.
    lastError = "cannot write \"" + key + "\": the store is read-only";
    return false;
  }
  int rc = 0;
  {
    StatementUse use{beginWrite};
    if (!Step(beginWrite, rc)) {
      Fail("cannot start writing", key);
      return false;
    }
  }
  if (!Step(write, rc)) {
    Fail("cannot write", key);
    StatementUse use{rollbackWrite};
    Step(rollbackWrite, rc);
    return false;
  }
  {
    StatementUse use{commitWrite};
    if (!Step(commitWrite, rc)) {
      Fail("cannot commit", key);
      // A failed COMMIT may leave the transaction open; end it so the next write starts clean.
      if (!sqlite3_get_autocommit(db)) {
        StatementUse undo{rollbackWrite};
        Step(rollbackWrite, rc);
      }
      return false;
    }
  }
  lastError.clear();
  return true;
}

// Looks `key` up and hands the value to `read` when it is stored with `type`; a failed read is
// logged and gives the default, like a missing key.
template <typename T, typename Read>
T SqlitePreferenceStore::ReadValue(const std::string& key, bool (*accepts)(int type), T defaultValue, Read read) {
  StatementUse use{selectValue};
  sqlite3_bind_text(selectValue, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  int rc = 0;
  if (!Step(selectValue, rc)) {
    Fail("cannot read", key);
    return defaultValue;
  }
  lastError.clear();
  if (rc != SQLITE_ROW || !accepts(sqlite3_column_type(selectValue, 0))) return defaultValue;
  return read(selectValue);
}

std::string SqlitePreferenceStore::GetString(const std::string& key, const std::string& defaultValue) {
  auto textOrBlob = [](int type) { return type == SQLITE_TEXT || type == SQLITE_BLOB; };
  return ReadValue<std::string>(key, textOrBlob, defaultValue, [](sqlite3_stmt* row) {
    // The column's own kind is read first: asking for text would turn a blob into text in place.
    const bool blob = sqlite3_column_type(row, 0) == SQLITE_BLOB;
    const void* bytes = blob ? sqlite3_column_blob(row, 0) : sqlite3_column_text(row, 0);
    const auto size = static_cast<size_t>(sqlite3_column_bytes(row, 0));
    return bytes ? std::string(static_cast<const char*>(bytes), size) : std::string();
  });
}

int64_t SqlitePreferenceStore::GetInt(const std::string& key, int64_t defaultValue) {
  auto integer = [](int type) { return type == SQLITE_INTEGER; };
  return ReadValue<int64_t>(key, integer, defaultValue,
                            [](sqlite3_stmt* row) { return static_cast<int64_t>(sqlite3_column_int64(row, 0)); });
}

void SqlitePreferenceStore::SetString(const std::string& key, const std::string& value) {
  sqlite3_bind_text(upsertValue, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(upsertValue, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  RunWrite(upsertValue, key);
}

void SqlitePreferenceStore::SetInt(const std::string& key, int64_t value) {
  sqlite3_bind_text(upsertValue, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(upsertValue, 2, value);
  RunWrite(upsertValue, key);
}

bool SqlitePreferenceStore::HasKey(const std::string& key) {
  StatementUse use{selectValue};
  sqlite3_bind_text(selectValue, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  int rc = 0;
  if (!Step(selectValue, rc)) {
    Fail("cannot read", key);
    return false;
  }
  lastError.clear();
  return rc == SQLITE_ROW;
}

void SqlitePreferenceStore::DeleteKey(const std::string& key) {
  sqlite3_bind_text(deleteValue, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  RunWrite(deleteValue, key);
}

}  // namespace engine
