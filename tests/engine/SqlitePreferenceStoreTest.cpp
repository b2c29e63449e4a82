#include "engine/platform/SqlitePreferenceStore.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine::PreferenceStoreError;
using engine::SqlitePreferenceStore;

class SqlitePreferenceStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "jamgrid-prefs-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

// Runs `body` in a child that is killed with SIGKILL as soon as the body returns: no destructor,
// no close, no flush of anything the store did not already put on disk.
void RunAndKill(const std::function<void()>& body) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    body();
    kill(getpid(), SIGKILL);
    _exit(3);  // not reached
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended without being killed";
  ASSERT_EQ(WTERMSIG(status), SIGKILL);
}

// Takes write access to `paths` away for its lifetime: their modes lose every write bit, and a
// test running as root also gives up the right to ignore modes (in this thread, where the store
// runs), so the folder is as read-only as it is for a player.
class WithoutWriteAccess {
 public:
  explicit WithoutWriteAccess(std::vector<fs::path> paths) : paths_(std::move(paths)) {
    for (const fs::path& p : paths_) {
      modes_.push_back(fs::status(p).permissions());
      fs::permissions(p, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
    }
    if (geteuid() == 0) {
      syscall(SYS_capget, &header_, caps_);
      __user_cap_data_struct dropped[2] = {caps_[0], caps_[1]};
      dropped[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_FOWNER));
      dropped_ = syscall(SYS_capset, &header_, dropped) == 0;
    } else {
      dropped_ = true;
    }
  }
  ~WithoutWriteAccess() {
    if (geteuid() == 0) syscall(SYS_capset, &header_, caps_);
    for (size_t i = 0; i < paths_.size(); ++i) fs::permissions(paths_[i], modes_[i]);
  }
  // False when the test could not take the access away (it then proves nothing).
  bool Active() const { return dropped_; }

 private:
  std::vector<fs::path> paths_;
  std::vector<fs::perms> modes_;
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct caps_[2]{};
  bool dropped_ = false;
};

std::string FileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(SqlitePreferenceStoreTest, ValuesRoundTripThroughReopening) {
  const std::string big(1 << 20, 'x');
  const std::string withNul("a\0b", 3);
  const std::string hostile = "x'); DROP TABLE preferences; --";
  const std::pair<std::string, std::string> strings[] = {
      {"EMPTY", ""}, {"TEXT", "yyyy/MM/dd"}, {"UTF8", "\xd8\xa7\xd9\x84\xd9\x85\xd8\xb1\xd9\x8a\xd8\xae"},
      {"NUL", withNul}, {"BIG", big}, {hostile, hostile}, {"DIGITS", "0123"}};
  const std::pair<std::string, int64_t> ints[] = {{"ZERO", 0},
                                                  {"NEG", -1},
                                                  {"MIN", std::numeric_limits<int64_t>::min()},
                                                  {"MAX", std::numeric_limits<int64_t>::max()}};
  {
    SqlitePreferenceStore store(dir.string());
    for (const auto& [k, v] : strings) store.SetString(k, v);
    for (const auto& [k, v] : ints) store.SetInt(k, v);
    EXPECT_EQ(store.LastError(), "");
  }
  SqlitePreferenceStore store(dir.string());
  for (const auto& [k, v] : strings) EXPECT_EQ(store.GetString(k, "default"), v) << k;
  for (const auto& [k, v] : ints) EXPECT_EQ(store.GetInt(k, 42), v) << k;
  // The hostile key was data, not SQL: the table is still there with everything in it.
  EXPECT_TRUE(store.HasKey("TEXT"));
}

TEST_F(SqlitePreferenceStoreTest, ReadsGiveTheDefaultForMissingKeysAndTheOtherKind) {
  SqlitePreferenceStore store(dir.string());
  EXPECT_EQ(store.GetString("NONE", "fallback"), "fallback");
  EXPECT_EQ(store.GetInt("NONE", -1), -1);
  EXPECT_FALSE(store.HasKey("NONE"));

  store.SetString("K", "12");
  EXPECT_EQ(store.GetInt("K", 7), 7) << "a string is not read as a number";
  store.SetInt("K", 12);
  EXPECT_EQ(store.GetString("K", "s"), "s") << "a number is not read as a string";
  EXPECT_EQ(store.GetInt("K", 7), 12);

  store.SetInt("K", 13);
  EXPECT_EQ(store.GetInt("K", 7), 13) << "a write replaces the value";
  store.DeleteKey("K");
  EXPECT_FALSE(store.HasKey("K"));
  EXPECT_EQ(store.GetInt("K", 7), 7);
}

