// jamgrid-solve as a player of the tools sees it: its exact output, its answers on awkward texts,
// and a clear refusal (exit 2) of every bad input.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ToolRunner.h"
#include "model/Stage.h"
#include "model/StageData.h"
#include "model/StageSolver.h"

namespace {

using namespace jamgrid;

using tooltest::TempFile;
using tooltest::ToolRun;

ToolRun Solve(std::vector<std::string> args, const std::string& input = "") {
  return tooltest::Run("jamgrid-solve", std::move(args), input);
}

std::string Expected(const SolveResult& r) {
  std::string s = std::string("solvable ") + (r.isClear ? "true" : "false") + "\nmoves " + std::to_string(r.moveCount) + "\n";
  for (const Move& m : r.solution) s += std::to_string(m.index) + " " + std::to_string(m.delta) + "\n";
  return s;
}

StageData Load(const std::string& text) {
  StageData d;
  d.Load(text);
  return d;
}

// A 6 x 6 x 3 box of 36 two-cell blocks: 5^36 board numbers cannot fit in 64 bits.
std::string TooManyBlocks() {
  const std::string names = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  size_t next = 0;
  std::string text;
  for (int z = 0; z < 3; ++z) {
    for (int y = 0; y < 6; ++y) {
      std::string row;
      for (int k = 0; k < 2; ++k) {
        char c = (z == 0 && y == 0 && k == 0) ? '*' : names[next++];
        row.append(2, c);
        row += '.';
      }
      if (y) text += ' ';
      text += row;
    }
    text += "\n";
  }
  return text;
}

const char* kFlat = "bbh.a. ..hdaj **hdaj .e.d.i gecc.i gff...";

TEST(SolveTool, PrintsTheFirstShortestSolutionExactly) {
  const std::string path = TempFile("flat.txt", kFlat);
  const ToolRun r = Solve({path});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, Expected(StageSolver::SolveStage(Load(kFlat))));
  EXPECT_NE(r.out.find("moves 20\n"), std::string::npos);

  // Standard input, CR LF line ends and blank lines give the very same answer.
  const std::string layered = "cc.. .... d... d...\n**a. ..a. .bb. ....\n";
  const ToolRun plain = Solve({"-"}, layered);
  const ToolRun crlf = Solve({}, "\r\ncc.. .... d... d...\r\n\r\n**a. ..a. .bb. ....\r\n\r\n");
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_EQ(plain.out, Expected(StageSolver::SolveStage(Load(layered))));
  EXPECT_EQ(crlf.out, plain.out);
  EXPECT_EQ(crlf.exitCode, 0) << crlf.err;
}

TEST(SolveTool, AnswersSolvedAndUnsolvableBoards) {
  struct Case {
    const char* text;
    const char* out;
  } cases[] = {
      {"..** ....", "solvable true\nmoves 0\n"},  // the target already stands at the goal
      {"..a **a", "solvable false\nmoves 0\n"},   // a block filling its column walls the target in
  };
  for (const Case& c : cases) {
    const ToolRun r = Solve({"-"}, c.text);
    EXPECT_EQ(r.exitCode, 0) << c.text << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.text;
  }
}

TEST(SolveTool, StatsGoToStandardError) {
  const ToolRun r = Solve({"--stats", "-"}, kFlat);
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Expected(StageSolver::SolveStage(Load(kFlat))));
  EXPECT_NE(r.err.find("boards expanded"), std::string::npos);
  EXPECT_NE(r.err.find("boards seen"), std::string::npos);
}

TEST(SolveTool, RefusesBadInputWithExitTwo) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string input;
  } cases[] = {
      {"missing file", {"/nonexistent/stage.txt"}, ""},
      {"empty text", {"-"}, ""},
      {"one-cell block", {"-"}, "a.. ... **."},
      {"four-cell block", {"-"}, "aaaa **.. ...."},
      {"bent block", {"-"}, "aa. .a. **."},
      {"box over six", {"-"}, "**..... ......."},
      {"too many blocks for the board number", {"-"}, TooManyBlocks()},
      {"unknown option", {"--fast", "-"}, kFlat},
      {"two files", {"a.txt", "b.txt"}, ""},
      {"asset without a file", {"--asset"}, ""},
  };
  for (const Case& c : cases) {
    const ToolRun r = Solve(c.args, c.input);
    EXPECT_EQ(r.exitCode, 2) << c.what;
    EXPECT_TRUE(r.out.empty()) << c.what << " printed " << r.out;
    EXPECT_NE(r.err.find("jamgrid-solve: "), std::string::npos) << c.what << ": " << r.err;
  }
}

TEST(SolveTool, AssetSearchStartsFromABoardInTheStagesOrder) {
  const StageData stage = Load(kFlat);
  const SolveResult best = StageSolver::SolveStage(stage);
  std::string solution = "[";
  for (size_t i = 0; i < best.solution.size(); ++i) {
    if (i) solution += ',';
    solution += '[';
    solution += std::to_string(best.solution[i].index);
    solution += ',';
    solution += std::to_string(best.solution[i].delta);
    solution += ']';
  }
  solution += "]";
  const std::string asset = TempFile("asset.json", std::string("{\"name\":\"flat\",\"stage\":\"") + kFlat +
                                                       "\",\"move\":" + std::to_string(best.moveCount) +
                                                       ",\"solution\":" + solution + "}");
  // Play the stored solution for a while: blocks move past each other, so the board read back from
  // text numbers them differently from the stage.
  Stage played(stage);
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(played.TryApply(best.solution[i]));
  const std::string boardText = played.ToStageData().Save();
  const ToolRun r = Solve({"--asset", asset, "-"}, boardText);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(r.out.rfind("solvable true\n", 0), 0u) << r.out;

  // The printed moves use the stage's block order and lead from the board to the goal.
  const auto aligned = AlignToStageOrder(Load(boardText), stage);
  ASSERT_TRUE(aligned);
  Stage replay(*aligned);
  int moves = -1;
  std::sscanf(r.out.c_str() + r.out.find("moves "), "moves %d", &moves);
  size_t at = r.out.find('\n', r.out.find("moves ")) + 1;
  int index, delta, read = 0;
  while (std::sscanf(r.out.c_str() + at, "%d %d", &index, &delta) == 2) {
    ASSERT_TRUE(replay.TryApply(Move(index, delta))) << "illegal hint move " << index << " " << delta;
    ++read;
    at = r.out.find('\n', at) + 1;
  }
  EXPECT_EQ(read, moves);
  EXPECT_TRUE(replay.IsClear());
  EXPECT_EQ(moves, best.moveCount - 6);

  const std::string notThisStage = "..** ....";
  EXPECT_EQ(Solve({"--asset", asset, "-"}, notThisStage).exitCode, 2);
  EXPECT_EQ(Solve({"--asset", TempFile("bad.json", "{\"stage\": 3}"), "-"}, boardText).exitCode, 2);
}

}  // namespace
