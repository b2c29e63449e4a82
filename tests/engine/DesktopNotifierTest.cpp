/*
 * Runs the notifier against fake command-line tools in a temporary directory placed first on PATH.
 * Each fake logs its arguments and returns a chosen exit code, which decides whether reminders go
 * to the session manager or are kept and shown by Poll. Poll is handed the time, so no test has to
 * wait.
 */
#include "engine/platform/DesktopNotifier.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/platform/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Fake tools on PATH that write their arguments, one per line and a blank line after each call.
class DesktopNotifierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("jamgrid-notifier-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir.string() + ":/usr/bin:/bin").c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", oldPath.c_str(), 1);
    fs::remove_all(dir);
  }
  // The script appends to its log, so several calls add up in order, and then ends with exitCode.
  void Fake(const std::string& name, int exitCode) {
    const fs::path p = dir / name;
    // The temporary stream closes at the end of this statement, so the script is complete before
    // anything runs it.
    std::ofstream(p) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '"
                     << (dir / (name + ".log")).string() << "'\necho >> '"
                     << (dir / (name + ".log")).string() << "'\nexit " << exitCode << "\n";
    fs::permissions(p, fs::perms::owner_all);
  }
  // A tool that was never called has no log and reads as an empty string.
  std::string Logged(const std::string& name) {
    std::ifstream in(dir / (name + ".log"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir;
  std::string oldPath;
};

TEST_F(DesktopNotifierTest, SchedulesAUserTimerWithTheTextsAsPlainArgumentsAndStopsThemAll) {
  Fake("systemd-run", 0);
  Fake("systemctl", 0);
  DesktopNotifier n;
  // Quotes, a semicolon and $() stay text: no shell ever sees them.
  n.Schedule("Come back; $(touch pwned)", "It's \"ready\"", 90);
  // The unit name carries the process id and a counter that starts at 1.
  const std::string unit = std::string(DesktopNotifier::UnitPrefix) + std::to_string(getpid()) + "-1";
  EXPECT_EQ(Logged("systemd-run"),
            "--user\n--quiet\n--collect\n--unit=" + unit +
                "\n--on-active=90s\n--timer-property=AccuracySec=1s\nnotify-send\n"
                "--app-name=Jamgrid\n--\nCome back; $(touch pwned)\nIt's \"ready\"\n\n");
  // Had a shell run the title, the file would be in the working directory.
  EXPECT_FALSE(fs::exists("pwned"));
  n.CancelAll();
  // The star arrives unexpanded, leaving the matching to systemctl.
  EXPECT_EQ(Logged("systemctl"), "--user\n--quiet\nstop\njamgrid-reminder-*.timer\n\n");
}

TEST_F(DesktopNotifierTest, WithoutASessionManagerRemindersShowWhileTheGameRuns) {
  // A failing exit code makes the notifier keep the reminders itself.
  Fake("systemd-run", 1);
  Fake("notify-send", 0);
  LogCapture log;
  DesktopNotifier n;
  n.Schedule("Gift", "Ready", 60);
  n.Schedule("Daily", "New", 600);
  // At 61 s the 60 s reminder is due and the 600 s one is not.
  n.Poll(DesktopNotifier::Clock::now() + std::chrono::seconds{61});
  EXPECT_EQ(Logged("notify-send"), "--app-name=Jamgrid\n--\nGift\nReady\n\n");
  n.CancelAll();  // The later one never shows.
  n.Poll(DesktopNotifier::Clock::now() + std::chrono::hours{1});
  EXPECT_EQ(Logged("notify-send"), "--app-name=Jamgrid\n--\nGift\nReady\n\n");
  EXPECT_EQ(Logged("systemd-run").find("Daily"), std::string::npos);  // Tried once only.
  EXPECT_TRUE(log.Contains(LogLevel::Info, "no user session manager"));
}

TEST_F(DesktopNotifierTest, WithNoNotificationServiceItIsLoggedOnce) {
  setenv("PATH", dir.c_str(), 1);  // Neither tool exists.
  LogCapture log;
  DesktopNotifier n;
  n.Schedule("A", "a", 1);
  n.Schedule("B", "b", 1);
  n.Poll(DesktopNotifier::Clock::now() + std::chrono::seconds{5});
  n.Schedule("C", "c", 1);
  // A second Poll with a newly due reminder would expose a message that is repeated.
  n.Poll(DesktopNotifier::Clock::now() + std::chrono::seconds{5});
  size_t lines = 0;
  for (const auto& l : log.Lines()) lines += l.Text.find("no desktop notification") != std::string::npos;
  EXPECT_EQ(lines, 1u);
}

}  // namespace
}  // namespace engine
