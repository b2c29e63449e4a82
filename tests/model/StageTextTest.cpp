/*
 * Tests the stage text format, the board model and the checks on both. Load turns text into a
 * StageData with blocks numbered in reading order, the last line being layer z=0. Stage makes a
 * board of it whose state is one number, while ValidateStage and AlignToStageOrder judge or
 * reorder the data. CellSets compares stages whose numbering may differ. Random tests use fixed
 * seeds, so a failure repeats.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "support/RandomStage.h"
#include "model/Log.h"
#include "model/Stage.h"
#include "model/StageData.h"

using namespace jamgrid;

namespace {

// The sink holds this object's address, so the destructor takes it away before the lines are gone.
// A copy would not be the one written to.
struct LogCapture {
  std::vector<std::string> lines;
  LogCapture() {
    SetModelLogSink([this](LogLevel, const std::string& t) { lines.push_back(t); });
  }
  ~LogCapture() { SetModelLogSink({}); }
};

// Describes a stage without block numbers or cell order: each block becomes its sorted cells plus
// an entry with the target flag. That entry is added after sorting, so it stays last.
std::set<std::vector<std::tuple<int, int, int>>> CellSets(const StageData& d) {
  std::set<std::vector<std::tuple<int, int, int>>> out;
  for (const auto& b : d.blocks) {
    std::vector<std::tuple<int, int, int>> cells;
    for (auto c : b.positions) cells.emplace_back(c.x, c.y, c.z);
    std::sort(cells.begin(), cells.end());
    cells.emplace_back(b.isTarget, -1, -1);
    out.insert(cells);
  }
  return out;
}

// Lines are layers from the top down, groups are rows y, characters are x: "**b" is row y=0 of
// z=0, "aa." is row y=0 of z=1.
const char* kExample = "aa. ... ...\n**b ..b ...\n";

}  // namespace

TEST(StageText, WorkedExampleLoads) {
  StageData d;
  d.BestMove = 7;
  d.Load(kExample);
  EXPECT_EQ(d.size, Int3(3, 3, 2));
  EXPECT_EQ(d.BestMove, 7);
  ASSERT_EQ(d.blocks.size(), 3u);
  EXPECT_TRUE(d.blocks[0].isTarget);
  EXPECT_EQ(d.blocks[0].positions, (std::vector<Int3>{{0, 0, 0}, {1, 0, 0}}));
  EXPECT_EQ(d.blocks[1].positions, (std::vector<Int3>{{2, 0, 0}, {2, 1, 0}}));
  EXPECT_EQ(d.blocks[2].positions, (std::vector<Int3>{{0, 0, 1}, {1, 0, 1}}));
  // Save names blocks by index: the target is block 0 and takes "*", blocks 1 and 2 become "b" and
  // "c", so the old "a" returns as "c".
  EXPECT_EQ(d.Save(), "cc.\t...\t...\t\n**b\t..b\t...\t\n");
}

TEST(StageText, LayoutVariantsLoadTheSameStage) {
  StageData ref;
  ref.Load(kExample);
  for (const char* text : {"aa. ... ...\n**b ..b ...", "aa. ... ...\r\n**b ..b ...\r\n",
                           "\n\naa. ... ...\n\n\n**b ..b ...\n\n", "aa.\t\t...   ...\n  **b\t..b ...  \n",
                           "\xEF\xBB\xBF" "aa. ... ...\r\n**b ..b ...\r\n"}) {
    StageData d;
    d.Load(text);
    EXPECT_EQ(d.size, ref.size) << text;
    EXPECT_EQ(CellSets(d), CellSets(ref)) << text;
    EXPECT_EQ(d.blocks.size(), ref.blocks.size()) << text;
  }
  // Only a mark at the very start is skipped; elsewhere its bytes are cells like any others.
  StageData inner;
  inner.Load("aa. ... ...\n\xEF\xBB\xBF**b ..b ...");
  // The three bytes differ from each other, so each makes its own block: 3 + 3 = 6.
  EXPECT_EQ(inner.blocks.size(), ref.blocks.size() + 3);
}

TEST(StageText, OddShapes) {
  StageData d;
  d.Load(" \t \n*.* ab\n");  // a blank layer on top; two "*" groups are one target
  // A line of blanks counts as a layer, here z=1, while the fully empty lines in the test above
  // add none.
  EXPECT_EQ(d.size, Int3(3, 2, 2));
  ASSERT_EQ(d.blocks.size(), 3u);
  EXPECT_EQ(d.blocks[0].positions.size(), 2u);
  StageData r;
  r.Load("..a a\n...... b.\n");  // rows of unequal length; "a" in two places is one block
  EXPECT_EQ(r.size, Int3(6, 2, 2));
  EXPECT_EQ(r.blocks[1].positions, (std::vector<Int3>{{2, 0, 1}, {0, 1, 1}}));
  StageData late;
  late.Load("ab* ab*");
  EXPECT_FALSE(late.blocks[0].isTarget);
  EXPECT_EQ(Stage(late).targetBlockIndex, 2);
  StageData empty;
  empty.Load("");
  EXPECT_EQ(empty.size, Int3::Zero);
  EXPECT_TRUE(empty.blocks.empty());
}

TEST(StageText, CellsBeyondFiveAreLoggedButLoaded) {
  LogCapture log;
  StageData d;
  d.Load("aaaaaaa");
  EXPECT_EQ(d.blocks[0].positions.size(), 7u);
  EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "error"), 1);
}

TEST(StageText, BlockChars) {
  EXPECT_EQ(StageData::blockChar(0), "a");
  EXPECT_EQ(StageData::blockChar(25), "z");
  EXPECT_EQ(StageData::blockChar(26), "A");
  EXPECT_EQ(StageData::blockChar(51), "Z");
  LogCapture log;
  EXPECT_EQ(StageData::blockChar(52), "!");
  EXPECT_EQ(log.lines, std::vector<std::string>{"Too Many Blocks"});
}

TEST(StageText, SaveLoadRoundTripsRandomStages) {
  std::mt19937 rng(11);
  for (int n = 0; n < 300; ++n) {
    Int3 size{3 + int(rng() % 4), 3 + int(rng() % 4), 1 + int(rng() % 6)};
    StageData d = testutil::RandomStage(rng, size, 1 + int(rng() % 20));
    StageData back;
    back.Load(d.Save());
    EXPECT_EQ(back.size, d.size);
    // Load renumbers the blocks in reading order, which need not be the order they were made in,
    // so only the cells are compared.
    EXPECT_EQ(CellSets(back), CellSets(d));
    // After one trip the letters follow reading order, and from then on the text is stable.
    StageData again;
    again.Load(back.Save());
    EXPECT_EQ(again.Save(), back.Save());
  }
}

TEST(Stage, WorkedExample) {
  StageData d;
  d.Load(kExample);
  Stage s(d);
  EXPECT_EQ(s.HASH_BASE, 2);
  EXPECT_EQ(s.GetStateHash(), 0u);
  EXPECT_EQ(s.AvailableMoves(), (std::vector<Move>{{1, 1}, {2, 1}}));
  // Each block is one digit, its start along its own axis, with block 0 lowest. 2 = 0 + 1*2 moves
  // only block 1, to y=1; 3 = 1 + 1*2 also puts the target at x=1..2, against the far side, which
  // clears the stage.
  s.SetStateHash(2);
  EXPECT_EQ(s.blocks[1].positions[0], Int3(2, 1, 0));
  EXPECT_FALSE(s.IsClear());
  s.SetStateHash(3);
  EXPECT_TRUE(s.IsClear());
  EXPECT_EQ(s.availablePositions.size(), 18 - 6);
}

TEST(Stage, MoveOrderAndReversedBlocks) {
  StageData d;
  d.FromData({6, 1, 1}, {BlockData({{3, 0, 0}, {2, 0, 0}}, true)});
  Stage s(d);
  // Cells given from high to low are turned round, so the direction is positive and the digit is
  // the lower end, x=2.
  EXPECT_EQ(s.blockMovableDirection[0], Int3(1, 0, 0));
  EXPECT_EQ(s.blocks[0].positions[0], Int3(2, 0, 0));
  EXPECT_EQ(s.GetStateHash(), 2u);
  EXPECT_EQ(s.AvailableMoves(), (std::vector<Move>{{0, 1}, {0, 2}, {0, -1}, {0, -2}}));
  StageData none;
  none.Load("aa. ...");
  Stage n(none);
  EXPECT_EQ(n.targetBlockIndex, -1);
  EXPECT_FALSE(n.IsClear());
}

TEST(Stage, HashRoundTripsOverReachableBoards) {
  std::mt19937 rng(5);
  for (int n = 0; n < 40; ++n) {
    StageData d = testutil::RandomStage(rng, {6, 6, 6}, 27);
    Stage s(d);
    for (int step = 0; step < 50; ++step) {
      const uint64_t h = s.GetStateHash();
      s.SetStateHash(h);
      ASSERT_EQ(s.GetStateHash(), h);
      auto moves = s.AvailableMoves();
      if (moves.empty()) break;
      const Move m = moves[rng() % moves.size()];
      // The same move is made twice: on a copy by TryApply, and on s by adding delta *
      // HASH_BASE^index. A negative delta wraps as unsigned and the sum wraps back: in base 5,
      // moving block 1 by -1 subtracts 5.
      Stage probe = s;
      ASSERT_TRUE(probe.TryApply(m));
      s.SetStateHash(h + static_cast<uint64_t>(m.delta) * static_cast<uint64_t>(
                                                               [&] { uint64_t p = 1; for (int i = 0; i < m.index; ++i) p *= s.HASH_BASE; return p; }()));
      EXPECT_EQ(s.availablePositions.words(), probe.availablePositions.words());
    }
  }
}

TEST(Validate, RefusesBadStages) {
  struct Case { const char* text; const char* why; };
  const Case cases[] = {
      {"**a ...", "1 cells"},
      {"**aaaa", "4 cells"},
      {"**a .a.", "straight"},
      {"**..... .......", "larger than 6"},
      {"** .. ..\n.. .. ..\n.. .. ..\n.. .. ..\n.. .. ..\n.. .. ..\n.. .. ..", "larger than 6"},
      {"\t \n", "no cells"},  // a layer without rows: saving it could not give the same box back
  };
  for (const Case& c : cases) {
    StageData d;
    d.Load(c.text);
    auto why = ValidateStage(d);
    ASSERT_TRUE(why.has_value()) << c.text;
    EXPECT_NE(why->find(c.why), std::string::npos) << *why;
  }
  StageData ok;
  ok.Load(kExample);
  EXPECT_FALSE(ValidateStage(ok).has_value());
  // A NUL byte is a cell character like any other, never a line break.
  StageData nul;
  // The length 7 is needed: without it the string would end at the first NUL, after "**".
  nul.Load(std::string("**\0 ..\0", 7));
  EXPECT_EQ(nul.size, Int3(3, 2, 1));
  ASSERT_EQ(nul.blocks.size(), 2u);
  EXPECT_EQ(nul.blocks[1].positions.size(), 2u);
  // Built with FromData because text has one character per cell and joins all "*" into one block,
  // so it can show neither an overlap nor two targets.
  StageData overlap;
  overlap.FromData({3, 3, 1}, {BlockData({{0, 0, 0}, {1, 0, 0}}, true), BlockData({{1, 0, 0}, {1, 1, 0}}, false)});
  EXPECT_TRUE(ValidateStage(overlap).has_value());
  StageData twoTargets;
  twoTargets.FromData({3, 3, 1}, {BlockData({{0, 0, 0}, {1, 0, 0}}, true), BlockData({{0, 1, 0}, {1, 1, 0}}, true)});
  EXPECT_TRUE(ValidateStage(twoTargets).has_value());
}

TEST(Validate, BoardNumberMustStayBelowTwoToThe64) {
  // Base 5: 5^27 < 2^64 <= 5^28. Base 2 (3-cell box): 2^63 fits, 2^64 does not.
  auto stage = [](Int3 size, int blocks) {
    StageData d;
    d.size = size;
    int placed = 0;
    for (int z = 0; z < size.z && placed < blocks; ++z)
      for (int y = 0; y < size.y && placed < blocks; ++y)
        for (int x = 0; x + 1 < size.x && placed < blocks; x += 2) {
          d.blocks.push_back(BlockData({{x, y, z}, {x + 1, y, z}}, placed == 0));
          ++placed;
        }
    return d;
  };
  EXPECT_FALSE(ValidateStage(stage({6, 6, 6}, 27)).has_value());
  // The 28 blocks still fit without overlap, three to a row; only their number, with 5 starts for
  // 2 cells in 6, gets too large.
  EXPECT_TRUE(ValidateStage(stage({6, 6, 6}, 28)).has_value());
}

TEST(AlignToStageOrder, RestoresTheStageOrderAfterBlocksMovedPast) {
  // Stage: target on row y=0 along x, "a" vertical at x=2, "b" along x on row y=2.
  StageData stage;
  stage.Load("**a. ..a. bb.. ....");
  ASSERT_EQ(stage.blocks.size(), 3u);  // *, a, b in reading order
  // The board after "a" slid up to y=2..3: read back, "b" on row 2 now comes before "a".
  StageData moved;
  moved.Load("**.. .... bba. ..a.");
  // Makes sure the order really changed: block 1 is "b" here but "a" in the stage. Sliding keeps a
  // block on its line, so "a" is still the one along y at x=2.
  ASSERT_EQ(moved.blocks[1].positions[0], Int3(0, 2, 0));
  std::string why;
  auto aligned = AlignToStageOrder(moved, stage, &why);
  ASSERT_TRUE(aligned.has_value()) << why;
  EXPECT_EQ(aligned->blocks[1].positions, (std::vector<Int3>{{2, 2, 0}, {2, 3, 0}}));
  EXPECT_EQ(aligned->blocks[2].positions, (std::vector<Int3>{{0, 2, 0}, {1, 2, 0}}));
  EXPECT_TRUE(aligned->blocks[0].isTarget);
}

TEST(AlignToStageOrder, KeepsOrderAlongOneLineAndRefusesStrangers) {
  StageData stage;
  stage.Load("aa.bb. **....");
  StageData board;
  board.Load(".aa.bb ....**");
  auto a = AlignToStageOrder(board, stage);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->blocks[0].positions[0], Int3(1, 0, 0));  // "a" stays the left one of the row
  EXPECT_EQ(a->blocks[1].positions[0], Int3(4, 0, 0));
  // In turn: an extra layer, a "b" of three cells, a missing block, and the two rows swapped.
  for (const char* bad : {"aa.bb. ....**\n...... ......", "aa.bbb **....", "a..... a.**..", "**.... aa.bb."}) {
    StageData b;
    b.Load(bad);
    std::string why;
    EXPECT_FALSE(AlignToStageOrder(b, stage, &why).has_value()) << bad;
    EXPECT_FALSE(why.empty());
  }
}
