#include <gtest/gtest.h>

#include <iterator>
#include <random>

#include "support/LiteralSolver.h"
#include "support/RandomStage.h"
#include "model/LineLayout.h"
#include "model/Log.h"
#include "model/SolverCore.h"
#include "model/Stage.h"
#include "model/StageSolver.h"

using namespace jamgrid;

namespace {

StageData LoadStageData(const std::string& text) {
  StageData d;
  d.Load(text);
  return d;
}

bool LegalWay(const StageData& d, const std::vector<Move>& moves) {
  Stage s(d);
  for (const Move& m : moves)
    if (!s.TryApply(m)) return false;
  return s.IsClear();
}

StageData Apply(const StageData& d, const std::vector<Move>& moves) {
  Stage s(d);
  for (const Move& m : moves) EXPECT_TRUE(s.TryApply(m));
  return s.ToStageData();
}

// Runs a hint search to the end with a clock that never moves.
SolveResult Hint(const StageData& board, const StageAsset* asset, SolveStats* stats = nullptr) {
  SolveResult out;
  int calls = 0;
  auto task = StageSolver::SolveStageInGame(&board, asset, [&](const SolveResult& r) { out = r; ++calls; },
                                            [] { return 0.0; });
  while (!task->Step()) {
  }
  EXPECT_EQ(calls, 1);
  if (stats) *stats = task->Stats();
  return out;
}

StageAsset AssetFor(const std::string& text) {
  StageAsset a;
  a.name = "test";
  a.stage = text;
  SolveResult r = StageSolver::SolveStage(LoadStageData(text));
  a.move = r.moveCount;
  a.solution = r.solution;
  return a;
}

// Searches spread over threads, with batches so small that these small searches spread every
// layer past the first over several batches, some threads getting no boards at all.
const detail::Search::Parallel kSpreads[] = {{2, 1, 80}, {3, 1, 700}};

// Runs a search to its end.
detail::Search::Status RunToEnd(detail::Search& search) {
  while (search.Expand(~uint64_t{0}) == detail::Search::Status::Running) {
  }
  return search.status();
}

// The solver against the plain search: the same outcome, the same moves and the same number of
// boards seen (the plain search stops when it dequeues the finish; the solver, which tests boards
// as it finds them, stops when it finds it). On one thread and spread over several.
void ExpectAgrees(const StageData& d, int* solved) {
  const literal::Result want = literal::Solve(d);
  const uint64_t seen = want.solved ? want.seenAtFirstGoal : want.seen;
  SolveStats st;
  const SolveResult got = StageSolver::SolveStage(d, &st);
  ASSERT_EQ(got.isClear, want.solved) << d.Save();
  ASSERT_EQ(got.solution, want.solution) << d.Save();
  ASSERT_EQ(st.seen, seen) << d.Save();
  for (const auto& spread : kSpreads) {
    detail::Search search(d, ~uint64_t{0}, spread);
    const auto status = RunToEnd(search);
    ASSERT_EQ(status == detail::Search::Status::Finished, want.solved) << spread.threads << " threads: " << d.Save();
    ASSERT_EQ(status == detail::Search::Status::Finished ? search.PathToEnd() : std::vector<Move>{}, want.solution)
        << spread.threads << " threads: " << d.Save();
    ASSERT_EQ(search.Stats().seen, seen) << spread.threads << " threads: " << d.Save();
  }
  *solved += want.solved;
}

// A flat 6 x 6 board whose target needs 20 moves.
const char* kFlat = "bbh.a. ..hdaj **hdaj .e.d.i gecc.i gff...";

}  // namespace

TEST(Solver, WorkedExample) {
  SolveStats st;
  SolveResult r = StageSolver::SolveStage(LoadStageData("aa. ... ...\n**b ..b ...\n"), &st);
  EXPECT_TRUE(r.isClear);
  EXPECT_EQ(r.moveCount, 2);
  EXPECT_EQ(r.solution, (std::vector<Move>{{1, 1}, {0, 1}}));
  EXPECT_EQ(r.moveDic, (std::map<int32_t, int32_t>{{0, 1}, {1, 1}, {2, 0}}));
  // 0, then 2 and 4 (one batch) are expanded; 3, the finish, is found among the neighbours of 2,
  // so 6 is never entered.
  EXPECT_EQ(st.expanded, 3u);
  EXPECT_EQ(st.seen, 4u);
}

