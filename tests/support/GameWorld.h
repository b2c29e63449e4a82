#pragma once
// A whole game scene in the headless backend: catalog, skins, the player's record in memory, the
// play, the 3D scene and the game flow, with recorders for what the play reports and a pointer
// that drags real block objects through the camera.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "catalog/StageManager.h"
#include "engine/core/Camera.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/platform/PreferenceStore.h"
#include "model/SolvedStageAsset.h"
#include "player/CollectionManager.h"
#include "player/UserData.h"
#include "scene/Block.h"
#include "services/RecordingServices.h"
#include "session/GameManager.h"
#include "session/GamePlayer.h"
#include "session/GameScene.h"
#include "session/GameScreens.h"
#include "session/FlowServices.h"

namespace jamgrid::testing {

// Stage texts used by the flows (each checked against the solver where it matters).
inline const char* kTutorial0 = "**..\n";                      // one slide of two cells
inline const char* kTutorial1 = "**a. ..a. ....\n";            // a down, then the target
inline const char* kBasic0 = "cc.. .... d... d...\n**a. ..a. .bb. ....\n";
inline const char* kEightMoves = "**.f. ca.f. cabb. ..e.. dde..\n";
inline const char* kWalledIn = "**a ..a\n";                  // a cannot move: no way out

StageCatalog MakeCatalog();

// The catalog of a test world, loaded and keeping its marks in `prefs`: the game's own from
// assets/stages when `shipped` (a fault in it throws), else `own()`.
std::unique_ptr<StageManager> LoadWorldCatalog(bool shipped, const std::function<StageCatalog()>& own,
                                               engine::PreferenceStore& prefs);

// Every analytics record the play sends, as "<service> <record as compact JSON>", e.g.
// `event {"kind":"event","name":"stage_undo","params":{"id":1,"theme_name":"earth","move":2,"value":3}}`.
struct RecordingAnalytics : AnalyticsSink {
  std::vector<std::string> events;
  // The records that contain every one of `parts` (pieces of their text).
  std::vector<std::string> With(const std::vector<std::string>& parts) const;
  std::vector<std::string> With(const std::string& part) const { return With(std::vector<std::string>{part}); }
  void Write(const std::string& service, const nlohmann::ordered_json& record) override {
    events.push_back(service + " " + record.dump());
  }
};

// The main screen as the flows need it: Play starts the play, and results are written down.
struct RecordingMainUI : MainUI {
  GamePlayer* game = nullptr;
  std::vector<std::string> calls;
  void Play() override;
  void ShowResult(const StageInfo& info, int fromStar, int moveCount) override;
  void ShowSelectPuzzleUI(bool openSet) override;
  void ShowUIs(const StageInfo& info, int delay, bool showTitleText) override;
  void ShowCommonPopup(const std::string& key) override;
  void EarnCoins(int previous, int amount) override;
  void ShowResultDaily(float clearTime) override;
  void HideForFinish() override { calls.push_back("HideForFinish"); }
};

// The tutorial screen, showing its camera step while `cameraStep` is set.
struct FakeTutorialUI : TutorialUI {
  bool cameraStep = false;
  std::vector<std::string> calls;
  bool IsStepCamera() const override { return cameraStep; }
  void HideStepCamera() override {
    cameraStep = false;
    calls.push_back("HideStepCamera");
  }
  void ShowStepCamera() override { calls.push_back("ShowStepCamera"); }
  void ShowStepDrag() override { calls.push_back("ShowStepDrag"); }
  void HideAll() override { calls.push_back("HideAll"); }
};

struct WorldOptions {
  bool withGameManager = true;
  bool withMainUI = false;
  int tutorialStep = 0;  // stored in the record before start-up
  bool withTutorialUI = false;
  bool shippedCatalog = false;  // the game's own stages from assets/stages instead of the small test catalog
};

class GameWorld {
 public:
  explicit GameWorld(WorldOptions options = {});
  ~GameWorld();

  engine::HeadlessBackend h{1080, 1920};
  engine::MemoryPreferenceStore prefs;
  std::unique_ptr<StageManager> catalog;
  std::unique_ptr<CollectionManager> collection;
  RecordingServices services;
  RecordingAnalytics analytics;
  GameSceneParts parts;
  RecordingMainUI* mainUI = nullptr;
  struct FakeTutorialUI* tutorialUI = nullptr;

  GamePlayer& Game() { return *parts.game; }
  UserData& Record() { return UserData::Instance(); }
  engine::Camera& Cam();

  // Loads a stage of the catalog straight into the play (the way GameManager::SelectStage does)
  // and waits for the box to stand.
  void Load(GameMode mode, int set, int index);
  // A tap on the box: starts play when shown before play. Waits for the zoom.
  void TapBox();
  // Load + TapBox.
  void Start(GameMode mode, int set, int index);
  // Loads tutorial stage `index` and starts play, as the game does on first launch.
  void StartTutorial(int index);

  glm::vec2 ScreenOf(glm::vec3 world);
  // Drags block `index` by `cells` along its axis with the mouse, releases (unless hold), and
  // lets the glide settle.
  void DragBlock(int index, float cells, bool release = true, int steps = 8);
  // A press and drag beside the box by `pixels`.
  void TurnView(glm::vec2 pixels);
  void Settle(double seconds = 0.5) { h.StepSeconds(seconds); }
  // Plays `moves` as drags.
  void PlayMoves(const std::vector<Move>& moves);
};

}  // namespace jamgrid::testing
