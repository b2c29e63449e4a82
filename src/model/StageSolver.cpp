#include "model/StageSolver.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "model/HintGuide.h"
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

SolveResult SolveStage(const StageData* data, SolveStats* stats, uint64_t maxBoards, int threads) {
  SolveResult result;
  if (stats) *stats = {};
  if (!data) return result;
  if (auto why = ValidateStage(*data)) {
    ModelLog(LogLevel::Error, "SolveStage: " + *why);
    return result;
  }
  std::optional<detail::Search> search;
  try {
    detail::Search::Parallel parallel;
    parallel.threads = threads;
    search.emplace(*data, maxBoards, parallel);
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

using detail::StoredWay;

// Replays a move list on a board; true when every move is a legal slide and the last one solves it.
bool IsLegalWayToGoal(const StageData& data, const std::vector<Move>& moves) {
  Stage stage(data);
  for (const Move& m : moves) {
    if (!stage.TryApply(m)) return false;
  }
  return stage.IsClear();
}

// The hint search along a guide: breadth-first from the board, but a board found is kept only
// when it is one move closer to a stopping board than the board it was found from. The boards
// kept are found in the order the full search finds them (HintGuide.h), so it stops at the same
// board with the same path, after far fewer boards.
class GuidedSearch {
 public:
  enum class Status { Running, Finished, Joined, Lost };

  GuidedSearch(const StageData& data, const HintGuide& guide, const std::unordered_map<uint64_t, StoredWay>& stored)
      : moves_(data), guide_(guide), stored_(stored) {
    near_.resize(static_cast<size_t>(moves_.MaxOut()));
    nearMoves_.resize(near_.size());
    const uint64_t start = Stage(data).GetStateHash();
    boards_.push_back(start);
    parent_.push_back(0);
    by_.emplace_back();
    seen_.insert(start);
    stats_.seen = 1;
  }

  // Whether the board is in the guide's cluster at all.
  bool Covers() const { return guide_.Mark(boards_[0]) != 0; }

  Status Expand(uint64_t maxExpansions) {
    for (uint64_t done = 0; done < maxExpansions && status_ == Status::Running; ++done) {
      if (head_ == boards_.size()) {
        status_ = Status::Lost;  // cannot happen with a guide that fits: every board but a stopping one has a closer neighbour
        break;
      }
      const uint64_t s = boards_[head_];
      if (head_ == 0) {  // every later board is tested when it is found
        if (stored_.count(s)) {
          status_ = Status::Joined;
          break;
        }
        if (moves_.IsGoal(s)) {
          status_ = Status::Finished;
          break;
        }
      }
      const int mark = guide_.Mark(s);
      const int closer = mark == 1 ? 3 : mark - 1;
      const int made = moves_.Neighbours(s, near_.data(), nearMoves_.data());
      ++stats_.expanded;
      for (int k = 0; k < made; ++k) {
        const uint64_t c = near_[static_cast<size_t>(k)];
        if (guide_.Mark(c) != closer || !seen_.insert(c).second) continue;
        boards_.push_back(c);
        parent_.push_back(static_cast<uint32_t>(head_));
        by_.push_back(nearMoves_[static_cast<size_t>(k)]);
        ++stats_.seen;
        // Like the full search: a stored board first, then the goal, which only the target reaches.
        if (stored_.count(c)) {
          status_ = Status::Joined;
          end_ = boards_.size() - 1;
          break;
        }
        if (nearMoves_[static_cast<size_t>(k)].index == moves_.Target() && moves_.IsGoal(c)) {
          status_ = Status::Finished;
          end_ = boards_.size() - 1;
          break;
        }
      }
      ++head_;
    }
    return status_;
  }

  uint64_t EndBoard() const { return boards_[end_]; }
  std::vector<Move> PathToEnd() const {
    std::vector<Move> path;
    for (size_t i = end_; i != 0; i = parent_[i]) path.push_back(by_[i]);
    std::reverse(path.begin(), path.end());
    return path;
  }
  const SolveStats& Stats() const { return stats_; }

 private:
  detail::LineMoves moves_;
  const HintGuide& guide_;
  const std::unordered_map<uint64_t, StoredWay>& stored_;
  // Kept boards in the order found, each with the board it was found from and the move.
  std::vector<uint64_t> boards_;
  std::vector<uint32_t> parent_;
  std::vector<Move> by_;
  // A board's distance fixes its layer, so one set serves every layer.
  std::unordered_set<uint64_t> seen_;
  std::vector<uint64_t> near_;
  std::vector<Move> nearMoves_;
  size_t head_ = 0;
  size_t end_ = 0;
  Status status_ = Status::Running;
  SolveStats stats_;
};

}  // namespace

struct HintSearch::Impl {
  StageData data;
  StageAsset asset;
  bool hasAsset = false;
  StageSolveDelegate del;
  std::function<double()> clock;
  double lastPause = 0;
  std::unique_ptr<detail::Search> search;  // the full search, unless a guide serves
  std::shared_ptr<const HintGuide> guide;
  std::unique_ptr<GuidedSearch> guided;
  std::unordered_map<uint64_t, StoredWay> stored;
  uint64_t maxBoards = StageSolver::kDefaultMaxBoards;

  void StartFullSearch() {
    search = std::make_unique<detail::Search>(data, maxBoards);
    if (!stored.empty()) {
      std::vector<uint64_t> boards;
      boards.reserve(stored.size());
      for (const auto& [board, way] : stored) boards.push_back(board);
      search->SetJoinBoards(boards);
    }
  }
};

HintSearch::~HintSearch() = default;

bool HintSearch::Guided() const { return impl_ && impl_->guided != nullptr; }

std::unique_ptr<HintSearch> StageSolver::SolveStageInGame(const StageData* data, const StageAsset* asset,
                                                          StageSolveDelegate del, std::function<double()> clockSeconds,
                                                          uint64_t maxBoards, std::shared_ptr<const HintGuide> guide) {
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
  if (asset && asset->solution.size() == static_cast<size_t>(asset->move)) {
    impl->asset = *asset;
    impl->hasAsset = true;
    impl->stored = detail::StoredWays(*asset);
  }
  // A guided search keeps fewer boards than the full one, so it may only stand in for it where
  // the full search could not have run out of room: the whole cluster fits the bound.
  if (guide && guide->Boards() <= maxBoards && guide->Fits(*data, asset)) {
    auto guided = std::make_unique<GuidedSearch>(impl->data, *guide, impl->stored);
    if (guided->Covers()) {
      impl->guide = std::move(guide);
      impl->guided = std::move(guided);
    }
  }
  if (!impl->guided) impl->StartFullSearch();
  task->impl_ = std::move(impl);
  return task;
}

bool HintSearch::Step() {
  if (done_) return true;
  Impl& im = *impl_;
  using Status = detail::Search::Status;
  // One round of at most 20 expansions, by whichever search serves.
  auto expand = [&]() -> Status {
    if (im.guided) {
      switch (im.guided->Expand(kExpansionsPerCheck)) {
        case GuidedSearch::Status::Running: return Status::Running;
        case GuidedSearch::Status::Finished: return Status::Finished;
        case GuidedSearch::Status::Joined: return Status::Joined;
        case GuidedSearch::Status::Lost: break;
      }
      ModelLog(LogLevel::Error, "hint: the guide of " + im.asset.name + " does not fit this board; searching without it");
      im.guided.reset();
      im.StartFullSearch();
    }
    return im.search->Expand(kExpansionsPerCheck);
  };
  auto stats = [&] { return im.guided ? im.guided->Stats() : im.search->Stats(); };
  for (;;) {
    Status st;
    try {
      st = expand();
    } catch (const std::bad_alloc&) {
      ModelLog(LogLevel::Error, "hint: out of memory");
      st = Status::TooLarge;
    }
    if (st == Status::Running) {
      const double now = im.clock();
      if (now - im.lastPause > kFrameBudgetSeconds) {
        im.lastPause = now;
        stats_ = stats();
        return false;
      }
      continue;
    }
    if (im.guided || im.search) stats_ = stats();
    stats_.tooLarge = st == Status::TooLarge;
    SolveResult result;
    if (st == Status::Finished) {
      result.isClear = true;
      result.solution = im.guided ? im.guided->PathToEnd() : im.search->PathToEnd();
      result.moveCount = static_cast<int32_t>(result.solution.size());
    } else if (st == Status::Joined) {
      const uint64_t board = im.guided ? im.guided->EndBoard() : im.search->EndBoard();
      std::vector<Move> list = im.guided ? im.guided->PathToEnd() : im.search->PathToEnd();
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
