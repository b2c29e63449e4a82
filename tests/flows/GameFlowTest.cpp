// The game flow: start-up from the loading scene, going on between stages, the arrows, the
// main-thread queue.
#include <gtest/gtest.h>

#include "support/GameWorld.h"
#include "player/UserData.h"
#include "session/GameRuntime.h"
#include "engine/platform/Log.h"
#include "engine/platform/Platform.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace jamgrid;
using namespace jamgrid::testing;

TEST(GameRuntimeFlow, StartUpWaitsForTheCrashCheckAndReportsLoadingQualityAndTheFirstVersion) {
  char pattern[] = "/tmp/jamgrid-start-XXXXXX";
  const std::filesystem::path scratch = mkdtemp(pattern);
  std::ofstream(scratch / "file") << "x";
  engine::LogCapture log;
  RecordingServices services;
  engine::HeadlessBackend h;
  engine::MemoryPreferenceStore prefs;
  GameRuntimeOptions o;
  o.prefs = &prefs;
  o.stagesDir = "/nonexistent/stages";
  o.crashReportsDir = scratch / "file" / "crashes";  // cannot be made
  {
    GameRuntime runtime(h.GetEngine(), o);
    h.GetEngine().LoadScene("Loading");
    // The check runs on a thread of its own: frames go on until it is done, in real time.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(runtime.Parts().game && runtime.Parts().game->IsBeforePlay()) && std::chrono::steady_clock::now() < until) {
      h.Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(runtime.Parts().game && runtime.Parts().game->IsBeforePlay());
  }
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "crash reports are not available")) << "and the game went on";
  EXPECT_EQ(prefs.GetString("FIRST_VERSION", ""), engine::AppVersion());
  EXPECT_EQ(prefs.GetInt("QUALITY_LEVEL", -1), 0);
  EXPECT_EQ(services.UserProperties("graphic"), std::vector<std::string>{"graphic low"});
  const auto loading = services.Records("event", {"\"screen_class\":\"loading\""});
  EXPECT_EQ(loading.size(), 1u);
  EXPECT_EQ(services.Records("hit", {"\"screen\":\"/loading\""}).front().contains("metrics"), false)
      << "the loading screen goes without the common fields";
  std::filesystem::remove_all(scratch);
}

TEST(GameRuntimeFlow, LoadingSceneStartsTheTutorialAndAFinishGoesOn) {
  engine::HeadlessBackend h;
  engine::MemoryPreferenceStore prefs;
  GameRuntimeOptions o;
  o.prefs = &prefs;
  o.stagesDir = "/nonexistent/stages";  // the built-in stages
  GameRuntime runtime(h.GetEngine(), o);
  h.GetEngine().LoadScene("Loading");
  ASSERT_TRUE(h.StepUntil([&] { return runtime.Parts().game && runtime.Parts().game->IsBeforePlay(); }, 900));
  GamePlayer& game = *runtime.Parts().game;
  EXPECT_EQ(game.GetStageInfo()->mode, GameMode::Tutorial);
  EXPECT_EQ(game.GetStageInfo()->StageIdx, 0);
  // The stage wears a skin of the collection.
  EXPECT_NE(game.GetStageInfo()->skin, nullptr);

  // A tap and a drag, as a new player would.
  auto* cam = engine::Camera::Main(h.GetScene());
  Block* target = game.TargetBlock();
  auto screen = [&](glm::vec3 p) { return glm::vec2(cam->WorldToScreenPoint(p)); };
  h.Input().Tap(screen(target->GetTransform().Position()));
  h.StepSeconds(0.7);
  ASSERT_TRUE(game.IsPlay());
  glm::vec3 from = target->GetTransform().Position();
  glm::vec3 to = from + game.StageParent()->GetTransform().TransformVector(glm::vec3(0.4f, 0, 0));
  h.Input().Drag(screen(from), screen(to), 8);
  h.Step(12);
  ASSERT_TRUE(game.IsFinish());
  EXPECT_EQ(UserData::Instance().TutorialStep, 1);

  // The stand-in result goes on to the next tutorial stage, which starts playing at once.
  ASSERT_TRUE(h.StepUntil([&] { return game.GetStageInfo() && game.GetStageInfo()->StageIdx == 1 && game.IsPlay(); }, 900));
  EXPECT_EQ(game.GetStageInfo()->mode, GameMode::Tutorial);
}

TEST(GameRuntimeFlow, WithoutBuiltInStagesAnUnreadableCatalogIsAnError) {
  engine::HeadlessBackend h;
  engine::MemoryPreferenceStore prefs;
  GameRuntimeOptions o;
  o.prefs = &prefs;
  o.stagesDir = "/nonexistent/stages";
  o.builtInStages = false;
  try {
    GameRuntime runtime(h.GetEngine(), o);
    FAIL() << "a game with no stages started";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/stages"), std::string::npos) << e.what();
  }
}

