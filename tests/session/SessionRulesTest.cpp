// Rules of one play that the whole-game flows do not reach: the move stack and small helpers,
// calls in the wrong state, restart, the hint that finds nothing, the daily puzzle, and the
// tutorial's camera step.
#include <gtest/gtest.h>

#include "support/GameWorld.h"
#include "model/StageSolver.h"
#include "i18n/LanguageManager.h"
#include "scene/Wall.h"

using namespace jamgrid;
using namespace jamgrid::testing;

namespace {

using namespace std::chrono;

// The clock is synchronized and says 2026-12-23 10:00 (a Wednesday); the daily puzzle may be
// started afresh while `fresh` holds; the leaderboard answers as told.
struct FakeFlow : FlowServices {
  bool sync = true;
  bool fresh = true;
  bool leaderboardUp = true;
  // Each entry is the method name followed by its arguments, in call order, so tests can compare
  // whole strings and check which call came last.
  std::vector<std::string> calls;
  bool IsTimeSync() const override { return sync; }
  LocalTime TrustedNow() const override {
    // The clock never moves during a test. The daily tests rely on this: the date string
    // "20261223" and weekday 3 in the posted scores both come from this value.
    return local_days{year{2026} / December / 23} + hours{10};
  }
  // The date asked about is ignored; one flag answers for every day.
  bool DailyPuzzlePossible(const std::string&) const override { return fresh; }
  void SendRank(int day, int score) override { calls.push_back("SendRank " + std::to_string(day) + " " + std::to_string(score)); }
  void SendRankAndUpdateRank(int day, int score, std::function<void()> success, std::function<void()> fail) override {
    // The call is logged before either callback runs, so it stands ahead of anything the callbacks
    // cause to be logged.
    calls.push_back("SendRankAndUpdateRank " + std::to_string(day) + " " + std::to_string(score));
    if (leaderboardUp) {
      success();
    } else {
      // The qualified name calls the base class directly; a plain call would dispatch back here
      // and recurse. Both callbacks can be moved because nothing below uses them.
      FlowServices::SendRankAndUpdateRank(day, score, std::move(success), std::move(fail));  // the stand-in
    }
  }
  void CheckRecordAchievement() override { calls.push_back("CheckRecordAchievement"); }
};

// Keeps the fake registered for one scope. Declare it before the GameWorld: locals are destroyed
// in reverse order, so the world goes first and the services outlast it. The destructor body
// clears the pointer before the flow member itself dies.
struct FlowInstall {
  FakeFlow flow;
  FlowInstall() { FlowServices::SetInstance(&flow); }
  ~FlowInstall() { FlowServices::SetInstance(nullptr); }
};

}  // namespace

TEST(MoveStack, PopOfAnEmptyStackIsNoMove) {
  GameStatus s;
  // Index -1 with distance 0 is the value that means "no move", so a caller can tell an empty
  // stack without asking for the count first.
  EXPECT_EQ(s.PopMove(), Move(-1, 0));
  s.PushMove(Move(2, -3));
  s.PushMove(Move(0, 1));
  EXPECT_EQ(s.MoveCount(), 2);
  EXPECT_EQ(s.PopMove(), Move(0, 1));
  EXPECT_EQ(s.MoveCount(), 1);
}

TEST(DailyScore, HundredthsOfTheFloatTimeTruncated) {
  struct Case {
    float seconds;
    // Hundredths of a second with the rest cut off, not rounded: 83.456 s is 8345.6 hundredths and
    // gives 8345, and 0.009 s gives 0.
    int score;
  };
  // 0.7f sits a hair under 0.7, but times 100 in float it is 70: the post says what the card says.
  for (Case c : {Case{83.456f, 8345}, Case{0, 0}, Case{0.009f, 0}, Case{12.3f, 1230}, Case{0.7f, 70},
                 Case{86400, 8640000}})
    EXPECT_EQ(FlowServices::TimeToScore(c.seconds), c.score) << c.seconds;
  // Days count from Sunday as 0, which makes Wednesday 3. The second check adds 23 hours to a
  // Sunday and still expects 0, so the time of day must not push the result into the next day.
  EXPECT_EQ(DayOfWeek(local_days{year{2026} / December / 23}), 3);  // a Wednesday
  EXPECT_EQ(DayOfWeek(local_days{year{2026} / December / 27} + hours{23}), 0);
}

