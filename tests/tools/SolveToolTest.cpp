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

// Run reports 127 when the binary cannot be started and -1 when it dies by a signal, so neither
// can pass for the 0, 2 or 3 expected below. With no input the child's standard input is closed at
// once and it reads an empty text.
ToolRun Solve(std::vector<std::string> args, const std::string& input = "") {
  return tooltest::Run("jamgrid-solve", std::move(args), input);
}

// Builds the whole of standard output, two header lines and then one "index delta" line per move,
// so the tests compare it byte for byte and a stray line fails them.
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
  // 3 layers of 6 rows with 2 blocks each make 36 blocks; one is the target, so 35 names are used,
  // a to z and then A to I. No name comes twice, as two blocks must not share one.
  const std::string names = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  size_t next = 0;
  std::string text;
  for (int z = 0; z < 3; ++z) {
    for (int y = 0; y < 6; ++y) {
      std::string row;
      for (int k = 0; k < 2; ++k) {
        // The very first pair is the target; the others take the next free name, so the first row
        // reads "**.aa." and the second "bb.cc.".
        char c = (z == 0 && y == 0 && k == 0) ? '*' : names[next++];
        row.append(2, c);
        row += '.';
      }
      // Rows within a layer are parted by a space and layers by a line end, so the space goes
      // before each row but the first.
      if (y) text += ' ';
      text += row;
    }
    text += "\n";
  }
  return text;
}

// One layer of six rows of six cells, 41 characters with the spaces. The target lies in the third
// row.
const char* kFlat = "bbh.a. ..hdaj **hdaj .e.d.i gecc.i gff...";

TEST(SolveTool, PrintsTheFirstShortestSolutionExactly) {
  const std::string path = TempFile("flat.txt", kFlat);
  const ToolRun r = Solve({path});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, Expected(StageSolver::SolveStage(Load(kFlat))));
  // The line above compares the tool with the library's solver, which would still pass if both
  // changed together; the fixed length of 20 would not.
  EXPECT_NE(r.out.find("moves 20\n"), std::string::npos);

  // Standard input, CR LF line ends and blank lines give the very same answer.
  const std::string layered = "cc.. .... d... d...\n**a. ..a. .bb. ....\n";
  const ToolRun plain = Solve({"-"}, layered);
  // Run without arguments, so this also shows that standard input is read when no file is named.
  // The blank line between the two layers must not count as a layer of its own.
  const ToolRun crlf = Solve({}, "\r\ncc.. .... d... d...\r\n\r\n**a. ..a. .bb. ....\r\n\r\n");
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_EQ(plain.out, Expected(StageSolver::SolveStage(Load(layered))));
  EXPECT_EQ(crlf.out, plain.out);
  EXPECT_EQ(crlf.exitCode, 0) << crlf.err;
}

// The expected texts are written out here instead of built by Expected, so the output format is
// also held to something fixed.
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
    // A board shown to have no solution is still an answer and ends with 0; 2 is kept for bad
    // input and 3 for a search that hit its bound.
    EXPECT_EQ(r.exitCode, 0) << c.text << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.text;
  }
}

TEST(SolveTool, StatsGoToStandardError) {
  const ToolRun r = Solve({"--stats", "-"}, kFlat);
  ASSERT_EQ(r.exitCode, 0);
  // Standard output must hold the answer alone even with --stats, so that whoever reads it need
  // not pick the figures out.
  EXPECT_EQ(r.out, Expected(StageSolver::SolveStage(Load(kFlat))));
  EXPECT_NE(r.err.find("boards expanded"), std::string::npos);
  EXPECT_NE(r.err.find("boards seen"), std::string::npos);
  // Any number of threads gives the same answer.
  const ToolRun spread = Solve({"--threads", "3", "--stats", "-"}, kFlat);
  ASSERT_EQ(spread.exitCode, 0) << spread.err;
  EXPECT_EQ(spread.out, r.out);
  // The same answer would also come out if --threads were ignored; the count in the stats shows
  // that it was taken up.
  EXPECT_NE(spread.err.find("threads 3"), std::string::npos) << spread.err;
}

