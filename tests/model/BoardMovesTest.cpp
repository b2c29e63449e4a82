/*
 * Checks how far a block can slide each way on a board and how the target block leaves through the
 * goal. Boards are written as short text, parsed by StageData and handed to Stage.
 */
#include <gtest/gtest.h>

#include "model/Stage.h"
#include "model/StageData.h"

using namespace jamgrid;

namespace {
Stage LoadStage(const char* text) {
  StageData d;
  d.Load(text);
  return Stage(d);
}
}  // namespace

TEST(BoardMoves, FreeRunsAndTheExitThroughTheGoal) {
  Stage open = LoadStage("**..\n");
  const int t = open.targetBlockIndex;
  ASSERT_GE(t, 0);
  // Two free cells lie ahead, so a slide of 2 stays inside the box and 3 leaves it.
  EXPECT_EQ(open.FreeRun(t, +1), 2);
  EXPECT_EQ(open.FreeRun(t, -1), 0);
  // An exit must leave the box; a slide that stays inside is TryApply's.
  EXPECT_FALSE(open.TryExit(Move(t, 2)));
  EXPECT_FALSE(open.IsClear());
  ASSERT_TRUE(open.TryExit(Move(t, 3)));
  EXPECT_TRUE(open.IsClear()) << "through the goal counts as at it";
  EXPECT_EQ(open.FreeRun(t, -1), 3) << "every cell it left is free again";

  Stage blocked = LoadStage("**a. ..a. ....\n");
  const int b = blocked.targetBlockIndex;
  EXPECT_EQ(blocked.FreeRun(b, +1), 0);
  const uint64_t before = blocked.GetStateHash();
  EXPECT_FALSE(blocked.TryExit(Move(b, 3)));
  EXPECT_EQ(blocked.GetStateHash(), before);
  const int other = b == 0 ? 1 : 0;
  EXPECT_FALSE(blocked.TryExit(Move(other, 3))) << "only the target leaves";
}
