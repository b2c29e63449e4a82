// The play of one stage without a scene: undo, hints, clocks and the finish on StagePlay.
#include <gtest/gtest.h>

#include <vector>

#include "session/StagePlay.h"

using namespace jamgrid;

namespace {

// The target lies along x at the front; block a stands across its way, one cell free above it.
//   row 0: * * a .     row 1: . . a .     row 2: . . . .
constexpr const char* kStage = "**a. ..a. ....\n";

// Each test builds its own fixture, so no board, clock or hint state carries over between tests.
// The target starts at x 0-1 of row 0 and a at x 2 in rows 0-1.
struct Fixture {
  StagePlay play;
  int target = -1;
  int a = -1;
  Fixture() {
    StageData d;
    d.Load(kStage);
    d.BestMove = 2;
    play.Load(d);
    target = play.Board()->targetBlockIndex;
    // The stage has just two blocks, so a takes whichever of the indices 0 and 1 the target does
    // not.
    a = target == 0 ? 1 : 0;
  }
  // Copies the cells, so a snapshot taken before a slide stays as it was and can be compared with
  // the board later.
  std::vector<std::vector<Int3>> Cells() const {
    std::vector<std::vector<Int3>> out;
    for (const BlockData& b : play.Board()->blocks) out.push_back(b.positions);
    return out;
  }
};

}  // namespace

TEST(StagePlayUndo, TakesMovesBackLastFirstOnTheBoard) {
  Fixture f;
  ASSERT_EQ(f.play.FreeRun(f.target, +1), 0) << "a blocks the way";
  ASSERT_EQ(f.play.FreeRun(f.a, +1), 1);
  const auto start = f.Cells();
  ASSERT_TRUE(f.play.Slide(Move(f.a, 1)));
  // Slide changes the board and Count records the move for the move count and undo, so a played
  // move needs both, in this order.
  f.play.Count(Move(f.a, 1));
  const auto afterFirst = f.Cells();
  ASSERT_TRUE(f.play.Slide(Move(f.target, 1)));
  f.play.Count(Move(f.target, 1));
  EXPECT_EQ(f.play.MoveCount(), 2);

  EXPECT_EQ(f.play.Undo(), Move(f.target, 1));
  EXPECT_EQ(f.Cells(), afterFirst);
  EXPECT_EQ(f.play.Undo(), Move(f.a, 1));
  EXPECT_EQ(f.Cells(), start) << "undo slides back the other way";
  // Cell (2, 0, 0) changes hands on the way: a leaves it, the target slides onto it, the first
  // undo frees it and the second gives it back to a.
  EXPECT_TRUE(f.play.FilledPositions().count(Int3(2, 0, 0))) << "the filled cells follow the board";
  EXPECT_EQ(f.play.MoveCount(), 0);
  EXPECT_FALSE(f.play.CanUndo());
  EXPECT_EQ(f.play.Undo(), std::nullopt) << "nothing left to take back";
  EXPECT_EQ(f.Cells(), start);
}

TEST(StagePlayUndo, RefusedWhileAHintIsFollowedAndOnceFinished) {
  Fixture f;
  ASSERT_TRUE(f.play.Slide(Move(f.a, 1)));
  f.play.Count(Move(f.a, 1));
  SolveResult r;
  r.isClear = true;
  // With a already down, two cells take the target from x 0-1 to x 2-3, against the wall but still
  // inside the box.
  r.solution = {Move(f.target, 2)};
  f.play.StartHint(r, 5);
  EXPECT_FALSE(f.play.CanUndo());
  EXPECT_EQ(f.play.Undo(), std::nullopt);
  EXPECT_EQ(f.play.MoveCount(), 1) << "a refused undo keeps the move";
  f.play.EndHint();
  EXPECT_TRUE(f.play.CanUndo());
  f.play.Finish();
  // The hint has ended and one move is still counted, so only Finish can be the cause of this
  // refusal.
  EXPECT_FALSE(f.play.CanUndo());
  // The cell above a is free, so this slide would fit on a board still in play.
  EXPECT_FALSE(f.play.Slide(Move(f.a, -1))) << "a finished board does not move";
}

TEST(StagePlaySlide, RefusesBlockedMovesAndLetsOnlyTheTargetOutThroughTheGoal) {
  Fixture f;
  const auto start = f.Cells();
  EXPECT_FALSE(f.play.Slide(Move(f.target, 1))) << "a is in the way";
  // From rows 0-1, two cells down would need row 3, and the last row is 2.
  EXPECT_FALSE(f.play.Slide(Move(f.a, 2))) << "past the box's edge";
  EXPECT_FALSE(f.play.Slide(Move(f.a, 0)));
  EXPECT_FALSE(f.play.Slide(Move(7, 1))) << "no such block";
  EXPECT_EQ(f.Cells(), start);
  ASSERT_TRUE(f.play.Slide(Move(f.a, 1)));
  EXPECT_FALSE(f.play.IsClear());
  // Two cells bring the target to the wall at x 3; the third takes it over the edge, which counts
  // as clear.
  ASSERT_TRUE(f.play.Slide(Move(f.target, 3))) << "out through the goal";
  EXPECT_TRUE(f.play.IsClear());
  const StageData left = f.play.Current(false);
  ASSERT_EQ(left.blocks.size(), 1u) << "the board without its target";
  EXPECT_EQ(left.blocks[0].positions, (std::vector<Int3>{Int3(2, 1, 0), Int3(2, 2, 0)}));
}

