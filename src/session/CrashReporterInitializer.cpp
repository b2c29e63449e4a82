/*
 * Checks on a background thread whether crash reports can be written, then finishes on the main
 * thread. Start launches the check, and Update polls until the result is in, logs a problem once
 * and sets IsInitialized. That flag means the check is over, not that it succeeded.
 */
#include "session/CrashReporterInitializer.h"

#include <fstream>
#include <system_error>

#include "engine/platform/CrashReporter.h"
#include "engine/platform/Log.h"

namespace jamgrid {

CrashReporterInitializer::CrashReporterInitializer(std::filesystem::path dir) : reportsDir(std::move(dir)) {}

CrashReporterInitializer::~CrashReporterInitializer() = default;  // the jthread joins

std::string CrashReporterInitializer::CheckDependencies(const std::filesystem::path& dir) {
  std::string missing;
  if (!engine::CrashReporter::IsInitialized()) missing = "the fatal-signal handler is not installed";
  std::error_code ec;
  // The error code keeps this from throwing; a directory that could not be made shows up when the
  // probe file fails.
  std::filesystem::create_directories(dir, ec);
  const std::filesystem::path probe = dir / ".write-check";
  {
    // The inner scope closes the file before it is removed, which Windows requires.
    std::ofstream out(probe, std::ios::binary | std::ios::trunc);
    out << "ok";
    if (!out) {
      if (!missing.empty()) missing += "; ";
      missing += dir.string() + " cannot be written";
    }
  }
  std::filesystem::remove(probe, ec);
  return missing;
}

void CrashReporterInitializer::Awake() { IsInitialized = false; }

void CrashReporterInitializer::Start() {
  // With no directory there is nothing to check, so no thread starts.
  if (reportsDir.empty()) {
    IsInitialized = true;
    return;
  }
  worker = std::jthread([this] {
    // The status is written before the flag, since Update reads it only after seeing checked set.
    status = CheckDependencies(reportsDir);
    checked = true;
  });
}

void CrashReporterInitializer::Update() {
  if (IsInitialized || !checked) return;
  // Logged here, on the main thread, once the background check has handed its result over.
  if (!status.empty()) engine::Log::Error("crash reports are not available: " + status);
  IsInitialized = true;
}

}  // namespace jamgrid