// The constructor edits the result it is given instead of a copy: the last move (0, 3) becomes (0,
// 4) for everyone who holds the same pointer. Earlier moves stay as the solver made them.
TEST(HintStateMaking, TheLastMoveGoesOneCellFurtherOnTheSharedList) {
  auto result = std::make_shared<SolveResult>();
  result->isClear = true;
  result->solution = {Move(2, -1), Move(0, 3)};
  HintState h(result, 5);
  EXPECT_EQ(result->solution.back(), Move(0, 4));
  EXPECT_EQ(h.result.get(), result.get());
  EXPECT_EQ(h.remainCount, 5);
  // With no moves there is no last one to lengthen, so the constructor has to check for an empty
  // list before touching its back.
  HintState empty(std::make_shared<SolveResult>(), 5);
  EXPECT_TRUE(empty.result->solution.empty());
}

TEST(WrongState, CallsAreIgnored) {
  GameWorld w({.withGameManager = false});
  w.Load(GameMode::Basic, 0, 1);
  GamePlayer& g = w.Game();
  ASSERT_TRUE(g.IsBeforePlay());
  g.Pause();
  g.Restart();
  g.UndoBlock();
  g.Hint();
  // A few frames pass so that an effect put off to a later frame would also show up in the checks
  // below.
  w.h.Step(5);
  EXPECT_TRUE(g.IsBeforePlay());
  EXPECT_FALSE(g.IsHintNow());
  EXPECT_FALSE(g.SelectBlock(g.Blocks()[0]));
  ASSERT_TRUE(g.Play());
  EXPECT_FALSE(g.Play());  // already playing
  // A second pick-up while one block is held is refused.
  EXPECT_TRUE(g.SelectBlock(g.Blocks()[1]));
  EXPECT_FALSE(g.SelectBlock(g.Blocks()[2]));
  // The held block is let go first, so that the pause below is asked for with nothing in hand.
  g.ReleaseSelectedBlock();
  g.Pause();
  ASSERT_TRUE(g.IsPause());
  g.UndoBlock();
  g.Hint();
  w.h.Step(5);
  EXPECT_FALSE(g.IsHintNow());
  EXPECT_TRUE(g.Play());
  // Snapshot without the target: one block fewer, BestMove 0.
  StageData all = g.CurrentStateStageData(true), rest = g.CurrentStateStageData(false);
  EXPECT_EQ(rest.blocks.size() + 1, all.blocks.size());
  EXPECT_EQ(rest.BestMove, 0);
  // The size check above shows that one block is missing; this shows that the missing one is the
  // target.
  for (const auto& b : rest.blocks) EXPECT_FALSE(b.isTarget);
}

TEST(Restart, BuildsTheStageAgainAndGoesStraightToPlay) {
  GameWorld w({.withGameManager = false});
  w.Start(GameMode::Basic, 0, 1);
  const StageAsset& asset = w.catalog->stageSets[0].stages[1];
  // Two moves are made so that the reset report further down has a count to carry: its "move":2 is
  // the number of moves thrown away, although the player's own count is 0 again after the restart.
  w.PlayMoves({asset.solution[0], asset.solution[1]});
  // The count is taken before the restart and compared after it, because a restart reports a reset
  // and must not report another start.
  size_t starts = w.analytics.With("stage_start_basic").size();
  w.Game().Restart();
  EXPECT_TRUE(w.Game().IsAnimation());
  EXPECT_EQ(w.Game().MoveCount(), 0);
  ASSERT_TRUE(w.h.StepUntil([&] { return w.Game().IsPlay(); }, 600));
  EXPECT_EQ(w.analytics.With("stage_start_basic").size(), starts);
  // The quotes inside the search text pin the whole event name. The id is one-based: the stage at
  // index 1 is reported as 2.
  EXPECT_EQ(w.analytics.With("\"stage_reset_basic\""),
            std::vector<std::string>{R"(event {"kind":"event","name":"stage_reset_basic",)"
                                     R"("params":{"id":2,"theme_name":"01earth","move":2,"value":1}})"});
  EXPECT_FALSE(w.Game().IsFirstPlay);
  // The new box stands at the play pose and its blocks are on the start cells.
  EXPECT_NEAR(w.Game().StageParent()->GetTransform().LocalScale().x, GamePlayer::PlayScale, 1e-4f);
  StageData start;
  start.Load(asset.stage);
  // Both boards are compared as saved text, so the stage's own spelling has to go through Load and
  // Save first to take the same form.
  EXPECT_EQ(w.Game().CurrentStateStageData(true).Save(), start.Save());
  // The old box collapses and is gone after 1.2 s.
  w.Settle(1.5);
  int boxes = 0;
  for (size_t i = 0; i < w.h.GetScene().RootCount(); ++i)
    if (w.h.GetScene().Root(i)->Name() == "THE EARTH1") ++boxes;
  EXPECT_EQ(boxes, 0);
}

