#pragma once
// Breadth-first solver and the in-game hint search that joins a stage's stored solution.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "model/Stage.h"
#include "model/StageData.h"

namespace jamgrid {

struct SolveResult {
  bool isClear = false;
  int32_t moveCount = 0;
  std::map<int32_t, int32_t> moveDic;
  std::vector<Move> solution;
};

using StageSolveDelegate = std::function<void(const SolveResult&)>;

struct SolveStats {
  uint64_t expanded = 0;  // boards dequeued and expanded
  uint64_t seen = 0;      // boards entered in the "from" map
  bool tooLarge = false;  // the search gave up at its bound on boards kept (or ran out of memory)
};

class HintSearch;
class HintGuide;

namespace StageSolver {

inline constexpr uint64_t nullState = ~uint64_t{0};

// The most boards a search keeps before it gives up as too large; the default keeps a search
// within about 1 GB even when it stops with a wide unexpanded frontier.
inline constexpr uint64_t kDefaultMaxBoards = 32'000'000;

int64_t Pow(int64_t a, int b);
uint64_t HashMove(uint64_t state, const Move& move, int HASH_BASE);

// Plain breadth-first search to the end. A null pointer gives the empty result, and so does a
// search that would keep more than `maxBoards` boards (stats->tooLarge tells it apart).
// With `threads` above 1, the large layers of a large search are spread over that many threads;
// the result is the same.
SolveResult SolveStage(const StageData* data, SolveStats* stats = nullptr, uint64_t maxBoards = kDefaultMaxBoards,
                       int threads = 1);
inline SolveResult SolveStage(const StageData& data, SolveStats* stats = nullptr,
                              uint64_t maxBoards = kDefaultMaxBoards, int threads = 1) {
  return SolveStage(&data, stats, maxBoards, threads);
}

// The hint search as a resumable object; the game wraps it in a frame task. `data` is the current
// board, `asset` the stage's record or null. Both are copied. A search that would keep more than
// `maxBoards` boards ends as not clear. With a `guide` built for this stage and record, the search
// follows only moves toward the nearest stopping board: the same hint, found sooner.
std::unique_ptr<HintSearch> SolveStageInGame(const StageData* data, const StageAsset* asset, StageSolveDelegate del,
                                             std::function<double()> clockSeconds,
                                             uint64_t maxBoards = kDefaultMaxBoards,
                                             std::shared_ptr<const HintGuide> guide = nullptr);

// Tidies a joined hint list (merges moves of one block, drops moves the target does not need)
// against the blocks of `data`. Always ends; the result is still a legal way to the goal.
std::vector<Move> TidyJoinedList(const StageData& data, std::vector<Move> list);

}  // namespace StageSolver

// A breadth-first search spread over frames: 20 expansions between clock checks, a pause when more
// than 0.05 s passed since the last pause. Call Step() once per frame until it returns true; the
// delegate is called exactly once, in the Step() that finishes.
class HintSearch {
 public:
  static constexpr int kExpansionsPerCheck = 20;
  static constexpr double kFrameBudgetSeconds = 0.05;

  // Returns true when the search has ended (the delegate was called).
  bool Step();
  bool Done() const { return done_; }
  const SolveStats& Stats() const { return stats_; }
  // Whether the search follows a guide.
  bool Guided() const;
  ~HintSearch();

 private:
  friend std::unique_ptr<HintSearch> StageSolver::SolveStageInGame(const StageData*, const StageAsset*,
                                                                   StageSolveDelegate, std::function<double()>,
                                                                   uint64_t, std::shared_ptr<const HintGuide>);
  HintSearch() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool done_ = false;
  SolveStats stats_;
};

}  // namespace jamgrid