TEST_F(SqlitePreferenceStoreTest, AWriteThatReturnedSurvivesAKill) {
  RunAndKill([&] {
    SqlitePreferenceStore store(dir.string());
    store.SetString("USER_DATA", "{\"coin\":120}");
    store.SetInt("PUSH_ON", 0);
  });
  SqlitePreferenceStore store(dir.string());
  EXPECT_EQ(store.GetString("USER_DATA"), "{\"coin\":120}");
  EXPECT_EQ(store.GetInt("PUSH_ON", 1), 0);
}

TEST_F(SqlitePreferenceStoreTest, AKillDuringWritesLeavesOneWholeValue) {
  // The child rewrites one large value over and over; wherever the kill lands, the value read
  // afterwards is one complete value written by some iteration, never a mix of two.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const size_t length = 256 * 1024;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    SqlitePreferenceStore store(dir.string());
    for (int i = 0;; ++i) {
      store.SetString("USER_DATA", std::string(length, static_cast<char>('a' + i % 26)));
      if (i == 3) {
        const char byte = 1;
        if (write(ready[1], &byte, 1) != 1) _exit(4);
      }
    }
  }
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  usleep(20000);  // let it get well into a later write; the result does not depend on the delay
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));

  SqlitePreferenceStore store(dir.string());
  const std::string value = store.GetString("USER_DATA", "");
  ASSERT_EQ(value.size(), length);
  EXPECT_EQ(value.find_first_not_of(value[0]), std::string::npos) << "a torn value";
}

TEST_F(SqlitePreferenceStoreTest, UnusableFolderIsAClearError) {
  const fs::path file = dir / "not-a-folder";
  std::ofstream(file) << "x";
  try {
    SqlitePreferenceStore store((file / "jamgrid").string());
    FAIL() << "opened a store under a file";
  } catch (const PreferenceStoreError& e) {
    EXPECT_NE(std::string(e.what()).find((file / "jamgrid").string()), std::string::npos) << e.what();
  }
}

TEST_F(SqlitePreferenceStoreTest, AFileThatIsNotADatabaseIsAClearErrorAndIsLeftAlone) {
  const std::string junk(4096, 'j');
  std::ofstream(dir / SqlitePreferenceStore::DefaultFileName, std::ios::binary) << junk;
  try {
    SqlitePreferenceStore store(dir.string());
    FAIL() << "opened a file that is not a database";
  } catch (const PreferenceStoreError& e) {
    EXPECT_NE(std::string(e.what()).find(SqlitePreferenceStore::DefaultFileName), std::string::npos)
        << e.what();
  }
  std::ifstream in(dir / SqlitePreferenceStore::DefaultFileName, std::ios::binary);
  const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(after, junk) << "whatever the file holds stays for a support tool";
}

// Whatever is wrong with the file, the store refuses it with SQLite's real reason, naming the
// file, and leaves every byte as it was.
TEST_F(SqlitePreferenceStoreTest, UnusableDatabasesAreRefusedWithTheirRealReasonAndLeftAlone) {
  const fs::path file = dir / SqlitePreferenceStore::DefaultFileName;
  // A real store with a value, to cut short.
  std::string whole;
  {
    SqlitePreferenceStore store(dir.string());
    store.SetString("USER_DATA", std::string(20000, 'r'));
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  whole = FileBytes(file);
  ASSERT_GT(whole.size(), 8192u);
  std::string random(5000, '\0');
  uint32_t seed = 12345;
  for (char& c : random) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* reason;
  } cases[] = {
      {"random bytes", [&] { std::ofstream(file, std::ios::binary) << random; }, "file is not a database"},
      {"cut short", [&] { std::ofstream(file, std::ios::binary) << whole.substr(0, 1500); }, "malformed"},
      {"another schema", [&] {
         sqlite3* other = nullptr;
         ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
         ASSERT_EQ(sqlite3_exec(other, "CREATE TABLE preferences (name TEXT, data BLOB);", nullptr, nullptr, nullptr),
                   SQLITE_OK);
         sqlite3_close(other);
       },
       "no such column"},
      {"another program's tables", [&] {
         sqlite3* other = nullptr;
         ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
         ASSERT_EQ(sqlite3_exec(other, "CREATE TABLE notes (id INTEGER);", nullptr, nullptr, nullptr), SQLITE_OK);
         sqlite3_close(other);
       },
       "not a preference store"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    c.make();
    const std::string before = FileBytes(file);
    try {
      SqlitePreferenceStore store(dir.string());
      FAIL() << "opened";
    } catch (const PreferenceStoreError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(file.string()), std::string::npos) << what;
      EXPECT_NE(what.find(c.reason), std::string::npos) << what;
      EXPECT_EQ(what.find("not an error"), std::string::npos) << what;
    }
    EXPECT_TRUE(FileBytes(file) == before) << "the file stays byte for byte";
  }
}