TEST(HintFails, NoWayToTheGoalShowsThePopupAndHoldsNoHint) {
  GameWorld w({.withGameManager = false, .withMainUI = true});
  // A valid stage info is copied and only its board is swapped, so the mode and the stage set
  // still belong together.
  StageInfo info = *StageInfo::CreateStageInfo(*w.catalog, GameMode::Basic, &w.catalog->stageSets[0], 0);
  info.stage = SolvedStageAsset("walled_in", kWalledIn);
  w.Game().ChangeStage(info, nullptr);
  ASSERT_TRUE(w.h.StepUntil([&] { return w.Game().IsBeforePlay(); }, 600));
  w.TapBox();
  ASSERT_TRUE(w.Game().IsPlay());
  w.Game().Hint();
  // The search runs across frames. Without this wait, the check for no hint would pass simply
  // because the search had not finished yet.
  ASSERT_TRUE(w.h.StepUntil([&] { return !w.Game().IsHintSearching(); }, 600));
  EXPECT_FALSE(w.Game().IsHintNow());
  EXPECT_EQ(w.mainUI->calls.back(), "Popup ERROR_FAIL_HINT");
}

TEST(Daily, UnsynchronizedClockRefusesWithAPopup) {
  FlowInstall install;
  install.flow.sync = false;
  // Tutorial step 2 is the value the record holds once the camera lesson is finished, as the
  // tutorial test below shows, so the world opens past that lesson.
  GameWorld w({.withGameManager = true, .withMainUI = true, .tutorialStep = 2});
  ASSERT_TRUE(w.h.StepUntil([&] { return w.Game().IsBeforePlay(); }, 900));
  EXPECT_FALSE(w.parts.manager->LoadDaily());
  EXPECT_EQ(w.mainUI->calls.back(), "Popup ERROR_FAIL_SYNC_TIME");
  // A refused load must leave the stage on screen as it was, not half switched to daily mode.
  EXPECT_NE(w.Game().GetStageInfo()->mode, GameMode::Daily);
}