TEST(Solver, EdgeBoards) {
  SolveResult solved = StageSolver::SolveStage(LoadStageData("..** ...."));
  EXPECT_TRUE(solved.isClear);
  EXPECT_EQ(solved.moveCount, 0);
  EXPECT_TRUE(solved.solution.empty());
  SolveResult stuck = StageSolver::SolveStage(LoadStageData("**a. ..a."));
  EXPECT_FALSE(stuck.isClear);
  EXPECT_TRUE(stuck.solution.empty());
  EXPECT_TRUE(stuck.moveDic.empty());
  // Every board number of the stage is reached, so the table holds a key at every home.
  SolveStats stats;
  SolveResult everyBoard = StageSolver::SolveStage(LoadStageData("...bb"), &stats);
  EXPECT_FALSE(everyBoard.isClear);
  EXPECT_EQ(stats.seen, 4u);
  SolveResult none = StageSolver::SolveStage(nullptr);
  EXPECT_FALSE(none.isClear);
  SetModelLogSink([](LogLevel, const std::string&) {});
  SolveResult bad = StageSolver::SolveStage(LoadStageData("**a .a."));
  SetModelLogSink({});
  EXPECT_FALSE(bad.isClear);
}

TEST(Solver, PowAndHashMove) {
  EXPECT_EQ(StageSolver::Pow(5, 0), 1);
  EXPECT_EQ(StageSolver::Pow(5, 27), 7450580596923828125LL);
  EXPECT_EQ(StageSolver::HashMove(10, {1, -2}, 3), 4u);
  EXPECT_EQ(StageSolver::HashMove(0, {0, -1}, 5), StageSolver::nullState);  // wraps
}

TEST(Solver, AgreesMoveForMoveWithAPlainSearch) {
  std::mt19937 rng(2024);
  struct Shape { Int3 size; int blocks; };
  const Shape shapes[] = {{{3, 3, 3}, 10}, {{4, 4, 4}, 14}, {{4, 3, 5}, 12}, {{6, 6, 1}, 12}, {{5, 2, 6}, 10},
                          {{3, 6, 3}, 11}, {{6, 4, 2}, 13}};
  int solvedCount = 0, total = 0;
  for (const Shape& sh : shapes) {
    for (int n = 0; n < 25; ++n) {
      const StageData d = testutil::RandomStage(rng, sh.size, sh.blocks);
      ASSERT_NO_FATAL_FAILURE(ExpectAgrees(d, &solvedCount));
      ++total;
    }
  }
  // The sample must exercise both outcomes.
  EXPECT_GT(solvedCount, total / 4);
  EXPECT_LT(solvedCount, total);
}