// A player whose data folder cannot be written still sees what it holds; nothing is changed.
TEST_F(SqlitePreferenceStoreTest, AReadOnlyFolderIsOpenedForReading) {
  const fs::path file = dir / SqlitePreferenceStore::DefaultFileName;
  struct Case {
    const char* name;
    bool killed;    // the last run was killed: the newest values are only in the write-ahead log
    bool fileToo;   // the files themselves are read-only as well as the folder
  };
  for (const Case c : {Case{"closed cleanly", false, false}, Case{"closed cleanly, read-only file", false, true},
                       Case{"killed, read-only files", true, true}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto write = [&](SqlitePreferenceStore& store) {
      store.SetString("USER_DATA", "{\"coin\":120}");
      store.SetInt("PUSH_ON", 0);
    };
    if (c.killed) {
      // Killed with the store open: it never closes, so the log is not folded into the file.
      RunAndKill([&] { write(*new SqlitePreferenceStore(dir.string())); });
      ASSERT_TRUE(fs::exists(file.string() + "-wal"));
    } else {
      SqlitePreferenceStore store(dir.string());
      write(store);
    }
    std::vector<fs::path> locked{dir};
    if (c.fileToo) {
      for (const auto& entry : fs::directory_iterator(dir)) locked.push_back(entry.path());
    }
    const std::string before = FileBytes(file);
    {
      WithoutWriteAccess noWrite(locked);
      ASSERT_TRUE(noWrite.Active());
      SqlitePreferenceStore store(dir.string());
      EXPECT_TRUE(store.ReadOnly());
      EXPECT_EQ(store.GetString("USER_DATA"), "{\"coin\":120}");
      EXPECT_EQ(store.GetInt("PUSH_ON", 1), 0);
      EXPECT_TRUE(store.HasKey("USER_DATA"));
      store.SetString("USER_DATA", "{}");
      EXPECT_NE(store.LastError(), "") << "a write that could not happen is not a success";
      store.DeleteKey("PUSH_ON");
      EXPECT_EQ(store.GetString("USER_DATA"), "{\"coin\":120}");
      EXPECT_TRUE(store.HasKey("PUSH_ON"));
    }
    EXPECT_EQ(FileBytes(file), before);
  }
}

TEST_F(SqlitePreferenceStoreTest, AReadOnlyFolderWithoutADatabaseIsAClearError) {
  WithoutWriteAccess noWrite({dir});
  ASSERT_TRUE(noWrite.Active());
  try {
    SqlitePreferenceStore store(dir.string());
    FAIL() << "made a database in a read-only folder";
  } catch (const PreferenceStoreError& e) {
    EXPECT_NE(std::string(e.what()).find(SqlitePreferenceStore::DefaultFileName), std::string::npos) << e.what();
  }
}

// Another tool may have stored a value as a blob: it is read as the string of its bytes.
TEST_F(SqlitePreferenceStoreTest, ABlobValueReadsAsItsBytes) {
  { SqlitePreferenceStore store(dir.string()); }
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / SqlitePreferenceStore::DefaultFileName).c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "INSERT INTO preferences VALUES ('USER_DATA', CAST('{\"coin\":7}' AS BLOB)),"
                           " ('EMPTY', X''), ('NUL', X'610062');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  SqlitePreferenceStore store(dir.string());
  EXPECT_EQ(store.GetString("USER_DATA", "missing"), "{\"coin\":7}");
  EXPECT_EQ(store.GetString("EMPTY", "missing"), "");
  EXPECT_EQ(store.GetString("NUL", "missing"), std::string("a\0b", 3));
  EXPECT_EQ(store.GetInt("USER_DATA", -1), -1) << "a blob is not a number";
}

TEST_F(SqlitePreferenceStoreTest, DefaultFolderFollowsXdgDataHomeThenHome) {
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  const char* oldHome = std::getenv("HOME");
  const std::optional<std::string> xdg = oldXdg ? std::optional<std::string>(oldXdg) : std::nullopt;
  const std::optional<std::string> home = oldHome ? std::optional<std::string>(oldHome) : std::nullopt;

  setenv("XDG_DATA_HOME", "/data/x", 1);
  setenv("HOME", "/home/p", 1);
  EXPECT_EQ(SqlitePreferenceStore::DefaultFolder(), "/data/x/jamgrid");
  setenv("XDG_DATA_HOME", "", 1);
  EXPECT_EQ(SqlitePreferenceStore::DefaultFolder(), "/home/p/.local/share/jamgrid");
  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  EXPECT_THROW(SqlitePreferenceStore::DefaultFolder(), PreferenceStoreError);

  if (xdg) setenv("XDG_DATA_HOME", xdg->c_str(), 1);
  if (home) setenv("HOME", home->c_str(), 1);
}

}  // namespace
