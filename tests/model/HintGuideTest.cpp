// The hint guide: its marks are distances to the nearest stopping board, and a hint search along it
// gives exactly the hint of the full search (joins of the stored solution and of other states, and
// direct finishes); a guide that does not serve a board is not used.
#include <gtest/gtest.h>

#include <random>

#include "model/HintGuide.h"
#include "model/SolverCore.h"
#include "model/Stage.h"
#include "model/StageSolver.h"
#include "support/RandomStage.h"

using namespace jamgrid;

namespace {

struct HintRun {
  SolveResult result;
  SolveStats stats;
  bool guided = false;
};

HintRun RunHint(const StageData& board, const StageAsset* asset, std::shared_ptr<const HintGuide> guide,
                uint64_t maxBoards = StageSolver::kDefaultMaxBoards) {
  HintRun run;
  int calls = 0;
  auto task = StageSolver::SolveStageInGame(&board, asset, [&](const SolveResult& r) { run.result = r; ++calls; },
                                            [] { return 0.0; }, maxBoards, std::move(guide));
  run.guided = task->Guided();
  while (!task->Step()) {
  }
  EXPECT_EQ(calls, 1);
  run.stats = task->Stats();
  return run;
}

// Stages are played as read from their text, which numbers the blocks in reading order.
StageData AsRead(const StageData& d) {
  StageData read;
  read.Load(d.Save());
  return read;
}

StageData Walked(const StageData& start, int steps, std::mt19937& rng) {
  Stage s(start);
  for (int i = 0; i < steps; ++i) {
    const auto moves = s.AvailableMoves();
    if (moves.empty()) break;
    s.TryApply(moves[rng() % moves.size()]);
  }
  return s.ToStageData();
}

// A stage record as the catalog holds one: its shortest solution and, when asked, two other
// states (boards a few moves off the start) with their own ways.
StageAsset AssetOf(const StageData& start, int otherStates, std::mt19937& rng) {
  StageAsset a;
  a.name = "random";
  a.stage = start.Save();
  const SolveResult r = StageSolver::SolveStage(start);
  a.move = r.moveCount;
  a.solution = r.solution;
  for (int n = 0; n < otherStates; ++n) {
    const StageData far = Walked(start, 6 + 3 * n, rng);
    const SolveResult way = StageSolver::SolveStage(far);
    if (way.isClear && way.moveCount > 0) a.otherStates.push_back({Stage(far).GetStateHash(), way.solution});
  }
  return a;
}

// How the full search ends on a board: a direct finish, a join of the main solution or of an other state.
enum class Ending { Finish, Main, Other, None };
Ending EndingOf(const StageData& board, const StageAsset& asset) {
  const auto stored = detail::StoredWays(asset);
  detail::Search search(board);
  std::vector<uint64_t> boards;
  for (const auto& [b, way] : stored) boards.push_back(b);
  if (!boards.empty()) search.SetJoinBoards(boards);
  while (search.Expand(~uint64_t{0}) == detail::Search::Status::Running) {
  }
  if (search.status() == detail::Search::Status::Finished) return Ending::Finish;
  if (search.status() != detail::Search::Status::Joined) return Ending::None;
  return stored.at(search.EndBoard()).list < 0 ? Ending::Main : Ending::Other;
}

}  // namespace

TEST(HintGuide, GuidedHintsAreTheFullSearchsHints) {
  std::mt19937 rng(19);
  struct Shape { Int3 size; int blocks; };
  const Shape shapes[] = {{{6, 6, 1}, 12}, {{4, 4, 4}, 14}, {{3, 6, 3}, 11}, {{6, 4, 2}, 13}};
  int endings[4] = {};
  int compared = 0, fewer = 0;
  for (const Shape& sh : shapes) {
    for (int n = 0, built = 0; n < 60 && built < 6; ++n) {
      const StageData start = AsRead(testutil::RandomStage(rng, sh.size, sh.blocks));
      if (!StageSolver::SolveStage(start).isClear) continue;
      // Every third record has a stored solution of the wrong length: then only solved boards stop
      // the search.
      StageAsset asset = AssetOf(start, 2, rng);
      if (built % 3 == 2) asset.move += 1;
      const auto guide = HintGuide::Build(asset);
      ASSERT_NE(guide, nullptr) << asset.stage;
      ++built;
      for (int w = 0; w < 12; ++w) {
        // Near the start the stored ways are nearest, far off mostly a solved board.
        const StageData board = Walked(start, w < 6 ? w + 1 : 7 * (w - 5), rng);
        const HintRun full = RunHint(board, &asset, nullptr);
        const HintRun guided = RunHint(board, &asset, guide);
        ASSERT_TRUE(guided.guided);
        ASSERT_FALSE(full.guided);
        ASSERT_TRUE(full.result.isClear) << board.Save();
        ASSERT_EQ(guided.result.solution, full.result.solution) << asset.stage << " / " << board.Save();
        EXPECT_EQ(guided.result.moveCount, full.result.moveCount);
        ++endings[static_cast<int>(EndingOf(board, asset))];
        ++compared;
        EXPECT_LE(guided.stats.seen, full.stats.seen);
        fewer += guided.stats.seen < full.stats.seen;
      }
    }
  }
  // The sample covers every ending, and the guide saves work on many boards (on the others the
  // stopping board is a move or two away).
  EXPECT_GT(compared, 200);
  EXPECT_GT(endings[static_cast<int>(Ending::Finish)], 10);
  EXPECT_GT(endings[static_cast<int>(Ending::Main)], 10);
  EXPECT_GT(endings[static_cast<int>(Ending::Other)], 3);
  EXPECT_EQ(endings[static_cast<int>(Ending::None)], 0);
  EXPECT_GT(fewer, compared / 4);
}