TEST(Daily, FirstPlayCountsAClearScoresAndAReplayNeedsAnAllowance) {
  FlowInstall install;
  GameWorld w({.withGameManager = true, .withMainUI = true, .tutorialStep = 2});
  ASSERT_TRUE(w.h.StepUntil([&] { return w.Game().IsBeforePlay(); }, 900));
  ASSERT_TRUE(w.parts.manager->LoadDaily());
  // The mode is checked together with the state because the stage shown before the load was also
  // waiting to be played; the state alone could match that one.
  ASSERT_TRUE(w.h.StepUntil([&] { return w.Game().IsBeforePlay() && w.Game().GetStageInfo()->mode == GameMode::Daily; }, 900));
  EXPECT_EQ(w.Game().GetStageInfo()->dateStr, "20261223");
  EXPECT_EQ(w.analytics.With("\"id\":\"daily:stage_001:load").size(), 1u);
  // A tap on the box does not start a daily play; it turns the view.
  w.TapBox();
  EXPECT_TRUE(w.Game().IsBeforePlay());
  bool played = false;
  // The callback has to run inside PlayDaily itself: no frame is stepped between this call and the
  // check of the flag.
  w.parts.manager->PlayDaily([&] { played = true; });
  ASSERT_TRUE(w.Game().IsPlay());
  EXPECT_TRUE(played);
  EXPECT_EQ(w.catalog->DailyPuzzlePlayCount("20261223"), 1);
  // A score is posted as soon as play starts. It is 10 more than 8640000, which is what a full day
  // of 86400 seconds converts to, so it lies above the score of any solve that takes a day or
  // less.
  EXPECT_EQ(install.flow.calls.back(), "SendRank 3 8640010");
  // Play time runs on while nothing is touched: two seconds are 200 hundredths, which is why the
  // score below must be greater than 200.
  w.Settle(2.0);
  w.PlayMoves(w.catalog->DailyPuzzleSet.stages[0].solution);
  ASSERT_TRUE(w.Game().IsFinish());
  int score = FlowServices::TimeToScore(w.Game().ElapsedTime);
  EXPECT_GT(score, 200);
  // The rank update is second to last because the achievement check is logged after it.
  EXPECT_EQ(install.flow.calls[install.flow.calls.size() - 2], "SendRankAndUpdateRank 3 " + std::to_string(score));
  EXPECT_EQ(install.flow.calls.back(), "CheckRecordAchievement");
  EXPECT_NE(std::find(w.mainUI->calls.begin(), w.mainUI->calls.end(), "ShowResultDaily " + std::to_string(score)),
            w.mainUI->calls.end());
  EXPECT_TRUE(w.Record().DailyPuzzleClears.count("20261223"));

  // Again the same day: no allowance, a popup; with one, the count goes to 2 and it is spent.
  install.flow.fresh = false;
  // Loading the daily puzzle again is allowed even without an allowance; the refusal comes from
  // PlayDaily.
  ASSERT_TRUE(w.parts.manager->LoadDaily());
  // The state alone is enough here: the daily board on screen is finished, so it cannot be the one
  // waiting to be played.
  ASSERT_TRUE(w.h.StepUntil([&] { return w.Game().IsBeforePlay(); }, 900));
  w.parts.manager->PlayDaily(nullptr);
  EXPECT_EQ(w.mainUI->calls.back(), "Popup ERROR_DAILY_PLAYED");
  EXPECT_FALSE(w.Game().IsPlay());
  // Despite its name, this call gives the record an allowance for that date. PlayDaily uses it up,
  // as the last check of this test shows.
  w.Record().GetDailyReset("20261223");
  w.parts.manager->PlayDaily(nullptr);
  EXPECT_TRUE(w.Game().IsPlay());
  // The refused attempt was not counted, so the number goes from 1 straight to 2.
  EXPECT_EQ(w.catalog->DailyPuzzlePlayCount("20261223"), 2);
  EXPECT_FALSE(w.Record().IsDailyReset("20261223"));
}

TEST(Daily, OfflineTheResultOpensAfterTheFinishNotInsideIt) {
  FlowInstall install;
  // This sends the rank update to the base class version, so the result has to open without an
  // answer from the leaderboard.
  install.flow.leaderboardUp = false;
  GameWorld w({.withGameManager = true, .withMainUI = true, .tutorialStep = 2});
  ASSERT_TRUE(w.h.StepUntil([&] { return w.Game().IsBeforePlay(); }, 900));
  ASSERT_TRUE(w.parts.manager->LoadDaily());
  ASSERT_TRUE(w.h.StepUntil([&] { return w.Game().IsBeforePlay() && w.Game().GetStageInfo()->mode == GameMode::Daily; }, 900));
  w.parts.manager->PlayDaily(nullptr);
  ASSERT_TRUE(w.Game().IsPlay());
  w.Settle(1.0);
  w.PlayMoves(w.catalog->DailyPuzzleSet.stages[0].solution);
  ASSERT_TRUE(w.Game().IsFinish());
  // The result may open a little after the finish, so two frames are stepped before the calls are
  // read. Nothing is stepped after that, which keeps the iterators into the list valid.
  w.h.Step(2);
  auto& calls = w.mainUI->calls;
  auto hide = std::find(calls.begin(), calls.end(), "HideForFinish");
  // Only the start of the text is matched because the score follows it.
  auto result = std::find_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("ShowResultDaily", 0) == 0; });
  // Both entries must exist before their positions are compared; an end iterator would give a
  // position that means nothing.
  ASSERT_NE(hide, calls.end());
  ASSERT_NE(result, calls.end()) << "the result still opens without the leaderboard";
  EXPECT_LT(hide - calls.begin(), result - calls.begin()) << "the finish ran its own steps first";
  EXPECT_TRUE(w.Record().DailyPuzzleClears.count("20261223")) << "the local record is written either way";
}