TEST(SolveTool, RefusesBadInputWithExitTwo) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    // The cases about options feed kFlat, a board the tool solves, so the refusal has to come from
    // the arguments and not from the stage.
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
      {"a directory", {::testing::TempDir()}, ""},
      {"no bound", {"--max-boards"}, kFlat},
      {"a zero bound", {"--max-boards", "0", "-"}, kFlat},
      {"a bound that is no number", {"--max-boards", "1e6", "-"}, kFlat},
      {"no threads", {"--threads", "0", "-"}, kFlat},
      {"threads that are no number", {"--threads", "two", "-"}, kFlat},
      {"too many threads", {"--threads", "100000", "-"}, kFlat},
      {"a guide without an asset", {"--guided", "-"}, kFlat},
  };
  for (const Case& c : cases) {
    const ToolRun r = Solve(c.args, c.input);
    EXPECT_EQ(r.exitCode, 2) << c.what;
    // Nothing may reach standard output before the refusal, or a reader could take it for the
    // start of an answer.
    EXPECT_TRUE(r.out.empty()) << c.what << " printed " << r.out;
    EXPECT_NE(r.err.find("jamgrid-solve: "), std::string::npos) << c.what << ": " << r.err;
  }
}

TEST(SolveTool, SaysWhatIsWrongWithAFile) {
  const ToolRun dir = Solve({::testing::TempDir()});
  EXPECT_EQ(dir.exitCode, 2);
  EXPECT_NE(dir.err.find("is a directory"), std::string::npos) << dir.err;

  // Far too long to be a stage: refused without reading it all, whatever it holds.
  const std::string huge = TempFile("huge.txt", std::string(64 * 1024, '.') + "\n" + kFlat);
  const ToolRun big = Solve({huge});
  EXPECT_EQ(big.exitCode, 2);
  EXPECT_TRUE(big.out.empty());
  // A row of 65536 cells would be refused with 2 as a box over six anyway, so only the message
  // shows that the length limit caught it.
  EXPECT_NE(big.err.find("over 64 KB"), std::string::npos) << big.err;
  // A text of exactly 64 KB is still read.
  std::string padded = kFlat;
  // Adds 65536 - 41 = 65495 line ends. Blank lines add no layer, so the stage stays kFlat and its
  // answer can be compared.
  padded += std::string(64 * 1024 - padded.size(), '\n');
  const ToolRun edge = Solve({TempFile("edge.txt", padded)});
  EXPECT_EQ(edge.exitCode, 0) << edge.err;
  EXPECT_EQ(edge.out, Expected(StageSolver::SolveStage(Load(kFlat))));

  // A byte-order mark in front is no block.
  const ToolRun marked = Solve({TempFile("bom.txt", std::string("\xEF\xBB\xBF") + kFlat)});
  // Read as cells, the three bytes would make the first row nine wide where the others have six.
  EXPECT_EQ(marked.exitCode, 0) << marked.err;
  EXPECT_EQ(marked.out, Expected(StageSolver::SolveStage(Load(kFlat))));
}

