#pragma once
// Gets crash reporting ready before the game scene loads. When it starts, it checks in the
// background that the reporter is installed and that its folder exists and takes a file (making
// the folder when it is missing); when the check is done it logs what is not available, if
// anything, and sets IsInitialized, which the loading scene waits for. Without a folder (tests,
// headless runs) there is no reporter to wait for and it is ready at once.
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/Component.h"

namespace jamgrid {

class CrashReporterInitializer : public engine::Component {
 public:
  explicit CrashReporterInitializer(std::filesystem::path reportsDir = {});
  ~CrashReporterInitializer() override;  // waits for the check

  // Set once the check has finished, whether or not the reporter is available.
  static inline std::atomic<bool> IsInitialized{false};

  // What stands in the way of crash reports in `dir`, "" when nothing: the handler not installed,
  // the folder that cannot be made or written. May make the folder.
  static std::string CheckDependencies(const std::filesystem::path& dir);

  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  std::filesystem::path reportsDir;
  std::atomic<bool> checked{false};
  std::string status;  // written by the worker before `checked`
  std::jthread worker;  // last: joined before the fields it writes go
};

}  // namespace jamgrid
