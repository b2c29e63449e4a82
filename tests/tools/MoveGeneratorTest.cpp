// The stage, the hint guide's board walker, the solver and the stage tools' cluster all take
// their moves from one generator; here they must list the same moves, in the same order, as the
// plain reference board written straight from the rules, on boards of random stages in boxes of
// many shapes.
#include <gtest/gtest.h>

#include <random>

#include "model/LineMoves.h"
#include "model/SolverCore.h"
#include "model/Stage.h"
#include "stages/Cluster.h"
#include "stages/Layout.h"
#include "support/LiteralSolver.h"
#include "support/RandomStage.h"

namespace {

using jamgrid::Int3;
using jamgrid::Move;
using jamgrid::Stage;
using jamgrid::StageData;

TEST(MoveGenerator, EveryCallerListsTheSameMovesAsTheRules) {
  std::mt19937 rng(2027);
  struct Shape {
    Int3 size;
    int blocks;
  };
  const Shape shapes[] = {{{3, 3, 3}, 9},  {{4, 4, 4}, 20}, {{6, 6, 1}, 12}, {{5, 3, 2}, 8},
                          {{6, 6, 6}, 26}, {{2, 6, 4}, 10}, {{6, 4, 2}, 13}, {{5, 5, 5}, 30}};
  int boards = 0, moves = 0;
  for (const Shape& sh : shapes) {
    int stages = 0;
    for (int n = 0; n < 200 && stages < 6; ++n) {
      const StageData start = testutil::RandomStage(rng, sh.size, sh.blocks);
      if (jamgrid::ValidateStage(start)) continue;
      ++stages;
      const jamgrid::detail::LineMoves lineMoves(start);
      const jamgrid::detail::Search search(start);
      const jamgrid::stages::Cluster cluster(jamgrid::stages::LayoutFromStageData(start));
      literal::Board rules(start);
      Stage stage(start);
      // A random walk from the start, every board on it checked.
      for (int step = 0; step < 40; ++step) {
        const uint64_t board = stage.GetStateHash();
        rules.Set(board);
        const std::vector<Move> want = rules.Moves();
        const std::string where = start.Save() + " at board " + std::to_string(board);
        ASSERT_EQ(stage.AvailableMoves(), want) << "stage: " << where;
        ASSERT_EQ(lineMoves.MovesOf(board), want) << "line moves: " << where;
        ASSERT_EQ(search.MovesOf(board), want) << "search: " << where;
        ASSERT_EQ(cluster.MovesOf(board), want) << "cluster: " << where;
        for (int32_t i = 0; i < static_cast<int32_t>(stage.blocks.size()); ++i) {
          int ahead = 0, behind = 0;
          for (const Move& m : want) {
            if (m.index == i) (m.delta > 0 ? ahead : behind) += 1;
          }
          ASSERT_EQ(stage.FreeRun(i, +1), ahead) << where;
          ASSERT_EQ(stage.FreeRun(i, -1), behind) << where;
        }
        ++boards;
        moves += static_cast<int>(want.size());
        if (want.empty()) break;
        ASSERT_TRUE(stage.TryApply(want[rng() % want.size()]));
      }
    }
    EXPECT_GT(stages, 0) << sh.size.ToString();
  }
  // The sample must have had boards with moves to compare.
  EXPECT_GT(moves, 4 * boards);
}

}  // namespace
