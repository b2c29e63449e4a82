#include "engine/platform/CrashReporter.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace engine {
namespace {

namespace fs = std::filesystem;

TEST(CrashReporter, AForcedFaultInAChildLeavesAReportToldAboutOnce) {
  const fs::path dir = fs::temp_directory_path() / ("jamgrid-crash-" + std::to_string(getpid()));
  fs::remove_all(dir);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (!CrashReporter::Install(dir, "9.8.7")) _exit(3);
    // The forced fault, as the kernel would deliver it (a real null store trips the sanitizer first).
    raise(SIGSEGV);
    _exit(4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);  // Still dies of its own signal.

  const fs::path report = CrashReporter::TakeUnseenReport(dir);
  ASSERT_FALSE(report.empty());
  std::ifstream in(report);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("signal: SIGSEGV (11)"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("version: 9.8.7"), std::string::npos);
  EXPECT_NE(text.str().find("time: "), std::string::npos);
  const size_t bt = text.str().find("backtrace:\n");
  ASSERT_NE(bt, std::string::npos);
  EXPECT_GT(text.str().size(), bt + 12);  // At least one frame.
  EXPECT_TRUE(CrashReporter::TakeUnseenReport(dir).empty());  // Told once.
  fs::remove_all(dir);
}

}  // namespace
}  // namespace engine