TEST(Daily, ASavedHalfPlayedBoardIsRestored) {
  FlowInstall install;
  install.flow.fresh = false;
  GameWorld w({.withGameManager = true, .withMainUI = true, .tutorialStep = 2});
  ASSERT_TRUE(w.h.StepUntil([&] { return w.Game().IsBeforePlay(); }, 900));
  StageData board;
  board.Load(kTutorial1);
  board.blocks[1].positions = {{2, 1, 0}, {2, 2, 0}};  // a already slid down
  // The board is stored under the date the fixed clock gives. Under another date, loading today's
  // puzzle would not find it.
  w.catalog->SaveDailyPuzzleRemainStage("20261223", board.Save());
  ASSERT_TRUE(w.parts.manager->LoadDaily());
  ASSERT_TRUE(w.h.StepUntil([&] { return w.Game().IsBeforePlay() && w.Game().GetStageInfo()->mode == GameMode::Daily; }, 900));
  EXPECT_EQ(w.Game().CurrentStateStageData(true).Save(), board.Save());
  // The best move count still comes from the daily stage itself, not from the half-played board
  // that was restored.
  EXPECT_EQ(w.Game().BestMove(), w.catalog->DailyPuzzleSet.stages[0].move);
}

TEST(TutorialCameraStep, TurningMoreThan45DegreesShowsTheNextHint) {
  GameWorld w({.withGameManager = true, .tutorialStep = 1, .withTutorialUI = true});
  ASSERT_TRUE(w.h.StepUntil([&] { return w.Game().IsBeforePlay(); }, 900));
  ASSERT_EQ(w.Game().GetStageInfo()->StageIdx, GamePlayer::StepCamearStageIdx);
  w.TapBox();
  ASSERT_TRUE(w.Game().IsPlay());
  EXPECT_EQ(w.tutorialUI->calls.back(), "ShowStepCamera");
  // The test raises this flag by hand; the game is expected to lower it once the view has turned
  // far enough.
  w.tutorialUI->cameraStep = true;
  // While the camera step shows, a press on a block neither picks it up nor turns the view.
  EXPECT_FALSE(w.Game().SelectBlock(w.Game().Blocks()[0]));
  glm::quat before = w.Game().GetRotation();
  w.DragBlock(1, 1);
  EXPECT_EQ(w.Game().MoveCount(), 0);
  EXPECT_EQ(w.Game().RotateCount, 0);
  EXPECT_EQ(w.Game().GetRotation(), before);
  // The drag moves 264 pixels for 44 degrees, so 6 pixels make one degree. This stays just under
  // the limit, and the 12 pixels that follow bring the total to 46. The angle therefore has to add
  // up over separate drags.
  w.TurnView({264, 0});  // 44 degrees about the box's own up axis
  EXPECT_TRUE(w.tutorialUI->cameraStep);
  EXPECT_FALSE(w.Game().IsHintNow());
  w.TurnView({12, 0});  // 2 more
  EXPECT_FALSE(w.tutorialUI->cameraStep);
  EXPECT_TRUE(w.Game().IsHintNow());
  EXPECT_EQ(w.analytics.With("\"id\":\"tutorial:stage_002:stage_001").size(), 1u);

  // In the tutorial every drop counts, and a fresh hint follows each one.
  Move hinted = w.Game().CurrentHint()->result->solution.front();
  w.DragBlock(hinted.index, float(hinted.delta));
  EXPECT_EQ(w.Game().MoveCount(), 1);
  // This has to stop the test on failure, because the current hint is dereferenced below.
  ASSERT_TRUE(w.Game().IsHintNow());
  // The search text ends before the stage number, so it counts every hint report of this lesson:
  // the one from the camera step and the one after the drop.
  EXPECT_EQ(w.analytics.With("\"id\":\"tutorial:stage_002:stage_").size(), 2u);
  // The hint is read again because the drop replaced it. This move ends the stage, so the first
  // move in the list is also the last one, whose distance HintState makes one cell longer.
  Move next = w.Game().CurrentHint()->result->solution.front();
  w.DragBlock(next.index, float(next.delta));
  EXPECT_TRUE(w.Game().IsFinish());
  EXPECT_EQ(w.Record().TutorialStep, 2);
  EXPECT_EQ(w.tutorialUI->calls.back(), "HideAll");
}

