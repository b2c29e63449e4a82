#include "model/StageSolver.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <optional>
#include <set>
#include <unordered_map>

#include "model/Log.h"
#include "model/SolverCore.h"

namespace jamgrid {

namespace StageSolver {

int64_t Pow(int64_t a, int b) {
  int64_t r = 1;
  for (int i = 0; i < b; ++i) r = static_cast<int64_t>(static_cast<uint64_t>(r) * static_cast<uint64_t>(a));
  return r;
}

uint64_t HashMove(uint64_t state, const Move& move, int HASH_BASE) {
  return state + static_cast<uint64_t>(Pow(HASH_BASE, move.index)) * static_cast<uint64_t>(static_cast<int64_t>(move.delta));
}

SolveResult SolveStage(const StageData* data, SolveStats* stats, uint64_t maxBoards) {
  SolveResult result;
  if (stats) *stats = {};
  if (!data) return result;
  if (auto why = ValidateStage(*data)) {
    ModelLog(LogLevel::Error, "SolveStage: " + *why);
    return result;
  }
  std::optional<detail::Search> search;
  try {
    search.emplace(*data, maxBoards);
    while (search->Expand(~uint64_t{0}) == detail::Search::Status::Running) {
    }
  } catch (const std::bad_alloc&) {
    // The bound is set to fit a normal machine; a smaller memory limit ends the search the same way.
    ModelLog(LogLevel::Error, "SolveStage: out of memory");
    if (stats) {
      if (search) *stats = search->Stats();
      stats->tooLarge = true;
    }
    return result;
  }
  const detail::Search& s = *search;
  if (stats) {
    *stats = s.Stats();
    stats->tooLarge = s.status() == detail::Search::Status::TooLarge;
  }
  for (size_t i = 0; i < data->blocks.size(); ++i) result.moveDic[static_cast<int32_t>(i)] = 0;
  if (s.status() == detail::Search::Status::Finished) {
    result.isClear = true;
    result.solution = s.PathToEnd();
    result.moveCount = static_cast<int32_t>(result.solution.size());
    for (const Move& m : result.solution) ++result.moveDic[m.index];
  } else {
    result.moveDic.clear();
  }
  return result;
}

}  // namespace StageSolver

namespace {

// The stored way from a board: which list and from which of its moves on.
struct StoredWay {
  int list;  // -1 for the main solution, otherwise the index into otherStates
  int from;
};

// Replays a move list on a board; true when every move is a legal slide and the last one solves it.
bool IsLegalWayToGoal(const StageData& data, const std::vector<Move>& moves) {
  Stage stage(data);
  for (const Move& m : moves) {
    if (!stage.TryApply(m)) return false;
  }
  return stage.IsClear();
}

}  // namespace

struct HintSearch::Impl {
  StageData data;
  StageAsset asset;
  bool hasAsset = false;
  StageSolveDelegate del;
  std::function<double()> clock;
  double lastPause = 0;
  std::unique_ptr<detail::Search> search;
  std::unordered_map<uint64_t, StoredWay> stored;
  uint64_t maxBoards = StageSolver::kDefaultMaxBoards;
};

HintSearch::~HintSearch() = default;

std::unique_ptr<HintSearch> StageSolver::SolveStageInGame(const StageData* data, const StageAsset* asset,
                                                          StageSolveDelegate del, std::function<double()> clockSeconds,
                                                          uint64_t maxBoards) {
  std::unique_ptr<HintSearch> task(new HintSearch());
  auto finishEmpty = [&](const char* why) {
    if (why) ModelLog(LogLevel::Error, why);
    task->done_ = true;
    if (del) del(SolveResult{});
    return std::move(task);
  };
  if (!data) return finishEmpty(nullptr);
  if (auto why = ValidateStage(*data)) {
    ModelLog(LogLevel::Error, "SolveStageInGame: " + *why);
    return finishEmpty(nullptr);
  }
  auto impl = std::make_unique<HintSearch::Impl>();
  impl->data = *data;
  impl->del = std::move(del);
  impl->clock = clockSeconds ? std::move(clockSeconds) : [] { return 0.0; };
  impl->lastPause = impl->clock();
  impl->maxBoards = maxBoards;
  impl->search = std::make_unique<detail::Search>(impl->data, maxBoards);

  if (asset && asset->solution.size() == static_cast<size_t>(asset->move)) {
    impl->asset = *asset;
    impl->hasAsset = true;
    StageData start;
    start.Load(asset->stage);
    Stage startStage(start);
    const int base = startStage.HASH_BASE;
    uint64_t b = startStage.GetStateHash();
    impl->stored[b] = {-1, 0};
    for (size_t k = 1; k < asset->solution.size(); ++k) {
      b = StageSolver::HashMove(b, asset->solution[k - 1], base);
      impl->stored[b] = {-1, static_cast<int>(k)};
    }
    for (size_t n = 0; n < asset->otherStates.size(); ++n) {
      const StateForHint& e = asset->otherStates[n];
      uint64_t s = e.stateHash;
      impl->stored.try_emplace(s, StoredWay{static_cast<int>(n), 0});
      for (size_t k = 1; k < e.solution.size(); ++k) {
        s = StageSolver::HashMove(s, e.solution[k - 1], base);
        impl->stored.try_emplace(s, StoredWay{static_cast<int>(n), static_cast<int>(k)});
      }
    }
    if (!impl->stored.empty()) {
      std::vector<uint64_t> boards;
      boards.reserve(impl->stored.size());
      for (const auto& [board, way] : impl->stored) boards.push_back(board);
      impl->search->SetJoinBoards(boards);
    }
  }
  task->impl_ = std::move(impl);
  return task;
}

bool HintSearch::Step() {
  if (done_) return true;
  Impl& im = *impl_;
  using Status = detail::Search::Status;
  for (;;) {
    Status st;
    try {
      st = im.search->Expand(kExpansionsPerCheck);
    } catch (const std::bad_alloc&) {
      ModelLog(LogLevel::Error, "hint: out of memory");
      st = Status::TooLarge;
    }
    if (st == Status::Running) {
      const double now = im.clock();
      if (now - im.lastPause > kFrameBudgetSeconds) {
        im.lastPause = now;
        stats_ = im.search->Stats();
        return false;
      }
      continue;
    }
    stats_ = im.search->Stats();
    stats_.tooLarge = st == Status::TooLarge;
    SolveResult result;
    if (st == Status::Finished) {
      result.isClear = true;
      result.solution = im.search->PathToEnd();
      result.moveCount = static_cast<int32_t>(result.solution.size());
    } else if (st == Status::Joined) {
      const uint64_t board = im.search->EndBoard();
      std::vector<Move> list = im.search->PathToEnd();
      const StoredWay way = im.stored.at(board);
      const std::vector<Move>& rest = way.list < 0 ? im.asset.solution : im.asset.otherStates[way.list].solution;
      list.insert(list.end(), rest.begin() + way.from, rest.end());
      if (IsLegalWayToGoal(im.data, list)) {
        result.solution = StageSolver::TidyJoinedList(im.data, std::move(list));
        result.isClear = true;
      } else {
        // A stored way that does not lead to the goal from here must never be shown as a hint.
        ModelLog(LogLevel::Error, "hint: the stored solution of " + im.asset.name +
                                      " does not fit this board; searching without it");
        SolveStats plainStats;
        SolveResult plain = StageSolver::SolveStage(im.data, &plainStats, im.maxBoards);
        stats_.tooLarge = plainStats.tooLarge;
        result.solution = plain.solution;
        result.isClear = plain.isClear;
      }
      result.moveCount = static_cast<int32_t>(result.solution.size());
    }
    done_ = true;
    if (im.del) im.del(result);
    return true;
  }
}

}  // namespace jamgrid