TEST(StagePlayHints, FollowTheSolutionStepByStepUntilUsedUp) {
  Fixture f;
  SolveResult r;
  r.isClear = true;
  r.solution = {Move(f.a, 1), Move(f.target, 2)};
  f.play.StartHint(r, 5);
  ASSERT_TRUE(f.play.Hinting());
  // The solution given ends with the target at the wall, a slide of 2; StartHint lengthens that
  // last move by one.
  EXPECT_EQ(f.play.Hint()->result->solution.back(), Move(f.target, 3)) << "the last hinted move leaves the box";

  struct Case {
    int index, whole;
    bool follows;
  };
  // The current step is a by +1. A longer pull the same way still follows it, while the opposite
  // way, no movement or the block of the next step does not.
  for (Case c : {Case{f.a, 1, true}, Case{f.a, 2, true}, Case{f.a, -1, false}, Case{f.a, 0, false},
                 Case{f.target, 1, false}})
    EXPECT_EQ(f.play.FollowsHint(c.index, c.whole), c.follows) << c.index << " by " << c.whole;

  // Each step uses up one of the 5 hints given to StartHint and moves on to the next move of the
  // solution.
  EXPECT_EQ(f.play.HintStepped(), 4);
  EXPECT_TRUE(f.play.Hinting());
  EXPECT_TRUE(f.play.FollowsHint(f.target, 1));
  EXPECT_EQ(f.play.HintStepped(), 3) << "the solution ran out";
  EXPECT_FALSE(f.play.Hinting());
  EXPECT_EQ(f.play.HintStepped(), std::nullopt);

  // One hint for a solution of two moves: the hint ends after the first, with the second never
  // shown.
  f.play.StartHint(r, 1);
  EXPECT_EQ(f.play.HintStepped(), 0) << "the count ran out first";
  EXPECT_FALSE(f.play.Hinting());
}

TEST(StagePlayClocks, PlayTimeTurnsAndTheIdleShine) {
  Fixture f;
  f.play.Tick(10, false);
  EXPECT_EQ(f.play.LastMoveTime(), 0) << "the idle clock runs in a measured mode only";
  f.play.Tick(16, true);
  EXPECT_FLOAT_EQ(f.play.ElapsedTime, 26);
  EXPECT_TRUE(f.play.HintShine());
  // The third argument holds the play clock alone: it stays at 26 while the idle clock goes from
  // 16 to 19.
  f.play.Tick(3, true, true);
  EXPECT_FLOAT_EQ(f.play.ElapsedTime, 26) << "a held play clock stands";
  EXPECT_FLOAT_EQ(f.play.LastMoveTime(), 19) << "the idle clock goes on";
  f.play.Count(Move(f.a, 1));
  EXPECT_FALSE(f.play.HintShine()) << "a move restarts the idle clock";
  // Another 16 idle seconds, enough for the shine earlier in this test, so its absence below is
  // due to the hint.
  f.play.Tick(16, true);
  SolveResult r;
  r.solution = {Move(f.a, 1)};
  f.play.StartHint(r, 5);
  EXPECT_FALSE(f.play.HintShine()) << "no shine while a hint is shown";
  f.play.Turned();
  f.play.Turned();
  const PlayFigures figures = f.play.Figures();
  EXPECT_EQ(figures.moveCount, 1);
  // 10 + 16 + 16: the held tick of 3 is left out, and the unmeasured first tick counts.
  EXPECT_FLOAT_EQ(figures.clearTime, 42);
  EXPECT_EQ(figures.rotateCount, 2);
  f.play.StartClocks();
  EXPECT_EQ(f.play.ElapsedTime, 0);
  EXPECT_EQ(f.play.RotateCount, 0);
}

TEST(StagePlayFinish, AFreshLoadStartsOverFromTheStage) {
  Fixture f;
  const auto start = f.Cells();
  ASSERT_TRUE(f.play.Slide(Move(f.a, 1)));
  f.play.Count(Move(f.a, 1));
  ASSERT_TRUE(f.play.Slide(Move(f.target, 3)));
  f.play.Count(Move(f.target, 3));
  f.play.Tick(5, true);
  ASSERT_TRUE(f.play.IsClear());
  f.play.Finish();
  EXPECT_TRUE(f.play.Finished());
  EXPECT_EQ(f.play.Figures().moveCount, 2);
  // Data still gives the stage as first loaded, not the played board, so loading it again puts
  // both blocks back at their start.
  f.play.Load(*f.play.Data());
  EXPECT_FALSE(f.play.Finished());
  EXPECT_FALSE(f.play.IsClear());
  EXPECT_EQ(f.play.MoveCount(), 0);
  EXPECT_EQ(f.play.ElapsedTime, 0);
  EXPECT_EQ(f.Cells(), start);
  f.play.Reset();
  EXPECT_FALSE(f.play.Loaded());
  // With no stage loaded, a slide is refused like any other impossible move.
  EXPECT_FALSE(f.play.Slide(Move(f.a, 1)));
}
