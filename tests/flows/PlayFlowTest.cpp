// Whole plays in the headless backend, driven by mouse input through the pointer controller onto
// the real block objects.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/GameWorld.h"
#include "model/StageSolver.h"
#include "scene/Wall.h"

using namespace jamgrid;
using namespace jamgrid::testing;

namespace {

// Both indexes count from zero and go through at(), so a wrong set or stage throws instead of
// reading past the end. The reference points into the catalog owned by the world and is good only
// while that world lives.
const StageAsset& AssetOf(GameWorld& w, int set, int index) { return w.catalog->stageSets.at(set).stages.at(index); }

// The result is the block's displacement from its starting cells, not its position: Int3Zero means
// back at the start, and moves of one block add up.
Int3 MovedOf(GameWorld& w, int block) { return w.Game().Blocks().at(block)->Moved; }

}  // namespace

// With default options the manager itself picks the stage, so the test only steps frames until a
// stage waits for play, giving up after 600.
TEST(FirstStart, OpensTutorialZeroAndADragFinishesIt) {
  GameWorld w;
  ASSERT_TRUE(w.h.StepUntil([&] { return w.Game().IsBeforePlay(); }, 600));
  ASSERT_NE(w.Game().GetStageInfo(), nullptr);
  EXPECT_EQ(w.Game().GetStageInfo()->mode, GameMode::Tutorial);
  EXPECT_EQ(w.Game().GetStageInfo()->StageIdx, 0);
  // The reported stage number counts from one while StageIdx counts from zero, so index 0 is
  // stage_001. A size of exactly one also shows that start-up did not load the stage twice.
  EXPECT_EQ(w.analytics.With("\"id\":\"tutorial:stage_001:load").size(), 1u);
  EXPECT_EQ(w.parts.manager->InitStep(), 5);
  // The box was built: a wall with its goal stands around the blocks.
  ASSERT_NE(w.Game().GetWall(), nullptr);
  EXPECT_NE(w.Game().GetWall()->GoalObj(), nullptr);

  w.TapBox();
  ASSERT_TRUE(w.Game().IsPlay());
  w.DragBlock(0, 2);
  EXPECT_TRUE(w.Game().IsFinish());
  // A move is one drop, not one cell: this drag covers two cells and still counts once.
  EXPECT_EQ(w.Game().MoveCount(), 1);
  EXPECT_EQ(w.Record().TutorialStep, 1);
  EXPECT_EQ(w.Record().Coin, 0);
  EXPECT_TRUE(w.analytics.With("complete_coin").empty()) << "the tutorial pays no coins";
  EXPECT_EQ(w.analytics.With("tutorial1_complete").size(), 1u);
  EXPECT_EQ(w.analytics.With("\"id\":\"tutorial:stage_001:complete\"").size(), 1u);
}