// Boards of many blocks, whose keys decode in more than one piece (a piece spans less than 2^29
// keys), in 4 x 4 x 4 boxes (base 3), 5 x 5 x 5 (base 4) and 6 x 6 x 2 (base 5). Stages whose search
// would pass 20 000 boards are left out, so that the plain search stays quick.
TEST(Solver, BoardsOfManyPiecesAgreeWithAPlainSearch) {
  std::mt19937 rng(31);
  struct Shape { Int3 size; int blocks; };
  const Shape shapes[] = {{{4, 4, 4}, 23}, {{5, 5, 5}, 30}, {{6, 6, 2}, 25}};
  int solvedCount = 0, total = 0;
  for (const Shape& sh : shapes) {
    int kept = 0;
    for (int n = 0; n < 400 && kept < 6; ++n) {
      const StageData d = testutil::RandomStage(rng, sh.size, sh.blocks);
      if (ValidateStage(d)) continue;
      const detail::LineLayout layout{Stage(d)};
      double keys = 1;  // every block's places
      for (int i = 0; i < layout.blocks; ++i) keys *= layout.lineLen[i] - layout.len[i] + 1;
      if (keys < static_cast<double>(uint64_t{1} << 29)) continue;
      SolveStats bounded;
      StageSolver::SolveStage(d, &bounded, 20'000);
      if (bounded.tooLarge) continue;
      ASSERT_NO_FATAL_FAILURE(ExpectAgrees(d, &solvedCount));
      ++kept;
      ++total;
    }
    EXPECT_GT(kept, 0) << sh.size.ToString();
  }
  EXPECT_GT(solvedCount, 0);
  EXPECT_LT(solvedCount, total);
}

// Blocks that cannot slide still take digits, so a few sliding blocks after many fixed ones give
// long board numbers on a small search.
// The search with stored boards to join against the plain search that tests them at dequeue:
// the same ending (joined, finished or exhausted), the same end board and the same way to it.
TEST(Solver, JoiningAgreesMoveForMoveWithAPlainSearch) {
  std::mt19937 rng(77);
  struct Shape { Int3 size; int blocks; };
  const Shape shapes[] = {{{4, 4, 4}, 14}, {{6, 6, 1}, 12}, {{3, 6, 3}, 11}, {{6, 4, 2}, 13}};
  int joined = 0, finished = 0, total = 0;
  for (const Shape& sh : shapes) {
    for (int n = 0; n < 20; ++n) {
      const StageData start = testutil::RandomStage(rng, sh.size, sh.blocks);
      // Stored boards: a few random walks from the start, as a stage's stored ways would be.
      std::unordered_set<uint64_t> join;
      std::vector<uint64_t> boards;
      for (int w = 0; w < 3; ++w) {
        Stage walk(start);
        for (int k = 0; k < 8; ++k) {
          const auto moves = walk.AvailableMoves();
          if (moves.empty()) break;
          walk.TryApply(moves[rng() % moves.size()]);
          if (k >= 4 && join.insert(walk.GetStateHash()).second) boards.push_back(walk.GetStateHash());
        }
      }
      const literal::Result want = literal::Solve(start, &join);
      // On one thread, then spread.
      for (int run = 0; run <= static_cast<int>(std::size(kSpreads)); ++run) {
        detail::Search search(start, ~uint64_t{0}, run == 0 ? detail::Search::Parallel{} : kSpreads[run - 1]);
        search.SetJoinBoards(boards);
        const auto status = RunToEnd(search);
        ASSERT_EQ(status == detail::Search::Status::Joined, want.joined) << run << ": " << start.Save();
        ASSERT_EQ(status == detail::Search::Status::Finished, want.solved) << run << ": " << start.Save();
        if (want.joined || want.solved) {
          ASSERT_EQ(search.EndBoard(), want.end) << run << ": " << start.Save();
          ASSERT_EQ(search.PathToEnd(), want.solution) << run << ": " << start.Save();
        }
      }
      joined += want.joined;
      finished += want.solved;
      ++total;
    }
  }
  // The sample must exercise both endings (the stored boards are reachable, so none runs dry).
  EXPECT_GT(joined, total / 4);
  EXPECT_GT(finished, total / 10);
}

TEST(Solver, LongBoardNumbersAgreeWithAPlainSearch) {
  std::mt19937 rng(7);
  int solvedCount = 0;
  for (int n = 0; n < 12; ++n) {
    StageData d = testutil::RandomStage(rng, {6, 4, 2}, 10);
    for (BlockData& b : d.blocks)
      for (Int3& c : b.positions) c.y += 2;
    std::vector<BlockData> blocks;
    for (int x = 0; x < 6; ++x)
      for (int y = 0; y < 2; ++y) blocks.push_back(BlockData{{{x, y, 0}, {x, y, 1}}, false});
    blocks.insert(blocks.end(), d.blocks.begin(), d.blocks.end());
    d.blocks = blocks;
    d.size = {6, 6, 2};
    ASSERT_EQ(ValidateStage(d), std::nullopt);
    ASSERT_NO_FATAL_FAILURE(ExpectAgrees(d, &solvedCount));
  }
  EXPECT_GT(solvedCount, 0);
}

// Board numbers near 2^64 leave a table slot no room for a bit per sliding block, so the search
// keeps three layers in its table and skips only the blocks whose bits fit: the 17 upright blocks
// of a 6 x 6 x 2 box cannot slide but take the low digits, the up to 10 flat ones above slide.
TEST(Solver, ManySlidingBlocksOnLongBoardNumbersAgreeWithAPlainSearch) {
  std::mt19937 rng(11);
  int solvedCount = 0, total = 0;
  for (int n = 0; n < 30; ++n) {
    StageData d;
    d.size = {6, 6, 2};
    std::vector<bool> used(36);
    for (int placed = 0; placed < 17;) {
      const int cell = std::uniform_int_distribution<int>(0, 35)(rng);
      if (used[cell]) continue;
      used[cell] = true;
      d.blocks.push_back(BlockData{{{cell % 6, cell / 6, 0}, {cell % 6, cell / 6, 1}}, false});
      ++placed;
    }
    // Flat blocks on the free columns of both levels; the first one is the target.
    for (int attempt = 0; attempt < 200 && d.blocks.size() < 27; ++attempt) {
      const int axis = std::uniform_int_distribution<int>(0, 1)(rng);
      const int len = std::uniform_int_distribution<int>(2, 3)(rng);
      Int3 c{std::uniform_int_distribution<int>(0, 5)(rng), std::uniform_int_distribution<int>(0, 5)(rng),
             std::uniform_int_distribution<int>(0, 1)(rng)};
      if (c[axis] + len > 6) continue;
      BlockData b;
      b.isTarget = d.blocks.size() == 17;
      bool free = true;
      for (int i = 0; i < len; ++i) {
        Int3 p = c;
        if (axis == 0) p.x += i; else p.y += i;
        free = free && !used[p.x + 6 * p.y];
        for (const BlockData& o : d.blocks)
          for (const Int3& q : o.positions) free = free && !(q == p);
        b.positions.push_back(p);
      }
      if (free) d.blocks.push_back(b);
    }
    ASSERT_EQ(ValidateStage(d), std::nullopt) << d.Save();
    ASSERT_NO_FATAL_FAILURE(ExpectAgrees(d, &solvedCount));
    ++total;
  }
  EXPECT_GT(solvedCount, 0);
  EXPECT_LT(solvedCount, total);
}

TEST(Solver, FindsTheTargetOnEveryAxis) {
  for (const char* text : {"**.", ".\n*\n*", "* * ."}) {
    SolveResult r = StageSolver::SolveStage(LoadStageData(text));
    EXPECT_TRUE(r.isClear) << text;
    EXPECT_EQ(r.solution, (std::vector<Move>{{0, 1}})) << text;
  }
}

TEST(HintSearch, StartBoardJoinsAtOnce) {
  StageAsset asset = AssetFor(kFlat);
  ASSERT_GT(asset.move, 3);
  SolveStats st;
  SolveResult r = Hint(LoadStageData(asset.stage), &asset, &st);
  EXPECT_EQ(st.expanded, 0u);
  EXPECT_TRUE(r.isClear);
  EXPECT_TRUE(r.moveDic.empty());
  EXPECT_EQ(r.solution, StageSolver::TidyJoinedList(LoadStageData(asset.stage), asset.solution));
  EXPECT_TRUE(LegalWay(LoadStageData(asset.stage), r.solution));
}

TEST(HintSearch, OffPathBoardsJoinTheStoredSolution) {
  StageAsset asset = AssetFor(kFlat);
  const StageData start = LoadStageData(asset.stage);
  Stage s(start);
  size_t tried = 0;
  for (const Move& m : s.AvailableMoves()) {
    if (m == asset.solution[0]) continue;
    StageData board = Apply(start, {m});
    SolveStats st;
    SolveResult r = Hint(board, &asset, &st);
    ASSERT_TRUE(r.isClear);
    EXPECT_TRUE(LegalWay(board, r.solution)) << m.index << " " << m.delta;
    EXPECT_EQ(r.moveCount, static_cast<int>(r.solution.size()));
    // The start board is one move back, so the search never gets past the first layer.
    EXPECT_LE(st.expanded, 1 + Stage(board).AvailableMoves().size());
    ++tried;
  }
  EXPECT_GT(tried, 3);
}

TEST(HintSearch, OtherStatesJoinToo) {
  StageAsset asset = AssetFor(kFlat);
  const StageData start = LoadStageData(asset.stage);
  // Put a far-off board into otherStates with its own way; a search from it must join at once.
  Stage probe(start);
  std::vector<Move> walk;
  for (int k = 0; k < 6; ++k) {
    auto moves = probe.AvailableMoves();
    walk.push_back(moves[(k * 7) % moves.size()]);
    probe.TryApply(walk.back());
  }
  StageData far = Apply(start, walk);
  SolveResult way = StageSolver::SolveStage(far);
  ASSERT_TRUE(way.isClear);
  asset.otherStates.push_back({Stage(far).GetStateHash(), way.solution});
  SolveStats st;
  SolveResult r = Hint(far, &asset, &st);
  EXPECT_EQ(st.expanded, 0u);
  EXPECT_TRUE(LegalWay(far, r.solution));
}

TEST(HintSearch, StoredSolutionOfTheWrongLengthIsIgnored) {
  StageAsset asset = AssetFor(kFlat);
  asset.move += 1;
  SolveStats st;
  SolveResult r = Hint(LoadStageData(asset.stage), &asset, &st);
  SolveResult plain = StageSolver::SolveStage(LoadStageData(asset.stage));
  EXPECT_GT(st.expanded, 0u);
  EXPECT_EQ(r.solution, plain.solution);
  EXPECT_TRUE(r.moveDic.empty());
}

TEST(HintSearch, NoBoardAndUnsolvableBoards) {
  int calls = 0;
  auto task = StageSolver::SolveStageInGame(nullptr, nullptr, [&](const SolveResult& r) {
    ++calls;
    EXPECT_FALSE(r.isClear);
  }, nullptr);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(task->Step());
  EXPECT_EQ(calls, 1);
  SolveResult stuck = Hint(LoadStageData("**a. ..a."), nullptr);
  EXPECT_FALSE(stuck.isClear);
  EXPECT_EQ(stuck.moveCount, 0);
}

TEST(HintSearch, KeepsTheFrameBudget) {
  const StageData board = LoadStageData(kFlat);
  SolveStats full;
  SolveResult plain = StageSolver::SolveStage(board, &full);
  ASSERT_GT(full.expanded, 400u);
  double now = 0;
  const double tick = 1.0 / 64;  // exact in binary: the fourth check passes 0.05 s
  int calls = 0;
  SolveResult got;
  auto task = StageSolver::SolveStageInGame(&board, nullptr, [&](const SolveResult& r) { got = r; ++calls; },
                                            [&] { double t = now; now += tick; return t; });
  EXPECT_FALSE(task->Step());
  EXPECT_EQ(task->Stats().expanded, 80u);
  EXPECT_FALSE(task->Step());
  EXPECT_EQ(task->Stats().expanded, 160u);
  // Time spent between frames counts toward the next budget.
  now += 0.2;
  EXPECT_FALSE(task->Step());
  EXPECT_EQ(task->Stats().expanded, 180u);
  EXPECT_EQ(calls, 0);
  while (!task->Step()) {
  }
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(got.solution, plain.solution);
  // Spread over frames or not, the search finds the same boards (the boards expanded differ only
  // by how many share a batch with the one that finds the finish).
  EXPECT_EQ(task->Stats().seen, full.seen);
}

TEST(Solver, GivesUpAtItsBoundOnBoardsKept) {
  const StageData board = LoadStageData(kFlat);
  SolveStats full;
  const SolveResult plain = StageSolver::SolveStage(board, &full);
  ASSERT_TRUE(plain.isClear);
  EXPECT_FALSE(full.tooLarge);
  // Half the boards the search needs: not clear, and said to be too large, not unsolvable.
  SolveStats cut;
  const SolveResult none = StageSolver::SolveStage(board, &cut, full.seen / 2);
  EXPECT_FALSE(none.isClear);
  EXPECT_TRUE(none.solution.empty());
  EXPECT_TRUE(cut.tooLarge);
  EXPECT_LE(cut.seen, full.seen / 2);
  SolveStats exact;
  EXPECT_EQ(StageSolver::SolveStage(board, &exact, full.seen).solution, plain.solution);
  EXPECT_FALSE(exact.tooLarge);
  // Spread over threads, the bound holds the same way.
  for (const auto& spread : kSpreads) {
    detail::Search cutSpread(board, full.seen / 2, spread);
    EXPECT_EQ(RunToEnd(cutSpread), detail::Search::Status::TooLarge) << spread.threads;
    EXPECT_EQ(cutSpread.Stats().seen, cut.seen) << spread.threads;
    detail::Search exactSpread(board, full.seen, spread);
    ASSERT_EQ(RunToEnd(exactSpread), detail::Search::Status::Finished) << spread.threads;
    EXPECT_EQ(exactSpread.PathToEnd(), plain.solution) << spread.threads;
  }
  // An unsolvable board whose whole cluster fits is still proven unsolvable.
  SolveStats stuck;
  EXPECT_FALSE(StageSolver::SolveStage(LoadStageData("**a. ..a."), &stuck, 2).isClear);
  EXPECT_FALSE(stuck.tooLarge);

  // The hint search stops at the same bound and reports that it found nothing.
  int calls = 0;
  SolveResult hint;
  hint.isClear = true;
  auto task = StageSolver::SolveStageInGame(&board, nullptr, [&](const SolveResult& r) { hint = r; ++calls; },
                                            [] { return 0.0; }, full.seen / 2);
  while (!task->Step()) {
  }
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(hint.isClear);
  EXPECT_TRUE(task->Stats().tooLarge);
}

// Tidying: small fixtures on a flat 6 x 6 box. Block 0 is the target on row 2.
TEST(Tidy, MergesMovesOfOneBlock) {
  // "a" is vertical at x=3 on rows 1..3 (the player slid it up one); it must go to rows 3..5.
  const StageData board = LoadStageData("...... ...a.. **.a.. ...a.. ...... ......");
  EXPECT_EQ(StageSolver::TidyJoinedList(board, {{1, -1}, {1, 3}, {0, 4}}), (std::vector<Move>{{1, 2}, {0, 4}}));
  // Forward and back by the same distance with nothing between: both disappear.
  const StageData beside = LoadStageData("...... a..... a.**.. ...... ...... ......");
  EXPECT_EQ(StageSolver::TidyJoinedList(beside, {{0, 1}, {0, -1}, {1, 2}}), (std::vector<Move>{{1, 2}}));
}

TEST(Tidy, PrunesMovesTheTargetDoesNotNeed) {
  // "a" stands beside the target's row; sliding it one cell helps nothing and is dropped...
  const StageData board = LoadStageData("a..... a..... ..**.. ...... ...... ......");
  EXPECT_EQ(StageSolver::TidyJoinedList(board, {{0, 1}, {1, 2}}), (std::vector<Move>{{1, 2}}));
  // ...but a two-cell slide is never dropped.
  EXPECT_EQ(StageSolver::TidyJoinedList(board, {{0, 2}, {1, 2}}), (std::vector<Move>{{0, 2}, {1, 2}}));
}

TEST(Tidy, ShortensASlideToWhatTheTargetNeeds) {
  // "b" stands on rows 2..3 of the target's row at x=3; one cell up already clears the row.
  const StageData board = LoadStageData("...... ...... **.b.. ...b.. ...... ......");
  EXPECT_EQ(StageSolver::TidyJoinedList(board, {{1, 2}, {0, 4}}), (std::vector<Move>{{1, 1}, {0, 4}}));
  // A three-cell block on rows 0..2 needs all three cells: nothing to shorten. (It reads first.)
  const StageData tall = LoadStageData("...b.. ...b.. **.b.. ...... ...... ......");
  EXPECT_EQ(StageSolver::TidyJoinedList(tall, {{0, 3}, {1, 4}}), (std::vector<Move>{{0, 3}, {1, 4}}));
}

TEST(Tidy, AlwaysEndsWithALegalWay) {
  std::mt19937 rng(77);
  int tidied = 0;
  for (int n = 0; n < 400; ++n) {
    // Boxes up to 5 x 5 x 3 keep every search small; the tidying sees the same kinds of lists.
    StageData d = testutil::RandomStage(rng, {Int3{5, 5, 1 + int(rng() % 3)}}, 8 + int(rng() % 6));
    if (!StageSolver::SolveStage(d).isClear) continue;
    // A legal but wasteful list: a random walk, then the shortest way from where it ended.
    Stage s(d);
    std::vector<Move> list;
    for (int k = 0; k < 1 + int(rng() % 8); ++k) {
      auto moves = s.AvailableMoves();
      if (moves.empty() || s.IsClear()) break;
      Move m = moves[rng() % moves.size()];
      s.TryApply(m);
      list.push_back(m);
    }
    SolveResult rest = StageSolver::SolveStage(s.ToStageData());
    if (!rest.isClear || rest.solution.empty()) continue;
    list.insert(list.end(), rest.solution.begin(), rest.solution.end());
    std::vector<Move> out = StageSolver::TidyJoinedList(d, list);
    ASSERT_TRUE(LegalWay(d, out)) << d.Save();
    EXPECT_LE(out.size(), list.size());
    ++tidied;
  }
  EXPECT_GT(tidied, 100);
}