TEST(Transitions, ANewLoadStopsTheOldStartAnimationAndItsWall) {
  GameWorld w({.withGameManager = false});
  w.Game().ChangeStage(*StageInfo::CreateStageInfo(*w.catalog, GameMode::Basic, &w.catalog->stageSets[0], 1), nullptr);
  // The second load has to arrive while the first one's start animation is still running, before
  // that animation reaches the point where it would make a wall.
  w.Settle(0.6);  // blocks are dropping in
  engine::SceneObject* oldBox = w.Game().StageParent();
  int made = w.Game().MadeIdx;
  bool called = false;
  w.Game().ChangeStage(*StageInfo::CreateStageInfo(*w.catalog, GameMode::Basic, &w.catalog->stageSets[0], 2),
                       [&] { called = true; });
  EXPECT_EQ(w.Game().MadeIdx, made + 1);
  EXPECT_TRUE(w.Game().IsAnimation());
  // The old box leaves without ever getting a wall.
  for (int i = 0; i < 40; ++i) {
    w.h.Step();
    // The old box is destroyed some time after it leaves, so the raw pointer is read only during
    // the first 30 of the 40 frames.
    if (i < 30) {
      EXPECT_EQ(oldBox->GetComponentInChildren<Wall>(true), nullptr);
    }
  }
  ASSERT_TRUE(w.h.StepUntil([&] { return w.Game().IsBeforePlay(); }, 600));
  EXPECT_TRUE(called);
  // This is the stage at index 2 from the second load; the first load asked for index 1, and its
  // leftovers must not win.
  EXPECT_EQ(w.Game().GetStageInfo()->stage.name, "earth_2");
  ASSERT_NE(w.Game().GetWall(), nullptr);
  // The new wall has to hang under the new box. Comparing transform addresses checks for the same
  // object, not just for equal positions.
  EXPECT_EQ(&w.Game().GetWall()->Object().Parent()->GetTransform(), &w.Game().StageParent()->GetTransform());
}

TEST(Transitions, AStageWithoutATargetSlidesInWithoutAWall) {
  GameWorld w({.withGameManager = false});
  StageInfo info = *StageInfo::CreateStageInfo(*w.catalog, GameMode::Basic, &w.catalog->stageSets[0], 0);
  info.stage = SolvedStageAsset("no_target", "aa. ...\n");
  w.Game().LoadNext(info, nullptr);
  ASSERT_TRUE(w.h.StepUntil([&] { return w.Game().IsBeforePlay(); }, 600));
  EXPECT_EQ(w.Game().GetWall(), nullptr);
  // Blocks that drop in start out hidden. This box slides in complete, so all of its blocks must
  // be shown without that animation.
  for (Block* b : w.Game().Blocks()) EXPECT_TRUE(b->Object().ActiveSelf());
  // A box slid in stands where it belongs before play.
  w.Settle(0.1);
  glm::vec3 p = w.Game().StageParent()->GetTransform().LocalPosition();
  EXPECT_LT(glm::length(p - GamePlayer::BeforePlayPosition), 1e-3f);
}