// Without the manager nothing else picks a stage, so the world holds only what Start loads. The
// same stage is then cleared twice in one world, because the second payment depends on the record
// the first clear left.
TEST(BasicPlay, SolverMovesAsDragsFinishWithCountCoinsAndRecord) {
  GameWorld w({.withGameManager = false, .withMainUI = true});
  const StageAsset& asset = AssetOf(w, 0, 0);
  ASSERT_GT(asset.move, 1);
  w.Start(GameMode::Basic, 0, 0);
  ASSERT_TRUE(w.Game().IsPlay());
  // Comparing the whole list checks the number of records as well as their exact text, including
  // letter case and field order.
  EXPECT_EQ(w.analytics.With("/stage_basic/"),
            std::vector<std::string>{R"(hit {"kind":"screenview","screen":"/stage_basic/01earth/001",)"
                                     R"("dimensions":{"3":"True","7":"false"},"metrics":{"3":0,"4":0}})"});
  EXPECT_EQ(w.analytics.With("stage_start_basic"),
            std::vector<std::string>{
                R"(event {"kind":"event","name":"stage_start_basic","params":{"id":1,"theme_name":"01earth"}})"});
  EXPECT_EQ(w.analytics.With("\"progression\",\"status\":\"start\""),
            std::vector<std::string>{R"(progression {"kind":"progression","status":"start",)"
                                     R"("level1":"theme_the_earth_basic","level2":"stage_001"})"});
  // The flag stays true although the record already lists the stage as played, so it tells how
  // things stood before this start.
  EXPECT_TRUE(w.Game().IsFirstPlay);
  EXPECT_TRUE(w.Record().IsStagePlayedBasic("earth_0"));
  w.PlayMoves(asset.solution);
  ASSERT_TRUE(w.Game().IsFinish());
  EXPECT_EQ(w.Game().MoveCount(), asset.move);
  // The record begins with no coins, so the balance after one clear is exactly the first-clear
  // amount.
  EXPECT_EQ(w.Record().Coin, CollectionManager::FirstClearCoins);
  EXPECT_TRUE(w.Record().GetBasicClear("earth_0"));
  // The clear burst shows at the goal and goes away.
  EXPECT_NE(w.Game().StageParent()->FindChild("ClearEffect"), nullptr);
  const std::string moves = std::to_string(asset.move);
  EXPECT_EQ(w.analytics.With({"stage_complete_basic", "\"id\":1,\"theme_name\":\"01earth\",\"move\":" + moves}).size(), 1u);
  EXPECT_EQ(w.analytics.With({"social ", "\"mode\":\"classic\",\"theme_name\":\"THE EARTH\",\"id\":1,\"move\":" + moves})
                .size(),
            1u);
  EXPECT_EQ(w.analytics.With({"\"in-stage_basic\",\"action\":\"complete\"", "\"3\":\"true\"", "\"1\":" + moves}).size(), 1u);
  // The result screen opens two seconds after the finish, with the move count.
  w.Settle(2.1);
  // The two numbers are the stars held before, 0 here, and the moves of this play. The wait of 2.1
  // seconds ends just past the two-second delay.
  EXPECT_EQ(w.mainUI->calls.back(), "ShowResult earth_0 0 " + std::to_string(asset.move));
  // The target left through the goal, the wall hid itself, the burst is over.
  EXPECT_FALSE(w.Game().TargetBlock()->Object().ActiveSelf());
  EXPECT_FALSE(w.Game().GetWall()->Object().ActiveSelf());
  EXPECT_EQ(w.Game().StageParent()->FindChild("ClearEffect"), nullptr);

  // A second clear of the same stage earns the smaller amount.
  w.Start(GameMode::Basic, 0, 0);
  w.PlayMoves(asset.solution);
  ASSERT_TRUE(w.Game().IsFinish());
  // The balance is a running sum, so the second clear must add only the repeat amount on top of
  // the first payment.
  EXPECT_EQ(w.Record().Coin, CollectionManager::FirstClearCoins + CollectionManager::RepeatClearCoins);
}

