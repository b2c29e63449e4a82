/*
 * Checks the platform layer through its public calls: identifier derivation, the data folder, the
 * replaceable device clock, seeded random numbers, the safe area and log capture. Derived
 * identifiers are compared with fixed digests, while values that depend on the machine are checked
 * only for shape, stability or range. The environment and the device clock are process-wide state,
 * so the tests that change them put them back before they end.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "engine/core/Screen.h"
#include "engine/platform/Log.h"
#include "engine/platform/Platform.h"

using namespace engine;

namespace {

struct TempDir {
  std::filesystem::path Path;
  TempDir() {
    // The steady clock's tick count goes into the name so that successive runs get different
    // folders.
    Path = std::filesystem::temp_directory_path() /
           ("jamgrid-platform-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(Path);
  }
  ~TempDir() {
    // The error_code overload reports failure instead of throwing; an exception leaving a
    // destructor would end the whole test program.
    std::error_code ec;
    std::filesystem::remove_all(Path, ec);
  }
};

bool IsHex32(const std::string& s) {
  if (s.size() != 32) return false;
  // The cast matters because the ctype functions are undefined for negative char values. Uppercase
  // digits fail, so "AB" is rejected where "ab" passes.
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

TEST(DeviceIdentifierTest, StableHexAndNotTheRawMachineId) {
  const std::string id = DeviceUniqueIdentifier();
  EXPECT_TRUE(IsHex32(id)) << id;
  EXPECT_EQ(DeviceUniqueIdentifier(), id);
  const std::string machine = "0123456789abcdef0123456789abcdef";
  const std::string derived = DeviceIdentifierFromMachineId(machine + "\n");
  EXPECT_TRUE(IsHex32(derived));
  EXPECT_NE(derived, machine) << "the machine id is not handed out as it is";
  EXPECT_EQ(derived, DeviceIdentifierFromMachineId(machine)) << "the trailing newline does not count";
  // Only the last digit differs, f against e, so the whole machine id has to feed the result.
  EXPECT_NE(derived, DeviceIdentifierFromMachineId("0123456789abcdef0123456789abcdee"));
  // A one-way digest: the first half of SHA-256 over the salted text (sha256sum gives the same).
  EXPECT_EQ(derived, "82d65e874e7e04f5adff8c2839740e32");
}

TEST(DeviceIdentifierTest, EachOsAccountOnOneMachineIsItsOwnPlayer) {
  const std::string machine = "0123456789abcdef0123456789abcdef";
  const std::string first = PlayerIdentifierFromMachineId(machine, 1000);
  const std::string second = PlayerIdentifierFromMachineId(machine, 1001);
  EXPECT_TRUE(IsHex32(first)) << first;
  EXPECT_TRUE(IsHex32(second)) << second;
  EXPECT_NE(first, second) << "two accounts, two daily entries";
  EXPECT_EQ(PlayerIdentifierFromMachineId(machine + "\n", 1000), first);
  EXPECT_NE(PlayerIdentifierFromMachineId("0123456789abcdef0123456789abcdee", 1000), first) << "another machine";
  EXPECT_NE(first, DeviceIdentifierFromMachineId(machine)) << "not the device's id";
  // sha256sum of "jamgrid-player-id:<machine>:1000", first half.
  EXPECT_EQ(first, "2e60da39a5302dd321b5700b282beacc") << "a changed derivation would move every player again";
  EXPECT_TRUE(IsHex32(PlayerUniqueIdentifier()));
  EXPECT_EQ(PlayerUniqueIdentifier(), PlayerUniqueIdentifier());
}

TEST(DeviceIdentifierTest, WithoutAMachineIdOneRandomIdIsKeptInTheDataFolder) {
  TempDir dir;
  // Only the parent folder exists at this point, so the call has to create "jamgrid" itself; the
  // damaged file written below relies on that.
  const std::string first = StoredDeviceIdentifier(dir.Path / "jamgrid");
  EXPECT_TRUE(IsHex32(first)) << first;
  EXPECT_EQ(StoredDeviceIdentifier(dir.Path / "jamgrid"), first) << "read back, not made anew";
  // A damaged file is replaced by a sound one.
  std::ofstream(dir.Path / "jamgrid" / "device-id") << "garbage";
  const std::string replaced = StoredDeviceIdentifier(dir.Path / "jamgrid");
  EXPECT_TRUE(IsHex32(replaced));
  EXPECT_NE(replaced, first);
}

TEST(PlatformTest, AppVersionAndDataFolder) {
  EXPECT_STREQ(AppVersion(), JAMGRID_VERSION);
  const char* old = std::getenv("XDG_DATA_HOME");
  // Copied before setenv, which may invalidate the pointer getenv returned. The pointer itself is
  // kept only to tell an unset variable from an empty one.
  const std::string saved = old ? old : "";
  setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
  EXPECT_EQ(DataDirectory(), std::filesystem::path("/tmp/xdg-test/jamgrid"));
  if (old)
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}

TEST(PlatformTest, TheDeviceClockCanBeReplacedAndRestored) {
  ManualLocalClock manual;
  manual.Current = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
  manual.OffsetMinutes = 540;
  // The clock is a local used through its address, so it must be taken out again before the test
  // returns. The checks in between are EXPECT, not ASSERT, so a failure still reaches the reset.
  SetDeviceClock(&manual);
  EXPECT_EQ(DeviceClockNow().Now(), manual.Current);
  manual.Advance(std::chrono::hours(25));
  EXPECT_EQ(DeviceClockNow().Now().time_since_epoch(), std::chrono::seconds(1'700'000'000 + 25 * 3600));
  EXPECT_EQ(DeviceClockNow().UtcOffsetMinutes(manual.Current), 540);
  SetDeviceClock(nullptr);
  const auto now = std::chrono::system_clock::now();
  // The two clocks are read at slightly different moments, hence a tolerance instead of equality.
  EXPECT_LT(std::chrono::abs(DeviceClockNow().Now() - now), std::chrono::seconds(5));
  const int offset = DeviceClockNow().UtcOffsetMinutes(now);
  // Real UTC offsets run from -12 to +14 hours, that is -720 to 840 minutes.
  EXPECT_GE(offset, -12 * 60);
  EXPECT_LE(offset, 14 * 60);
}

TEST(RandomTest, UniformWithinTheRangeAndRepeatableFromASeed) {
  Random a(42), b(42);
  std::map<int, int> counts;
  const int draws = 60000;
  for (int i = 0; i < draws; ++i) {
    // The upper bound is exclusive: 3 to 8 can come up, six values in all. The second generator
    // must draw exactly once per round to stay in step.
    const int v = a.Range(3, 9);
    ASSERT_GE(v, 3);
    ASSERT_LT(v, 9);
    ++counts[v];
    ASSERT_EQ(b.Range(3, 9), v);
  }
  ASSERT_EQ(counts.size(), 6u);
  // Chi-square with 5 degrees of freedom; 20.5 is the 0.1% critical value.
  double chi = 0;
  // Each value is expected 10000 times, so a count of 10100 adds 100 * 100 / 10000 = 1 to the sum.
  // The fixed seed keeps the outcome the same on every run.
  for (auto& [v, n] : counts) chi += (n - draws / 6.0) * (n - draws / 6.0) / (draws / 6.0);
  EXPECT_LT(chi, 20.5);
  EXPECT_EQ(a.Range(5, 5), 5) << "an empty range gives its start";
  EXPECT_EQ(a.Index(0), 0);
  const float f = a.Value();
  EXPECT_GE(f, 0.0f);
  EXPECT_LT(f, 1.0f);
}

TEST(ScreenTest, SafeAreaIsTheScreenLessItsInsets) {
  Screen s;
  s.Resize(1170, 2532);
  EXPECT_EQ(s.SafeArea, (Rect{0, 0, 1170, 2532}));
  s.SetInsets({0, 0, 141, 102});
  // The last inset, 102, moves the origin down, and 141 + 102 = 243 comes off the height, leaving
  // 2289.
  EXPECT_EQ(s.SafeArea, (Rect{0, 102, 1170, 2532 - 243}));
  s.Resize(2532, 1170);  // turned: the insets stay, the rectangle follows
  EXPECT_EQ(s.SafeArea, (Rect{0, 102, 2532, 1170 - 243}));
}

TEST(LogTest, InformationAndErrorLevelsReachTheSink) {
  LogCapture log;
  Log::Info("synchronized");
  Log::Error("fail sync time");
  EXPECT_TRUE(log.Contains(LogLevel::Info, "synchronized"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "fail sync time"));
  // Level and text must match in the same entry; the text alone, logged at another level, is not
  // enough.
  EXPECT_FALSE(log.Contains(LogLevel::Error, "synchronized"));
  EXPECT_EQ(log.Count(LogLevel::Info), 1u);
}