TEST(HintGuide, MarksAreDistancesToTheNearestSolvedBoardModuloThree) {
  std::mt19937 rng(5);
  for (int n = 0, checked = 0; n < 30 && checked < 4; ++n) {
    const StageData start = AsRead(testutil::RandomStage(rng, {6, 6, 1}, 11));
    if (!StageSolver::SolveStage(start).isClear) continue;
    StageAsset asset = AssetOf(start, 0, rng);
    asset.move += 1;  // no stored ways: only solved boards stop the search
    const auto guide = HintGuide::Build(asset);
    ASSERT_NE(guide, nullptr);
    for (int w = 0; w < 10; ++w) {
      const StageData board = Walked(start, 3 * w, rng);
      const SolveResult way = StageSolver::SolveStage(board);
      ASSERT_TRUE(way.isClear);
      EXPECT_EQ(guide->Mark(Stage(board).GetStateHash()), 1 + way.moveCount % 3) << board.Save();
    }
    ++checked;
  }
}

TEST(HintGuide, IsNotUsedWhereItDoesNotServe) {
  // Blocks a and d share the column x = 3 and cannot pass each other: with d above a the board is
  // outside the start's cluster, though every block lies on the same line.
  StageData start;
  start.Load("**.a.. ...a.. ...... ...d.. ...d.. ......");
  StageAsset asset;
  asset.stage = start.Save();
  const SolveResult r = StageSolver::SolveStage(start);
  ASSERT_TRUE(r.isClear);
  asset.move = r.moveCount;
  asset.solution = r.solution;
  const auto guide = HintGuide::Build(asset);
  ASSERT_NE(guide, nullptr);

  std::mt19937 rng(3);
  const StageData inside = Walked(start, 4, rng);
  EXPECT_TRUE(RunHint(inside, &asset, guide).guided);

  StageData outside = start;
  ASSERT_EQ(outside.blocks.size(), 3u);
  int a = -1, d = -1;
  for (int i = 0; i < 3; ++i) {
    if (outside.blocks[i].isTarget) continue;
    (a < 0 ? a : d) = i;
  }
  std::swap(outside.blocks[a].positions, outside.blocks[d].positions);
  ASSERT_FALSE(ValidateStage(outside)) << outside.Save();
  EXPECT_EQ(guide->Mark(Stage(outside).GetStateHash()), 0);
  const HintRun off = RunHint(outside, &asset, guide);
  EXPECT_FALSE(off.guided);
  EXPECT_EQ(off.result.solution, RunHint(outside, &asset, nullptr).result.solution);

  // Another record (other stored ways) or no record: the guide was not built for it.
  StageAsset other = asset;
  other.otherStates.push_back({Stage(inside).GetStateHash(), StageSolver::SolveStage(inside).solution});
  EXPECT_FALSE(RunHint(inside, &other, guide).guided);
  EXPECT_FALSE(RunHint(inside, nullptr, guide).guided);
  EXPECT_EQ(RunHint(inside, &other, guide).result.solution, RunHint(inside, &other, nullptr).result.solution);

  // A bound on boards below the cluster's size: the full search might run out of room where the
  // guided one would not, so the full search runs, with the same outcome.
  const HintRun bounded = RunHint(inside, &asset, guide, guide->Boards() - 1);
  EXPECT_FALSE(bounded.guided);
}

TEST(HintGuide, AClusterBeyondTheBoundGetsNoGuide) {
  std::mt19937 rng(11);
  StageData start;
  size_t boards = 0;
  HintGuide::BuildInfo info;
  StageAsset asset;
  // A stage whose cluster has a few thousand boards at least.
  for (int n = 0; n < 40 && boards < 2000; ++n) {
    start = AsRead(testutil::RandomStage(rng, {6, 6, 1}, 9));
    if (!StageSolver::SolveStage(start).isClear) continue;
    asset = AssetOf(start, 0, rng);
    const auto guide = HintGuide::Build(asset, HintGuide::kDefaultMaxBytes, nullptr, &info);
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(info.outcome, HintGuide::Outcome::Built);
    EXPECT_EQ(info.boards, guide->Boards());
    EXPECT_LE(info.bytes, info.peakBytes);
    boards = guide->Boards();
  }
  ASSERT_GE(boards, 2000u);
  EXPECT_EQ(HintGuide::Build(asset, 16 * 1024, nullptr, &info), nullptr);
  EXPECT_EQ(info.outcome, HintGuide::Outcome::TooLarge);
  EXPECT_LT(info.boards, boards);
  // A build asked to stop ends without a guide.
  const std::atomic<bool> stop{true};
  EXPECT_EQ(HintGuide::Build(asset, HintGuide::kDefaultMaxBytes, &stop, &info), nullptr);
  EXPECT_EQ(info.outcome, HintGuide::Outcome::Stopped);
  // No solved board in reach: nothing to guide toward.
  StageAsset stuck;
  stuck.stage = "**a. ..a.";
  stuck.move = 1;  // no stored ways
  EXPECT_EQ(HintGuide::Build(stuck, HintGuide::kDefaultMaxBytes, nullptr, &info), nullptr);
  EXPECT_EQ(info.outcome, HintGuide::Outcome::Unsolvable);
}
