// jamgrid-solve on a hard flat stage: the hardest board of its cluster (found by our own search),
// where a slip in move order or path rebuilding would show in a long first-found solution.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "ToolRunner.h"
#include "support/LiteralSolver.h"
#include "model/Stage.h"
#include "model/StageData.h"

namespace {

using namespace jamgrid;

TEST(FlatStage, SolvesTheFlatSixBySixBoardNeeding49MovesExactly) {
  const std::string path = std::string(JAMGRID_TEST_DATA) + "/flat6x6.txt";
  std::ifstream file(path, std::ios::binary);
  ASSERT_TRUE(file) << "cannot read " << path;
  std::stringstream text;
  text << file.rdbuf();
  StageData stage;
  stage.Load(text.str());
  ASSERT_EQ(stage.size, Int3(6, 6, 1));

  const literal::Result reference = literal::Solve(stage);
  ASSERT_TRUE(reference.solved);
  // The board is here for its length: a shorter answer means the file or a solver changed.
  EXPECT_EQ(reference.solution.size(), 49u);
  std::string expected = "solvable true\nmoves " + std::to_string(reference.solution.size()) + "\n";
  for (const Move& m : reference.solution) expected += std::to_string(m.index) + " " + std::to_string(m.delta) + "\n";

  const tooltest::ToolRun r = tooltest::Run("jamgrid-solve", {path});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, expected);

  // Both answers agree; replaying one on the board checks it is a legal way to the goal at all.
  Stage replay(stage);
  for (const Move& m : reference.solution) ASSERT_TRUE(replay.TryApply(m)) << m.index << " " << m.delta;
  EXPECT_TRUE(replay.IsClear());
}

}  // namespace
