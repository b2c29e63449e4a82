#pragma once
// Writes a report when the game dies of a fatal signal: the signal, the time, the app version and
// a backtrace, one file per crash in `dir` (the data folder's crashes/). The next start tells the
// player once that a report was written and where.
#include <filesystem>
#include <string>

namespace engine {

namespace CrashReporter {
// Installs the handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT; the folder is made now,
// so nothing but writing is left for the moment of the crash. False when it cannot be made.
bool Install(const std::filesystem::path& dir, const std::string& version);
bool IsInitialized();
// The newest report not yet told about, "" when none; marks every report so far as told.
std::filesystem::path TakeUnseenReport(const std::filesystem::path& dir);
}  // namespace CrashReporter

}  // namespace engine
