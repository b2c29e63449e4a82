#pragma once
// The preference store on disk: one SQLite database in the player's data folder. Every write is
// its own transaction, committed with a full sync in WAL mode, so a write that has returned
// survives a crash or a kill, and one cut short leaves the previous value, never part of a new one.
//
// Main thread only; one store per database file.
#include <stdexcept>
#include <string>

#include "engine/platform/PreferenceStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// Opening failed: the folder could not be made or the database could not be opened or set up.
class PreferenceStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SqlitePreferenceStore : public PreferenceStore {
 public:
  static constexpr const char* DefaultFileName = "preferences.sqlite3";

  // $XDG_DATA_HOME/jamgrid, else $HOME/.local/share/jamgrid; throws PreferenceStoreError when
  // neither variable is set.
  static std::string DefaultFolder();

  // Opens (creating the folder and the file when missing) `folder`/`fileName`. A database that
  // exists but cannot be written (a read-only folder or file) is opened read-only: every value
  // reads as stored and every write fails (see ReadOnly). Throws PreferenceStoreError with the path
  // and SQLite's reason when it cannot be opened at all.
  explicit SqlitePreferenceStore(const std::string& folder = DefaultFolder(),
                                 const std::string& fileName = DefaultFileName);
  ~SqlitePreferenceStore() override;
  SqlitePreferenceStore(const SqlitePreferenceStore&) = delete;
  SqlitePreferenceStore& operator=(const SqlitePreferenceStore&) = delete;

  // A key holds a string or an integer; reading it as the other kind gives the default, as does
  // a key never written. A value stored as a blob (by another tool) reads as a string of its
  // bytes. A read that fails is logged and gives the default.
  std::string GetString(const std::string& key, const std::string& defaultValue = "") override;
  int64_t GetInt(const std::string& key, int64_t defaultValue = 0) override;
  // A write that fails (disk full, file gone read-only) is logged and leaves the old value;
  // LastError() then says why.
  void SetString(const std::string& key, const std::string& value) override;
  void SetInt(const std::string& key, int64_t value) override;
  bool HasKey(const std::string& key) override;
  void DeleteKey(const std::string& key) override;

  const std::string& Path() const { return path; }
  // The database could only be opened for reading: writes fail quietly (LastError says why) and
  // change nothing; the owner tells the player once.
  bool ReadOnly() const { return readOnly; }
  // The reason of the last failed call; "" after a call that succeeded.
  const std::string& LastError() const { return lastError; }

 private:
  sqlite3_stmt* Prepare(const char* sql);
  // Opens the existing database for reading only; false (db closed) when even that fails.
  bool OpenReadOnly();
  // Why an existing database is not a store of this kind; "" when it is one (or still empty).
  std::string NotThisStore();
  void FinalizeAll();
  // Runs `write` (a bound statement) inside its own transaction; false (logged) on failure.
  bool RunWrite(sqlite3_stmt* write, const std::string& key);
  bool Step(sqlite3_stmt* statement, int& rc);
  void Fail(const std::string& what, const std::string& key);
  template <typename T, typename Read>
  T ReadValue(const std::string& key, bool (*accepts)(int type), T defaultValue, Read read);

  std::string path;
  std::string lastError;
  std::string prepareError;  // SQLite's reason for the first statement that would not prepare
  bool readOnly = false;
  sqlite3* db = nullptr;
  sqlite3_stmt* selectValue = nullptr;
  sqlite3_stmt* upsertValue = nullptr;
  sqlite3_stmt* deleteValue = nullptr;
  sqlite3_stmt* beginWrite = nullptr;
  sqlite3_stmt* commitWrite = nullptr;
  sqlite3_stmt* rollbackWrite = nullptr;
};

}  // namespace engine