TEST(Transitions, ZoomFollowsPlayAndPause) {
  GameWorld w({.withGameManager = false});
  w.Start(GameMode::Basic, 0, 1);
  // The box is looked up on every call, so the helper does not hold on to one that a later load
  // replaces.
  auto scale = [&] { return w.Game().StageParent()->GetTransform().LocalScale().x; };
  EXPECT_NEAR(scale(), GamePlayer::PlayScale, 1e-3f);
  w.Game().Pause();
  w.Settle(0.6);
  EXPECT_NEAR(scale(), GamePlayer::BeforePlayScale, 1e-3f);
  // A box sent away while at play size first shrinks, then slides off and is destroyed.
  w.Game().Play();
  w.Settle(0.6);
  engine::SceneObject* old = w.Game().StageParent();
  w.Game().LoadNext(*StageInfo::CreateStageInfo(*w.catalog, GameMode::Basic, &w.catalog->stageSets[0], 2), nullptr);
  w.Settle(0.25);
  EXPECT_LT(old->GetTransform().LocalScale().x, 0.8f);
  w.Settle(1.5);
  // The old pointer is only compared, never followed, because the object behind it should be gone
  // by now.
  for (size_t i = 0; i < w.h.GetScene().RootCount(); ++i) EXPECT_NE(w.h.GetScene().Root(i), old);
}

TEST(ClearAll, DropsEverythingAndStopsTheRunningAnimation) {
  GameWorld w({.withGameManager = false});
  w.Game().ChangeStage(*StageInfo::CreateStageInfo(*w.catalog, GameMode::Basic, &w.catalog->stageSets[0], 1), nullptr);
  w.Settle(0.7);
  w.Game().ClearAll();
  // Time passes after the clear so that a start animation still running would get its chance to
  // add a wall or change the state.
  w.Settle(2.0);
  EXPECT_EQ(w.Game().StageParent(), nullptr);
  EXPECT_EQ(w.Game().GetWall(), nullptr);
  EXPECT_EQ(w.Game().GetStageInfo(), nullptr);
  EXPECT_EQ(w.Game().GetState(), GamePlayer::State::None);
  // The whole scene is searched, since a wall left behind would not show up through the player's
  // own pointer, which is already null.
  EXPECT_EQ(w.h.GetScene().FindObjectOfType<Wall>(true), nullptr);
}

TEST(TitleText, NameAndNumberInTheLanguagesOrder) {
  StageManager catalog(MakeCatalog());
  catalog.LoadStages();
  engine::MemoryPreferenceStore prefs;
  LanguageManager language(prefs, LanguageData{});
  language.Awake();
  StageInfo basic = *StageInfo::CreateStageInfo(catalog, GameMode::Basic, &catalog.stageSets[0], 2);
  EXPECT_EQ(GetTitleStr(basic), "THE EARTH 3");  // no row for the set's key: its shown name
  language.ChangeLanguage(Language::AR_XA);
  EXPECT_EQ(GetTitleStr(basic), "3 THE EARTH");
  EXPECT_EQ(GetTitleStr(*StageInfo::CreateTutorialStageInfo(catalog, 0)), "Tutorial 1");
  // The copy differs in its mode alone, so the mode decides the title and neither the set name nor
  // the number appears in it.
  StageInfo daily = basic;
  daily.mode = GameMode::Daily;
  EXPECT_EQ(GetTitleStr(daily), "Daily Puzzle");
}

