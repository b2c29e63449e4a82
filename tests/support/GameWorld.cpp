/*
 * Builds a playable game scene on a headless backend and drives it with pointer input, while
 * recorders turn analytics records and screen calls into strings a test can search. The
 * constructor loads catalog and skins, points the UserData singleton at this world's stores, then
 * loads the scene, whose builder fills `parts`. From there Load puts a stage up, TapBox starts
 * play and DragBlock makes each move by projecting world points to the screen. UserData is one
 * shared instance, reset when a world starts and ends, so two worlds should not be alive together.
 */
#include "support/GameWorld.h"

#include <stdexcept>

#include "catalog/StageSetFile.h"
#include "engine/physics/Physics.h"
#include "model/StageSolver.h"
#include "player/SkinCollection.h"

namespace jamgrid::testing {

// The order of `stageSets` is what the `set` argument of GameWorld::Load counts: 0 is TheEarth and
// 1 is Mars, so set 1 with index 0 plays mars_0. The tutorial and daily sets stand outside that
// list.
StageCatalog MakeCatalog() {
  StageCatalog c;
  c.TutorialSet.name = "Tutorial";
  c.TutorialSet.key = "Tutorial";
  c.TutorialSet.shownName = "Tutorial";
  c.TutorialSet.stages = {SolvedStageAsset("tutorial_0", kTutorial0), SolvedStageAsset("tutorial_1", kTutorial1)};
  StageSet earth;
  earth.name = earth.key = "TheEarth";
  earth.shownName = "THE EARTH";
  earth.languageKey = "SET_THE_EARTH";
  earth.analyticsKey = "01earth";
  earth.stages = {SolvedStageAsset("earth_0", kBasic0), SolvedStageAsset("earth_1", kEightMoves), SolvedStageAsset("earth_2", kTutorial1)};
  StageSet mars;
  mars.name = mars.key = "Mars";
  mars.shownName = "MARS";
  mars.analyticsKey = "02mars";
  mars.stages = {SolvedStageAsset("mars_0", kTutorial1)};
  c.stageSets = {earth, mars};
  c.DailyPuzzleSet.name = c.DailyPuzzleSet.key = c.DailyPuzzleSet.shownName = StageManager::DailyPuzzleSetName;
  c.DailyPuzzleSet.stages = {SolvedStageAsset("daily_0", kTutorial1)};
  return c;
}

// Matches plain substrings in any order and keeps the recording order; an empty `parts` returns
// every record. A piece such as `"move":2` also finds `"move":25`, so include the comma that
// follows when the number must be exact.
std::vector<std::string> RecordingAnalytics::With(const std::vector<std::string>& parts) const {
  std::vector<std::string> out;
  for (const auto& e : events) {
    bool all = true;
    for (const auto& p : parts) all = all && e.find(p) != std::string::npos;
    if (all) out.push_back(e);
  }
  return out;
}

// `game` stays null until the scene builder links it, and a call before that is recorded without
// starting anything.
void RecordingMainUI::Play() {
  calls.push_back("Play");
  if (game) game->Play();
}
void RecordingMainUI::ShowResult(const StageInfo& info, int fromStar, int moveCount) {
  calls.push_back("ShowResult " + info.stage.name + " " + std::to_string(fromStar) + " " + std::to_string(moveCount));
}
// The flag is written as a number, so an open set reads "ShowSelectPuzzleUI 1" and a closed one
// "ShowSelectPuzzleUI 0".
void RecordingMainUI::ShowSelectPuzzleUI(bool openSet) { calls.push_back("ShowSelectPuzzleUI " + std::to_string(openSet)); }
void RecordingMainUI::ShowUIs(const StageInfo& info, int, bool showTitleText) {
  calls.push_back("ShowUIs " + info.stage.name + " " + std::to_string(showTitleText));
}
// Records the score that TimeToScore gives for the time, not the seconds themselves.
void RecordingMainUI::ShowResultDaily(float clearTime) {
  calls.push_back("ShowResultDaily " + std::to_string(FlowServices::TimeToScore(clearTime)));
}
void RecordingMainUI::ShowCommonPopup(const std::string& key) { calls.push_back("Popup " + key); }
void RecordingMainUI::EarnCoins(int previous, int amount) {
  calls.push_back("EarnCoins " + std::to_string(previous) + " " + std::to_string(amount));
}

// `own` is called only when `shipped` is false. The catalog is handed the address of `prefs`, so
// the store has to outlive it; in GameWorld the member order sees to that.
std::unique_ptr<StageManager> LoadWorldCatalog(bool shipped, const std::function<StageCatalog()>& own,
                                               engine::PreferenceStore& prefs) {
  std::unique_ptr<StageManager> catalog;
  if (shipped) {
    std::string why;
    auto read = StageSetFile::ReadCatalog(StageSetFile::DefaultStagesDir(), &why);
    if (!read) throw std::runtime_error(why);
    catalog = std::make_unique<StageManager>(std::move(*read));
  } else {
    catalog = std::make_unique<StageManager>(own());
  }
  catalog->LoadStages();
  catalog->SetPreferences(&prefs);
  return catalog;
}

GameWorld::GameWorld(WorldOptions options) {
  catalog = LoadWorldCatalog(options.shippedCatalog, MakeCatalog, prefs);
  std::string error;
  auto skins = LoadSkinCollection(DefaultSkinCollectionPath(), &error);
  if (!skins) throw std::runtime_error(error);
  // The draw function ignores the upper bound and returns the lowest value, which keeps random
  // choices the same in every run.
  collection = std::make_unique<CollectionManager>(std::move(*skins), [](int lo, int) { return lo; });
  collection->InstallInto(*catalog);
  // Drops the record of any earlier world before the new environment is set. The environment holds
  // raw pointers to this world's members, so it must be in place before Instance() is used below.
  UserData::ResetInstance();
  UserDataEnvironment env;
  env.prefs = &prefs;
  env.catalog = catalog.get();
  env.collection = collection.get();
  UserData::SetEnvironment(env);
  // A step of 0 writes nothing and leaves the record's own starting value.
  if (options.tutorialStep > 0) UserData::Instance().SetTutorialStep(options.tutorialStep);
  services.analytics.AddSink(&analytics);
  // `options` is captured by value because the engine keeps this builder, while the constructor's
  // parameter is gone once it returns.
  h.GetEngine().RegisterScene("Game", [this, options](engine::Scene& s) {
    if (options.withMainUI) {
      mainUI = s.CreateObject("MainUI")->AddComponent<RecordingMainUI>();
    }
    if (options.withTutorialUI) tutorialUI = s.CreateObject("TutorialUI")->AddComponent<FakeTutorialUI>();
    GameSceneOptions o;
    o.withGameManager = options.withGameManager;
    parts = BuildGameScene(s, o);
    // The link comes last because `parts.game` exists only after BuildGameScene, while the screen
    // object is created before it.
    if (mainUI) mainUI->game = parts.game;
  });
  h.GetEngine().LoadScene("Game");
  h.Step();
}

// `analytics` is declared after `services` and so is destroyed first; removing the sink here keeps
// the service from holding a pointer to a dead recorder. The record is reset because its
// environment points at members about to go.
GameWorld::~GameWorld() {
  services.analytics.RemoveSink(&analytics);
  UserData::ResetInstance();
}

engine::Camera& GameWorld::Cam() { return *engine::Camera::Main(h.GetScene()); }

// `set` is looked up with at() whatever the mode, so it must be a valid index even where the mode
// might not need it. On return the stage is loaded but play has not begun; Start adds the tap.
void GameWorld::Load(GameMode mode, int set, int index) {
  std::optional<StageInfo> info = StageInfo::CreateStageInfo(*catalog, mode, &catalog->stageSets.at(set), index);
  if (!info) throw std::runtime_error("no such stage");
  Game().ChangeStage(*info, nullptr);
  h.StepUntil([this] { return Game().IsBeforePlay(); }, 600);
}

void GameWorld::StartTutorial(int index) {
  std::optional<StageInfo> info = StageInfo::CreateTutorialStageInfo(*catalog, index);
  if (!info) throw std::runtime_error("no such tutorial stage");
  Game().ChangeStage(*info, nullptr);
  h.StepUntil([this] { return Game().IsBeforePlay(); }, 600);
  TapBox();
}

// Needs a loaded stage, since front() requires at least one block. The tap is aimed at the first
// block's position as the camera currently shows it.
void GameWorld::TapBox() {
  Block* b = Game().Blocks().front();
  h.Input().Tap(ScreenOf(b->GetTransform().Position()));
  h.Step(2);
  Settle(0.6);
}

void GameWorld::Start(GameMode mode, int set, int index) {
  Load(mode, set, index);
  TapBox();
}

// Drops the depth, leaving the pixel position that the pointer calls take.
glm::vec2 GameWorld::ScreenOf(glm::vec3 world) {
  glm::vec3 p = Cam().WorldToScreenPoint(world);
  return {p.x, p.y};
}

// `cells` is signed along the block's Direction, so -2 drags two cells backwards. With `release`
// false the pointer stays down at the end point and no settling time passes, letting a test look
// at the block in mid-drag.
void GameWorld::DragBlock(int index, float cells, bool release, int steps) {
  Block* b = Game().Blocks().at(index);
  // Press where the block shows: its centre, else the centre of a cell of it that no other block hides.
  glm::vec3 from = b->GetTransform().Position();
  std::vector<glm::vec3> candidates{from};
  for (Int3 cell : b->GetPositions()) {
    Vec3f p = BlockHelper::blockPosToWorldPos(Game().Size(), cell, GamePlayer::BlockScale);
    candidates.push_back(Game().StageParent()->GetTransform().TransformPoint({p.x, p.y, p.z}));
  }
  auto& eng = h.GetEngine();
  for (glm::vec3 c : candidates) {
    engine::RaycastHit hit;
    engine::Ray ray = Cam().ScreenPointToRay(ScreenOf(c));
    // The ray tests the Block layer alone, and the hit must be this very block, not one in front
    // of it. If no candidate passes, `from` keeps the block's centre and the press goes there.
    bool any = eng.GetPhysics().Raycast(ray, hit, 1e9f, eng.GetLayers().GetMask({"Block"}));
    if (any && hit.Object == &b->Object()) {
      from = c;
      break;
    }
  }
  glm::vec3 axis(float(b->Direction.x), float(b->Direction.y), float(b->Direction.z));
  // The offset goes through the stage parent's transform, so the drag follows the block's axis
  // however the box is turned.
  glm::vec3 to = from + Game().StageParent()->GetTransform().TransformVector(axis * GamePlayer::BlockScale * cells);
  glm::vec2 a = ScreenOf(from), z = ScreenOf(to);
  auto& in = h.Input();
  in.PointerDown(a);
  h.Step();
  // The path is cut into equal moves with a frame after each, so the game sees a drag and not a
  // jump. With 8 steps the pointer is at 1/8 of the way first and exactly on `z` last.
  for (int i = 1; i <= steps; ++i) {
    in.PointerMove(a + (z - a) * (float(i) / steps));
    h.Step();
  }
  if (release) {
    in.PointerUp(z);
    h.Step();
    Settle(0.4);
  }
}

// The press starts near a screen corner, away from the box, so that it turns the view instead of
// grabbing a block. With `pixels` (100, 0) the pointer's x goes 80, 100, 120, 140, 160.
void GameWorld::TurnView(glm::vec2 pixels) {
  glm::vec2 corner(60, 60);
  auto& in = h.Input();
  in.PointerDown(corner);
  h.Step();
  for (int i = 1; i <= 5; ++i) {
    in.PointerMove(corner + pixels * (float(i) / 5));
    h.Step();
  }
  in.PointerUp(corner + pixels);
  h.Step();
}

// Each drag is released and settled before the next, because the next one aims at where the blocks
// then stand.
void GameWorld::PlayMoves(const std::vector<Move>& moves) {
  for (const Move& m : moves) DragBlock(m.index, float(m.delta));
}

}  // namespace jamgrid::testing
