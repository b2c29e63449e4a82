#pragma once
// Everything one run of the game owns beside the engine: the stage catalog, the skin collection,
// the player's record, the audio manager's device, and the two scenes ("Loading" and "Game").
// The game binary makes one; so can a whole-game test with its own preference store.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/StageManager.h"
#include "engine/core/Engine.h"
#include "engine/platform/PreferenceStore.h"
#include "player/UserData.h"
#include "services/AnalyticsManager.h"
#include "session/GameScene.h"
#include "session/GameScreens.h"

namespace engine {
class AudioDevice;
}

namespace jamgrid {

class CollectionManager;
class LanguageManager;

struct GameRuntimeOptions {
  engine::PreferenceStore* prefs = nullptr;  // required, outlives the runtime
  engine::AudioDevice* audio = nullptr;      // none: no audio manager
  std::filesystem::path stagesDir;           // empty: the shipped stages
  // Played instead of the stage files when set (one stage given on the command line).
  std::optional<StageCatalog> catalog;
  std::filesystem::path samplePath;          // a stage text played when the catalog is missing
  // Tests play the built-in stages when the catalog cannot be read; the game reports it instead
  // (the constructor throws std::runtime_error naming the fault), since a player would get a
  // stand-in game without knowing why.
  bool builtInStages = true;
  // Stand in for the main screen until the real screens exist: a tap starts play and a finished
  // stage goes on to the next one after the result delay.
  bool interimMainUI = true;
  // Builds the screens into the game scene (before the play and the flow are made); when set, the
  // stand-in main screen is not made.
  std::function<void(engine::Scene&)> buildScreens;
  // Completes the player record's environment (its trusted clock and user id) before the record
  // is first read; unset, the record has a clock that is never synchronized.
  std::function<void(UserDataEnvironment&)> environment;
  GameSceneOptions scene;
  // Where the analytics records go (not owned, outlive the runtime); none: nowhere. When a test
  // installed an analytics manager of its own, that one is used and these are added to it.
  std::vector<AnalyticsSink*> analyticsSinks;
  std::string attributionKey;  // handed to the attribution service, never reported or logged
  // The crash reports' folder the loading scene checks before the game starts; empty: no crash
  // reporter in this run, and the loading scene goes on at once.
  std::filesystem::path crashReportsDir;
};

// The catalog of `stagesDir`, or, when it cannot be read, a small one made of the built-in
// tutorial boards and the sample stage (logged); best moves and solutions from the solver.
// `builtIn`, when given, says which of the two it is.
StageCatalog LoadCatalogOrFallback(const std::filesystem::path& stagesDir, const std::filesystem::path& samplePath,
                                   bool* builtIn = nullptr);

// The player record's levels as the common fields of `analytics`'s hits.
void InstallCommonFields(AnalyticsManager& analytics);

// A catalog of one set holding `asset` alone and no tutorial, so the game opens on that stage.
StageCatalog SingleStageCatalog(const StageAsset& asset, const std::string& title);

class GameRuntime {
 public:
  GameRuntime(engine::Engine& engine, GameRuntimeOptions options);
  ~GameRuntime();
  GameRuntime(const GameRuntime&) = delete;
  GameRuntime& operator=(const GameRuntime&) = delete;

  StageManager& Catalog() { return *catalog; }
  CollectionManager* Collection() { return collection.get(); }
  const GameSceneParts& Parts() const { return parts; }

 private:
  engine::Engine& engine;
  GameRuntimeOptions options;
  std::unique_ptr<StageManager> catalog;
  std::unique_ptr<CollectionManager> collection;
  std::unique_ptr<LanguageManager> language;
  std::unique_ptr<AnalyticsManager> analytics;  // when no other was installed
  GameSceneParts parts;
};

// The main screen's stand-in: Play starts the play, a result goes on to the next stage, and keys
// stand in for the in-game buttons: Backspace undoes, Enter asks for a hint, Space pauses and
// resumes.
class InterimMainUI : public MainUI {
 public:
  float nextStageDelay = 1.0f;
  void Update() override;
  void Play() override;
  void ShowResult(const StageInfo& info, int fromStar, int moveCount) override;
  void ShowResultDaily(float clearTime) override;
  void ShowSelectPuzzleUI(bool openSet) override;

 private:
  engine::Task GoOn(float delay);
};

}  // namespace jamgrid