// Three challenge plays share one world, so each begins with the best result of those before it.
// The order is worst, best, middle: on the eight-move stage the counts are 12, 8 and 10, and the
// kept best goes 12, 8, 8. The last play shows that a worse result does not replace a better one.
TEST(ChallengePlay, StarsFollowTheMoveCount) {
  struct Case {
    int wastedPairs;  // b right and back again: two moves each
    int stars;
  };
  GameWorld w({.withGameManager = false, .withMainUI = true});
  const StageAsset& asset = AssetOf(w, 0, 1);
  const int best = asset.move;
  int fromStar = 0;
  // Minus one means no clear yet, so the first play sets the best without being compared.
  int bestSoFar = -1;
  for (Case c : {Case{2, StageManager::ChallengeStar(best, best + 4)}, Case{0, 3}, Case{1, StageManager::ChallengeStar(best, best + 2)}}) {
    SCOPED_TRACE(c.wastedPairs);
    w.Start(GameMode::Challenge, 0, 1);
    // Each pair returns the block to where it was, so the stored solution still fits the board
    // afterwards, but both drops count. Two pairs on eight moves give 8 + 2 * 2 = 12.
    for (int i = 0; i < c.wastedPairs; ++i) {
      w.DragBlock(4, 1);
      w.DragBlock(4, -1);
    }
    w.PlayMoves(asset.solution);
    ASSERT_TRUE(w.Game().IsFinish());
    int moves = best + 2 * c.wastedPairs;
    EXPECT_EQ(w.Game().MoveCount(), moves);
    // Records pile up over the three plays, so the last one belongs to the current play.
    auto done = w.analytics.With("\"in-stage\",\"action\":\"complete\"");
    ASSERT_FALSE(done.empty());
    // Stars held before and now as dimensions 4 and 5, moves and stars now as metrics 1 and 2.
    EXPECT_NE(done.back().find("\"4\":\"" + std::to_string(fromStar) + "\",\"5\":\"" + std::to_string(c.stars) + "\""),
              std::string::npos)
        << done.back();
    EXPECT_NE(done.back().find("\"1\":" + std::to_string(moves) + ",\"2\":" + std::to_string(c.stars)), std::string::npos)
        << done.back();
    EXPECT_NE(w.analytics.With("stage_complete\"").back().find("\"move\":" + std::to_string(moves)), std::string::npos);
    bestSoFar = bestSoFar < 0 ? moves : std::min(bestSoFar, moves);
    EXPECT_EQ(w.Record().GetChallengeMove("earth_1"), bestSoFar);
    w.Settle(2.1);
    EXPECT_EQ(w.mainUI->calls.back(), "ShowResult earth_1 " + std::to_string(fromStar) + " " + std::to_string(moves));
    // Stars carried into the next play come from the best count so far, not from the play just
    // finished.
    fromStar = StageManager::ChallengeStar(best, bestSoFar);
  }
}

TEST(Undo, WalksBackToTheStart) {
  GameWorld w({.withGameManager = false});
  const StageAsset& asset = AssetOf(w, 0, 1);
  w.Start(GameMode::Basic, 0, 1);
  std::vector<Move> three(asset.solution.begin(), asset.solution.begin() + 3);
  w.PlayMoves(three);
  ASSERT_EQ(w.Game().MoveCount(), 3);
  const int third = three[2].index;
  // Without this check the later comparison with zero could pass on a slide that never happened.
  ASSERT_NE(MovedOf(w, third), Int3Zero);
  w.Game().UndoBlock();
  EXPECT_EQ(w.Game().MoveCount(), 2);
  // Zero is right here because this block had no displacement before the third move. A block
  // already shifted by an earlier move would return to that earlier value.
  EXPECT_EQ(MovedOf(w, third), Int3Zero);
  w.Game().UndoBlock();
  w.Game().UndoBlock();
  w.Game().UndoBlock();  // empty stack: nothing
  EXPECT_EQ(w.Game().MoveCount(), 0);
  StageData start;
  start.Load(asset.stage);
  // The board's cells are compared right after the undo calls, before any frame runs. The block
  // objects need time to glide back, so their positions are checked only after settling.
  StageData now = w.Game().CurrentStateStageData(true);
  EXPECT_EQ(now.Save(), start.Save());
  // The occupied cells are those of the start again.
  std::unordered_set<Int3> cells;
  for (const auto& b : start.blocks)
    for (Int3 p : b.positions) cells.insert(p);
  EXPECT_EQ(w.Game().FilledPositions(), cells);
  // Once settled, every block rests on its cells again.
  w.Settle(0.5);
  for (Block* b : w.Game().Blocks()) {
    glm::vec3 d = b->GetTransform().LocalPosition() - b->GetWorldPosition(start.size, GamePlayer::BlockScale);
    EXPECT_LT(glm::length(d), 1e-4f);
  }
  // Four undo calls give three records: the one on the empty stack is not reported.
  EXPECT_EQ(w.analytics.With("\"stage_undo").size(), 3u);
  EXPECT_EQ(w.analytics.With("\"action\":\"undo\",\"label\":\"okay\"").size(), 3u);
}