// The built-in stages stand in for a catalog that cannot be read. They lack the player's stages,
// so the record read through them has dropped those clears: it must never be written back.
TEST(GameRuntimeFlow, ARecordReadThroughTheBuiltInStagesIsNeverSaved) {
  engine::HeadlessBackend h;
  engine::MemoryPreferenceStore prefs;
  SerializableUserData::V1 stored;
  stored.tutorialStep = -1;
  stored.coin = 40;
  stored.timestamp = 1700000000;  // a record saved before (0 would recount the coins)
  stored.basic_clears = std::vector<std::string>{"TheEarth_v4_0", "TheEarth_v4_1"};
  stored.challenge_moves = std::vector<SerializableChallengeMove>{{"TheEarth_v4_0", 12}};
  const std::string text = SerializableUserData::ToJson(stored);
  prefs.SetString(UserDataSaveLoad::UserDataKey, text);
  GameRuntimeOptions o;
  o.prefs = &prefs;
  o.stagesDir = "/nonexistent/stages";
  GameRuntime runtime(h.GetEngine(), o);
  UserData& record = UserData::Instance();
  EXPECT_EQ(record.Coin, 40) << "the record is read";
  EXPECT_TRUE(record.BasicClear.empty()) << "the stand-in catalog does not know these stages";
  record.UpdateCoins(5);
  record.SetTutorialStep(2);
  h.GetEngine().LoadScene("Loading");
  h.Step(30);
  EXPECT_EQ(prefs.GetString(UserDataSaveLoad::UserDataKey), text);
}

TEST(GameRuntimeFlow, KeysStandInForTheInGameButtons) {
  engine::HeadlessBackend h;
  engine::MemoryPreferenceStore prefs;
  GameRuntimeOptions o;
  o.prefs = &prefs;
  o.stagesDir = "/nonexistent/stages";
  GameRuntime runtime(h.GetEngine(), o);
  UserData::Instance().SetTutorialStep(2);  // past the tutorial: the sample set
  h.GetEngine().LoadScene("Loading");
  ASSERT_TRUE(h.StepUntil([&] { return runtime.Parts().game && runtime.Parts().game->IsBeforePlay(); }, 900));
  GamePlayer& game = *runtime.Parts().game;
  ASSERT_EQ(game.GetStageInfo()->mode, GameMode::Basic);
  ASSERT_TRUE(game.Play());
  h.StepSeconds(0.6);
  const StageAsset& asset = game.GetStageInfo()->stage;
  ASSERT_FALSE(asset.solution.empty());
  // One move by hand through the session, then Backspace takes it back.
  Block* b = game.Blocks()[asset.solution[0].index];
  ASSERT_TRUE(game.SelectBlock(b));
  game.MoveBlock(GamePlayer::BlockScale * GamePlayer::PlayScale * float(asset.solution[0].delta));
  game.ReleaseSelectedBlock();
  ASSERT_EQ(game.MoveCount(), 1);
  h.Input().KeyPress(engine::Key::Backspace);
  h.Step(2);
  EXPECT_EQ(game.MoveCount(), 0);
  h.Input().KeyPress(engine::Key::Enter);
  EXPECT_TRUE(h.StepUntil([&] { return game.IsHintNow(); }, 300));
  h.Input().KeyPress(engine::Key::Space);
  h.Step(2);
  EXPECT_TRUE(game.IsPause());
  h.Input().KeyPress(engine::Key::Space);
  h.Step(2);
  EXPECT_TRUE(game.IsPlay());
}

TEST(GameManagerFlow, QueuedCallbacksRunNextFrameInOrder) {
  GameWorld w;
  std::vector<int> ran;
  GameManager& gm = *w.parts.manager;
  std::thread other([&] { gm.AddSuccessAction([&] { ran.push_back(1); }); });
  other.join();
  gm.AddSuccessAction([&] {
    ran.push_back(2);
    gm.AddSuccessAction([&] { ran.push_back(3); });  // queued while draining: runs the same frame
  });
  EXPECT_TRUE(ran.empty());
  w.h.Step();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(gm.PendingActions(), 0u);
}

TEST(GameManagerFlow, ArrowsStepThroughTheSetAndStopAtItsEnds) {
  GameWorld w({.withGameManager = true, .withMainUI = true, .tutorialStep = 2});
  ASSERT_TRUE(w.h.StepUntil([&] { return w.Game().IsBeforePlay(); }, 900));
  // Past the tutorial with nothing remembered: the first stage of the first set.
  ASSERT_EQ(w.Game().GetStageInfo()->stage.name, "earth_0");
  GameManager& gm = *w.parts.manager;
  EXPECT_FALSE(gm.MoveLeft().has_value());
  EXPECT_EQ(w.Game().GetStageInfo()->stage.name, "earth_0");
  // The keyboard's right arrow reaches MoveRight while the stage is shown before play.
  w.h.Input().KeyPress(engine::Key::Right);
  w.h.Step(2);
  EXPECT_EQ(w.Game().GetStageInfo()->stage.name, "earth_1");
  ASSERT_TRUE(w.h.StepUntil([&] { return w.Game().IsBeforePlay(); }, 900));
  EXPECT_EQ(gm.MoveRight()->stage.name, "earth_2");
  ASSERT_TRUE(w.h.StepUntil([&] { return w.Game().IsBeforePlay(); }, 900));
  EXPECT_FALSE(gm.MoveRight().has_value());
  EXPECT_EQ(w.Game().GetStageInfo()->stage.name, "earth_2");
}