TEST(Transitions, BlocksDropInWithinTheTimeBudget) {
  struct Case {
    const char* text;
    int blocks;
    double interval;
  };
  // The expected gap is 0.1 s until the drops would take longer than 0.8 s in total. Seven blocks
  // would get 0.8 / 7, about 0.114 s, and are held to 0.1; twelve get 0.8 / 12, about 0.067 s.
  for (Case c : {Case{kEightMoves, 7, 0.1}, Case{"**.... aabbcc ddeeff gghhii jjkk..\n", 12, 0.8 / 12}}) {
    SCOPED_TRACE(c.blocks);
    GameWorld w({.withGameManager = false});
    StageInfo info = *StageInfo::CreateStageInfo(*w.catalog, GameMode::Basic, &w.catalog->stageSets[0], 0);
    info.stage.name = "drop_test";
    info.stage.stage = c.text;
    w.Game().ChangeStage(info, nullptr);
    ASSERT_EQ(int(w.Game().Blocks().size()), c.blocks);
    // A value of -1 marks a block not seen yet. Each time is written once, in the first frame that
    // shows the block active.
    std::vector<double> shownAt(c.blocks, -1);
    for (int frame = 0; frame < 300 && !w.Game().IsBeforePlay(); ++frame) {
      w.h.Step();
      for (int i = 0; i < c.blocks; ++i)
        if (shownAt[i] < 0 && w.Game().Blocks()[i]->Object().ActiveSelf()) shownAt[i] = w.h.GetEngine().GetTime().Time;
    }
    ASSERT_TRUE(w.Game().IsBeforePlay());
    auto [first, last] = std::minmax_element(shownAt.begin(), shownAt.end());
    // If the smallest time is not negative, no block kept its -1, so every one of them appeared.
    ASSERT_GE(*first, 0.0);
    // There is one gap fewer than there are blocks: seven blocks have six. The mean may be off by
    // a sixtieth of a second because times are sampled once per frame.
    double mean = (*last - *first) / (c.blocks - 1);
    EXPECT_NEAR(mean, c.interval, 1.0 / 60) << mean;
    // In order of x + 3y - z of each block's front cell.
    auto score = [&](int i) {
      const Block* b = w.Game().Blocks()[i];
      auto cells = b->GetPositions();
      // Which end of the cell list is the front depends on the direction: the last cell for a
      // block facing +z, the first for others. A front cell at (2, 1, 3) scores 2 + 3 - 3 = 2, and
      // lower scores must appear first.
      Int3 f = b->Direction == Int3(0, 0, 1) ? cells.back() : cells.front();
      return f.x + 3 * f.y - f.z;
    };
    for (int i = 0; i < c.blocks; ++i)
      for (int j = 0; j < c.blocks; ++j) {
        // Blocks with equal scores may come in either order, and the check below accepts equal
        // times because two blocks can show up in the same frame.
        if (score(i) < score(j)) {
          EXPECT_LE(shownAt[i], shownAt[j]) << i << " before " << j;
        }
      }
  }
}

TEST(ModeRules, TheToolReportsNameTheirModeAndTheTutorialReportsNone) {
  struct Case {
    GameMode mode;
    const char *undo, *hint, *reset;
  };
  const Case cases[] = {
      {GameMode::Basic, "\"stage_undo_basic\"", "\"stage_hint_basic\"", "\"stage_reset_basic\""},
      {GameMode::Challenge, "\"stage_undo\"", "\"stage_hint\"", "\"stage_reset\""},
  };
  for (const Case& c : cases) {
    GameWorld w({.withGameManager = false});
    w.Start(c.mode, 0, 1);
    const StageAsset& asset = w.catalog->stageSets[0].stages[1];
    // One move is made so that the undo has something to take back.
    w.PlayMoves({asset.solution[0]});
    w.Game().UndoBlock();
    w.Game().Hint();
    // The hint search must end before the restart below, or the board would be rebuilt in the
    // middle of it.
    ASSERT_TRUE(w.h.StepUntil([&] { return !w.Game().IsHintSearching(); }, 600));
    w.Game().Restart();
    for (const char* name : {c.undo, c.hint, c.reset}) EXPECT_EQ(w.analytics.With(name).size(), 1u) << name;
    // Without quotes the search matches both spellings, so a total of one shows that the other
    // mode's name was not sent as well.
    EXPECT_TRUE(w.analytics.With("stage_undo").size() == 1 && w.analytics.With("stage_reset").size() == 1)
        << "only the mode's own name";
  }
  GameWorld w({.withGameManager = false});
  w.StartTutorial(GamePlayer::StepDragStageIdx);
  const glm::quat before = w.Game().GetRotation();
  // At the 6 pixels per degree of the camera test, this drag would turn the view by 50 degrees if
  // the lesson let it through.
  w.TurnView({300, 0});
  EXPECT_EQ(w.Game().GetRotation(), before) << "the drag lesson keeps the box still";
  w.Game().Restart();
  EXPECT_TRUE(w.analytics.With("stage_reset").empty());
}
