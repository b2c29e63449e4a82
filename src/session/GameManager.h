#pragma once
// The game's start-up and the moves between stages and modes: starts every service in a fixed
// order, one step per frame, opens the stage the player was on, and afterwards goes to the next
// stage, restarts, steps left and right through a set, picks a chosen stage, resumes a mode or
// loads and starts the daily puzzle.
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "catalog/StageInfo.h"
#include "engine/core/Component.h"

namespace jamgrid {

class GamePlayer;
class MainUI;
class UserData;

// The title bar text of a stage: "{set name} {number}" (number first in Arabic), "Daily Puzzle",
// or "Tutorial {number}".
std::string GetTitleStr(const StageInfo& info);

class GameManager : public engine::Component {
 public:
  static inline GameManager* Instance = nullptr;
  static constexpr const char* ErrorTimeSyncStrKey = "ERROR_FAIL_SYNC_TIME";
  static constexpr const char* ErrorDeviceClockStrKey = "ERROR_DEVICE_CLOCK_OFF";
  // The text for a daily puzzle asked for without the trusted clock: the device clock is off, or
  // there was no answer.
  static const char* TimeSyncErrorKey();
  static constexpr const char* ErrorDailyPlayedStrKey = "ERROR_DAILY_PLAYED";

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;
  void Update() override;

  void LoadFirst();
  void NextStage();
  void RestartGame();
  void SelectStage(const std::optional<StageInfo>& stageInfo);
  std::optional<StageInfo> MoveLeft();
  std::optional<StageInfo> MoveRight();
  void SetStage(const std::optional<StageInfo>& info);
  void ReloadStage();
  void LoadBasic(bool direction);
  void LoadChallenge();
  void LoadCurrent();
  bool LoadDaily();
  void PlayDaily(std::function<void()> playDelegate);
  void ResetDaily();
  void ResetTutorial();
  void ZoomOut(float time);
  void BanishDown();

  // Queues a callback that arrived from outside the frame loop; safe from any thread. It runs in
  // the next frame's Update, oldest first.
  void AddSuccessAction(std::function<void()> action);
  size_t PendingActions() const;

  bool IsInit() const { return isInit; }
  GamePlayer* Game() const { return game; }
  // Start-up steps done so far (0..5), for tests and diagnostics.
  int InitStep() const { return initStep; }

 private:
  engine::Task Init();
  MainUI* UI();
  const StageInfo* Current() const;
  // How the stage top shows the title of a stage it brings back.
  enum class StageTitle { UnlessTutorial, Always, Hidden };
  // Brings `info` in (from the right when `next`) under the stage top, or opens the stage
  // selection when there is no stage.
  void ShowStageTop(const std::optional<StageInfo>& info, bool next, StageTitle title);

  bool isInit = false;
  bool initStarted = false;
  int initStep = 0;
  UserData* userData = nullptr;
  GamePlayer* game = nullptr;
  MainUI* ui = nullptr;
  std::chrono::system_clock::time_point startTime{};
  mutable std::mutex actionsMutex;
  std::vector<std::function<void()>> AdSuccessActions;
};

// The first scene: waits until crash reporting is ready, reports the screen "loading" and loads
// the scene "Game".
// Waits, a frame at a time, for crash reporting to be ready (CrashReporterInitializer, also when
// it failed), reports the "loading" screen and loads the game scene.
class LoadingScene : public engine::Component {
 public:
  void Start() override;

 private:
  engine::Task Run();
};

}  // namespace jamgrid