TEST(Hint, GuidesFiveMovesAndRefusesOtherDrops) {
  GameWorld w({.withGameManager = false});
  w.Start(GameMode::Basic, 0, 1);  // eight moves from the goal
  w.Game().Hint();
  // The hint is not ready when Hint() returns, so frames must run before CurrentHint() is read.
  ASSERT_TRUE(w.h.StepUntil([&] { return w.Game().IsHintNow(); }, 600));
  ASSERT_NE(w.Game().HintObj(), nullptr);
  EXPECT_EQ(w.Game().CurrentHint()->remainCount, 5);
  Move first = w.Game().CurrentHint()->result->solution.front();

  // Another block, or the hinted block the other way, glides back and counts nothing.
  int other = first.index == 0 ? 1 : 0;
  // The three refused drops are another block both ways, then the hinted block against its
  // direction. A hinted delta of 2, for example, is tried with a drag of -1.
  for (auto [index, cells] : {std::pair{other, 1.0f}, std::pair{other, -1.0f}, std::pair{first.index, first.delta > 0 ? -1.0f : 1.0f}}) {
    w.DragBlock(index, cells);
    EXPECT_EQ(w.Game().MoveCount(), 0);
    EXPECT_EQ(MovedOf(w, index), Int3Zero);
  }
  // Undo is refused while the hint is held.
  w.Game().UndoBlock();
  EXPECT_EQ(w.Game().MoveCount(), 0);

  // Each drop of the hinted block in the hinted direction, even a short one, completes the hinted slide.
  for (int step = 0; step < 5; ++step) {
    ASSERT_TRUE(w.Game().IsHintNow()) << step;
    // The front is read again for each step because a completed slide leaves the list and the next
    // one takes its place.
    Move m = w.Game().CurrentHint()->result->solution.front();
    Int3 before = MovedOf(w, m.index);
    w.DragBlock(m.index, m.delta > 0 ? 0.6f : -0.6f);
    // Moved adds up over the play, so the slide is measured from the value before the drop. With a
    // hinted delta of -2, a drag of only -0.6 must still end two cells back along the block's
    // direction.
    EXPECT_EQ(MovedOf(w, m.index), before + w.Game().Blocks()[m.index]->Direction * m.delta);
    EXPECT_EQ(w.Game().MoveCount(), step + 1);
  }
  EXPECT_FALSE(w.Game().IsHintNow());
  EXPECT_EQ(w.Game().HintObj(), nullptr);
  EXPECT_FALSE(w.Game().IsFinish());
  SolveResult rest = StageSolver::SolveStage(w.Game().CurrentStateStageData(true));
  // Eight moves less the five guided ones leave three, which shows that the hint spent no move on
  // a detour.
  EXPECT_EQ(rest.moveCount, 3);
  EXPECT_EQ(w.analytics.With("\"stage_hint").size(), 1u);
  EXPECT_EQ(w.analytics.With("\"action\":\"hint\",\"label\":\"okay\"").size(), 1u);
}