TEST(GameManagerFlow, NextStageAfterTheLastStageOpensSelectionWithTheSetRemembered) {
  GameWorld w({.withGameManager = true, .withMainUI = true, .tutorialStep = 2});
  ASSERT_TRUE(w.h.StepUntil([&] { return w.Game().IsBeforePlay(); }, 900));
  w.Start(GameMode::Basic, 1, 0);  // MARS, its only stage
  const StageAsset& asset = w.catalog->stageSets[1].stages[0];
  w.PlayMoves(asset.solution);
  ASSERT_TRUE(w.Game().IsFinish());
  w.parts.manager->NextStage();
  EXPECT_EQ(w.mainUI->calls.back(), "ShowSelectPuzzleUI 0");
}

TEST(GameManagerFlow, NextStageLoadsTheFollowingStageAndStartsIt) {
  GameWorld w({.withGameManager = true, .withMainUI = true, .tutorialStep = 2});
  ASSERT_TRUE(w.h.StepUntil([&] { return w.Game().IsBeforePlay(); }, 900));
  w.TapBox();
  w.PlayMoves(w.catalog->stageSets[0].stages[0].solution);
  ASSERT_TRUE(w.Game().IsFinish());
  w.parts.manager->NextStage();
  ASSERT_TRUE(w.h.StepUntil([&] { return w.Game().IsPlay(); }, 900));
  EXPECT_EQ(w.Game().GetStageInfo()->stage.name, "earth_1");
  EXPECT_EQ(w.Game().MoveCount(), 0);
  // The old box slid away and was destroyed.
  w.Settle(1.5);
  EXPECT_EQ(w.h.GetScene().Find("THE EARTH0"), nullptr);
}

TEST(GameManagerFlow, ResumingAModeAndSelectingAStage) {
  GameWorld w({.withGameManager = true, .withMainUI = true, .tutorialStep = 2});
  ASSERT_TRUE(w.h.StepUntil([&] { return w.Game().IsBeforePlay(); }, 900));
  GameManager& gm = *w.parts.manager;
  // No Challenge stage was ever loaded: the first uncleared stage, in Challenge mode.
  gm.LoadChallenge();
  EXPECT_EQ(w.Game().GetStageInfo()->stage.name, "earth_0");
  EXPECT_EQ(w.Game().GetStageInfo()->mode, GameMode::Challenge);
  EXPECT_EQ(w.mainUI->calls.back(), "ShowUIs earth_0 0");
  ASSERT_TRUE(w.h.StepUntil([&] { return w.Game().IsBeforePlay(); }, 900));
  // Basic resumes the last Basic stage, sliding it in.
  w.Load(GameMode::Basic, 0, 2);
  gm.LoadBasic(true);
  EXPECT_EQ(w.Game().GetStageInfo()->stage.name, "earth_2");
  EXPECT_EQ(w.Game().GetStageInfo()->mode, GameMode::Basic);
  ASSERT_TRUE(w.h.StepUntil([&] { return w.Game().IsBeforePlay(); }, 900));
  // Selecting the stage already shown only shows its top; another one is loaded.
  int made = w.Game().MadeIdx;
  gm.SelectStage(StageInfo::CreateStageInfo(*w.catalog, GameMode::Basic, &w.catalog->stageSets[0], 2));
  EXPECT_EQ(w.Game().MadeIdx, made);
  EXPECT_EQ(w.mainUI->calls.back(), "ShowUIs earth_2 0");
  gm.SelectStage(StageInfo::CreateStageInfo(*w.catalog, GameMode::Challenge, &w.catalog->stageSets[0], 2));
  EXPECT_EQ(w.Game().MadeIdx, made + 1);
  EXPECT_EQ(w.Game().GetStageInfo()->mode, GameMode::Challenge);
  EXPECT_TRUE(w.Record().ChallengeOpened());
  gm.SelectStage(std::nullopt);  // nothing
  EXPECT_EQ(w.Game().MadeIdx, made + 1);
}

TEST(GameManagerFlow, ResetTutorialOpensTheFirstTutorialStageAgain) {
  GameWorld w;
  ASSERT_TRUE(w.h.StepUntil([&] { return w.Game().IsBeforePlay(); }, 900));
  w.TapBox();
  w.DragBlock(0, 2);
  ASSERT_EQ(w.Record().TutorialStep, 1);
  w.Record().ResetTutorial();
  w.parts.manager->ResetTutorial();
  ASSERT_TRUE(w.h.StepUntil([&] { return w.Game().IsBeforePlay(); }, 900));
  EXPECT_EQ(w.Game().GetStageInfo()->mode, GameMode::Tutorial);
  EXPECT_EQ(w.Game().GetStageInfo()->StageIdx, 0);
  EXPECT_EQ(w.analytics.With("\"id\":\"tutorial:stage_001:load").size(), 2u);
}