TEST(SolveTool, ASearchPastItsBoundEndsWithExitThree) {
  SolveStats full;
  StageSolver::SolveStage(Load(kFlat), &full);
  // Half of what the full search sees is sure to be too few, and taking it from the stats keeps
  // the test right if the search comes to see more or fewer boards.
  const std::string below = std::to_string(full.seen / 2);
  const ToolRun r = Solve({"--max-boards", below, "--stats", "-"}, kFlat);
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_NE(r.err.find("search too large"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(below), std::string::npos) << r.err;
  // The figures are printed even when the search gives up.
  EXPECT_NE(r.err.find("boards seen"), std::string::npos) << r.err;
  // With room for every board it needs, the same search answers.
  const ToolRun enough = Solve({"--max-boards", std::to_string(full.seen), "-"}, kFlat);
  // The bound is inclusive: exactly as many boards as the search sees must be enough.
  EXPECT_EQ(enough.exitCode, 0) << enough.err;
  EXPECT_EQ(enough.out, Expected(StageSolver::SolveStage(Load(kFlat))));
}

TEST(SolveTool, RefusesAssetsWhoseMovesOrBoardsAreOutOfRange) {
  // kFlat has 11 blocks; block 0 is two cells on a line of six (slides of 1..4).
  struct Case {
    const char* what;
    // Pasted into the JSON as it stands, so a case can use pairs or objects with index and delta.
    // 4294967296 is 2^32, which cut to 32 bits would become block 0, a real one; the range has to
    // be checked on the full number.
    std::string solution;
    // When empty, the otherStates key is left out altogether.
    std::string others;
    // States are counted from 0 and moves from 1: the bad pair [3,7], second in the first state,
    // is reported as "otherStates[0].solution move 2".
    const char* says;
  } cases[] = {
      {"block index past the last", "[[11,1]]", "", "block index 11 is out of range (the stage has 11 blocks"},
      {"negative block index", "[[-1,1]]", "", "block index -1 is out of range"},
      {"huge block index", "[[4294967296,1]]", "", "block index 4294967296 is out of range"},
      {"delta past the line", "[[0,5]]", "", "delta 5 of block 0 is out of range"},
      {"zero delta", "[{\"index\":0,\"delta\":0}]", "", "delta 0 of block 0 is out of range"},
      {"huge delta", "[[0,-9223372036854775808]]", "", "delta -9223372036854775808 of block 0 is out of range"},
      {"fractional index", "[[0.5,1]]", "", "is not a whole number"},
      {"other state's move", "[[0,1]]", "[{\"stateHash\":\"0\",\"solution\":[[0,1],[3,7]]}]",
       "otherStates[0].solution move 2"},
      {"negative board", "[[0,1]]", "[{\"stateHash\":\"-1\",\"solution\":[]}]", "stateHash \"-1\" is not a decimal"},
      {"board with junk", "[[0,1]]", "[{\"stateHash\":\"12abc\",\"solution\":[]}]", "stateHash \"12abc\""},
      {"board past 2^64-1", "[[0,1]]", "[{\"stateHash\":\"18446744073709551616\",\"solution\":[]}]",
       "0..18446744073709551615"},
      {"board as a negative number", "[[0,1]]", "[{\"stateHash\":-3,\"solution\":[]}]", "stateHash -3"},
      {"board as a fraction", "[[0,1]]", "[{\"stateHash\":2.5,\"solution\":[]}]", "stateHash 2.5"},
  };
  for (const Case& c : cases) {
    std::string json = std::string("{\"name\":\"flat\",\"stage\":\"") + kFlat + "\",\"move\":1,\"solution\":" + c.solution;
    if (!c.others.empty()) json += ",\"otherStates\":" + c.others;
    json += "}";
    const ToolRun r = Solve({"--asset", TempFile("range.json", json), "-"}, kFlat);
    EXPECT_EQ(r.exitCode, 2) << c.what;
    // Every refusal ends with 2, so only the message tells that the intended value was the one
    // refused.
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << ": " << r.err;
  }
  // The largest board number is still a number; it only never meets this search.
  const std::string json = std::string("{\"name\":\"flat\",\"stage\":\"") + kFlat +
                           "\",\"move\":1,\"solution\":[[0,1]],\"otherStates\":[{\"stateHash\":\"18446744073709551615\","
                           "\"solution\":[[0,1]]}]}";
  const ToolRun ok = Solve({"--asset", TempFile("max.json", json), "-"}, kFlat);
  EXPECT_EQ(ok.exitCode, 0) << ok.err;
  // The stored solution is a single move while the board needs 20, so the printed answer must come
  // from the search and not from the asset.
  EXPECT_EQ(ok.out, Expected(StageSolver::SolveStage(Load(kFlat))));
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
  // Starts at -1 so that a failed scan cannot equal the count of moves read, which starts at 0.
  int moves = -1;
  std::sscanf(r.out.c_str() + r.out.find("moves "), "moves %d", &moves);
  size_t at = r.out.find('\n', r.out.find("moves ")) + 1;
  int index, delta, read = 0;
  // At the end of the text sscanf returns EOF instead of 2, which ends the loop.
  while (std::sscanf(r.out.c_str() + at, "%d %d", &index, &delta) == 2) {
    ASSERT_TRUE(replay.TryApply(Move(index, delta))) << "illegal hint move " << index << " " << delta;
    ++read;
    at = r.out.find('\n', at) + 1;
  }
  EXPECT_EQ(read, moves);
  EXPECT_TRUE(replay.IsClear());
  // What is left of a shortest solution is itself shortest: after 6 of 20 moves exactly 14 remain.
  EXPECT_EQ(moves, best.moveCount - 6);

  // Along the stage's guide the game's hint search gives the very same moves, and --stats times
  // the guide's build and the search apart, to the microsecond.
  const ToolRun guided = Solve({"--asset", asset, "--guided", "--stats", "-"}, boardText);
  ASSERT_EQ(guided.exitCode, 0) << guided.err;
  EXPECT_EQ(guided.out, r.out);
  double guideSecs = -1, searchSecs = -1;
  char guideDigits[16] = {}, searchDigits[16] = {};
  ASSERT_NE(guided.err.find("guide "), std::string::npos) << guided.err;
  ASSERT_EQ(std::sscanf(guided.err.c_str() + guided.err.find("guide "), "guide %lf s", &guideSecs), 1) << guided.err;
  // Looks for "time " at the start of a line, so the same word inside another line is not read by
  // mistake.
  ASSERT_EQ(std::sscanf(guided.err.c_str() + guided.err.find("\ntime ") + 1, "time %lf s", &searchSecs), 1) << guided.err;
  // Skips the whole seconds and keeps the digits after the point as text, since a number would
  // lose trailing zeros: "0.001200" gives "001200", six digits. The width 15 leaves room for the
  // closing null.
  std::sscanf(guided.err.c_str() + guided.err.find("guide "), "guide %*[0-9].%15[0-9]", guideDigits);
  std::sscanf(guided.err.c_str() + guided.err.find("\ntime ") + 1, "time %*[0-9].%15[0-9]", searchDigits);
  EXPECT_EQ(std::string(guideDigits).size(), 6u) << guided.err;
  EXPECT_EQ(std::string(searchDigits).size(), 6u) << guided.err;
  EXPECT_GE(guideSecs, 0);
  EXPECT_GE(searchSecs, 0);
  // The guided search follows the guide: it expands no more boards than the moves it returns.
  unsigned long long expanded = 0;
  std::sscanf(guided.err.c_str() + guided.err.find("boards expanded "), "boards expanded %llu", &expanded);
  // From this board that allows at most 14 + 1 = 15 expanded boards.
  EXPECT_LE(expanded, static_cast<unsigned long long>(moves) + 1) << guided.err;
  // A search that dropped the guide could still print the same moves, so the notice itself must be
  // absent.
  EXPECT_EQ(guided.err.find("ran without it"), std::string::npos) << guided.err;

  // A good board on its own, solved in an earlier test; it is refused here only because it does
  // not belong to the asset's stage.
  const std::string notThisStage = "..** ....";
  EXPECT_EQ(Solve({"--asset", asset, "-"}, notThisStage).exitCode, 2);
  EXPECT_EQ(Solve({"--asset", TempFile("bad.json", "{\"stage\": 3}"), "-"}, boardText).exitCode, 2);
}

}  // namespace