// The play is led off the stored solution, then the hint is compared with a full search run here
// on the same board. The shipped catalog supplies the stage.
TEST(Hint, OffTheStoredSolutionTheGuidedHintIsTheFullSearchs) {
  GameWorld w({.withGameManager = false, .shippedCatalog = true});
  w.Start(GameMode::Basic, 1, 7);
  const StageAsset& asset = AssetOf(w, 1, 7);
  ASSERT_GE(asset.solution.size(), 4u);
  // The guide is built off the frame; frames go on meanwhile.
  for (int i = 0; i < 20000 && !w.Game().HintGuideReady(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    w.h.Step();
  }
  ASSERT_TRUE(w.Game().HintGuideReady());
  // Three slides, none the stored solution's.
  for (size_t k = 0; k < 3; ++k) {
    // The board is taken afresh for each slide, since the moves open now depend on the slides
    // before. The first move that is neither the stored one at this place nor the target's is
    // played. If there is none, nothing is dragged and the count check fails.
    const StageData board = w.Game().CurrentStateStageData(true);
    for (const Move& m : Stage(board).AvailableMoves()) {
      if (m == asset.solution[k] || board.blocks[size_t(m.index)].isTarget) continue;
      w.DragBlock(m.index, float(m.delta));
      break;
    }
    ASSERT_EQ(w.Game().MoveCount(), int(k + 1));
  }
  const StageData board = w.Game().CurrentStateStageData(true);
  SolveResult full;
  // The search keeps pointers to the board and the asset and writes its result through the
  // callback, so all three must outlive the task. Step() returns true once it is done, and only
  // then is the result read.
  auto task = StageSolver::SolveStageInGame(&board, &asset, [&](const SolveResult& r) { full = r; }, [] { return 0.0; });
  while (!task->Step()) {
  }
  ASSERT_TRUE(full.isClear);
  w.Game().Hint();
  ASSERT_TRUE(w.h.StepUntil([&] { return w.Game().IsHintNow(); }, 600));
  // The hint carries its last slide one cell on, out through the goal.
  std::vector<Move> want = full.solution;
  // Only the final slide differs from the search result: a last delta of 2 becomes 3. The
  // assertion that the search cleared the stage comes first, because back() needs a list that is
  // not empty.
  want.back().delta += 1;
  EXPECT_EQ(w.Game().CurrentHint()->result->solution, want);
}

TEST(Hint, ThreeMovesFromTheGoalLeavesThroughTheGoal) {
  GameWorld w({.withGameManager = false});
  const StageAsset& asset = AssetOf(w, 0, 1);
  w.Start(GameMode::Basic, 0, 1);
  std::vector<Move> five(asset.solution.begin(), asset.solution.begin() + 5);
  w.PlayMoves(five);
  w.Game().Hint();
  ASSERT_TRUE(w.h.StepUntil([&] { return w.Game().IsHintNow(); }, 600));
  // The loop stops as soon as the stage is finished, because the hint is gone by then and must not
  // be read again.
  for (int step = 0; step < 3 && !w.Game().IsFinish(); ++step) {
    Move m = w.Game().CurrentHint()->result->solution.front();
    w.DragBlock(m.index, m.delta > 0 ? 0.7f : -0.7f);
  }
  EXPECT_TRUE(w.Game().IsFinish());
  // Guided slides count like moves made by hand: five played and three guided make eight.
  EXPECT_EQ(w.Game().MoveCount(), 8);
  EXPECT_FALSE(w.Game().IsHintNow());
}

TEST(Drop, ShortOfACellCountsNothing) {
  struct Case {
    float cells;
    int moves;
    int displaced;
  };
  // Stage earth_2: the target can slide 0 cells until a moves; a has one free cell below.
  GameWorld w({.withGameManager = false});
  // A drop goes to the nearest whole cell and no further than the free space: 0.4 falls back to 0,
  // 0.6 becomes 1, and 3.0 stops at 1. Starting the stage again for each case resets the count and
  // the board.
  for (Case c : {Case{0.4f, 0, 0}, Case{-0.4f, 0, 0}, Case{0.6f, 1, 1}, Case{3.0f, 1, 1}}) {
    SCOPED_TRACE(c.cells);
    w.Start(GameMode::Basic, 0, 2);
    w.DragBlock(1, c.cells);
    EXPECT_EQ(w.Game().MoveCount(), c.moves);
    EXPECT_EQ(MovedOf(w, 1), Int3(0, c.displaced, 0));
    // The tight bound applies only when the drop counted as a move; otherwise the limit is a loose
    // 100.
    EXPECT_LT(w.Game().LastMoveBlockTime(), c.moves ? 0.5f : 100.0f);
  }
}

TEST(Pause, StopsTheClock) {
  GameWorld w({.withGameManager = false});
  w.Start(GameMode::Basic, 0, 1);
  w.Settle(1.0);
  float played = w.Game().ElapsedTime;
  EXPECT_GT(played, 0.9f);
  w.Game().Pause();
  ASSERT_TRUE(w.Game().IsPause());
  w.Settle(30);
  // Exact equality is right for a float here, because a paused clock adds nothing at all over the
  // 30 seconds.
  EXPECT_EQ(w.Game().ElapsedTime, played);
  // A tap on the box resumes.
  w.TapBox();
  ASSERT_TRUE(w.Game().IsPlay());
  // The frames that carry the tap already run the clock again, so no further wait is needed.
  EXPECT_GT(w.Game().ElapsedTime, played);
}

TEST(GoalContact, FinishesAHeldTarget) {
  GameWorld w({.withGameManager = false});
  w.Start(GameMode::Basic, 0, 2);
  w.DragBlock(1, 1);  // a out of the way
  ASSERT_EQ(w.Game().MoveCount(), 1);
  // The target reaches the goal after two cells, so 2.3 carries it into contact while the pointer
  // is still down. The finish itself must count the move and let go of the block.
  w.DragBlock(0, 2.3f, /*release=*/false);
  EXPECT_TRUE(w.Game().IsFinish());
  EXPECT_FALSE(w.Game().IsBlockSelected());
  EXPECT_EQ(w.Game().MoveCount(), 2);
  EXPECT_TRUE(w.Record().GetBasicClear("earth_2"));
  // The release arrives after the finish has already dropped the block, and it must not count a
  // second move.
  w.h.Input().PointerUp({0, 0});
  w.h.Step();
  EXPECT_EQ(w.Game().MoveCount(), 2);
}

TEST(ViewTurn, CountsOnlyTurnsOfMoreThanOnePixel) {
  GameWorld w({.withGameManager = false});
  w.Start(GameMode::Basic, 0, 1);
  glm::quat before = w.Game().GetRotation();
  w.TurnView({1, 0});
  EXPECT_EQ(w.Game().RotateCount, 0);
  w.TurnView({60, 0});
  EXPECT_EQ(w.Game().RotateCount, 1);
  // For unit quaternions the absolute dot product is 1 when the rotations are equal, and a
  // quaternion and its negative are the same rotation. A value under 0.9999 means a turn of more
  // than about 1.6 degrees.
  EXPECT_LT(std::fabs(glm::dot(before, w.Game().GetRotation())), 0.9999f);
  // Blocks still slide after a turn: the drag follows the turned axis.
  const StageAsset& asset = AssetOf(w, 0, 1);
  w.DragBlock(asset.solution[0].index, float(asset.solution[0].delta));
  EXPECT_EQ(w.Game().MoveCount(), 1);
}

TEST(TapBeforePlay, StartsPlayWithoutTurningTheView) {
  GameWorld w({.withGameManager = false, .withMainUI = true});
  // Load leaves the stage waiting before play, whereas Start would already have begun it and left
  // the tap nothing to do.
  w.Load(GameMode::Basic, 0, 0);
  ASSERT_TRUE(w.Game().IsBeforePlay());
  w.TapBox();
  EXPECT_TRUE(w.Game().IsPlay());
  EXPECT_EQ(w.mainUI->calls.back(), "Play");
  EXPECT_EQ(w.Game().RotateCount, 0);
}

// The target covers its two cells in two separate drops. The first counts as a move without
// finishing, so the total is three, against two when a single held drag goes all the way.
TEST(GoalDrop, OnlyTheLastLayerFinishes) {
  GameWorld w({.withGameManager = false});
  w.Start(GameMode::Basic, 0, 2);
  w.DragBlock(1, 1);
  w.DragBlock(0, 1);  // one cell short of the goal wall
  EXPECT_FALSE(w.Game().IsFinish());
  EXPECT_EQ(w.Game().MoveCount(), 2);
  w.DragBlock(0, 1);
  EXPECT_TRUE(w.Game().IsFinish());
  EXPECT_EQ(w.Game().MoveCount(), 3);
}
