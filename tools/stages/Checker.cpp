/*
 * Gathers faults as sentences, so that one run reports many of them instead of stopping at the
 * first. CheckStage settles whether a stage is fit to be solved, then compares the stored move
 * count with the solver's and replays each stored solution on a fresh Stage. CheckCatalog looks
 * for key and set faults on the calling thread, then shares the CheckStage calls among threads,
 * and finally puts both groups of messages together, key faults first.
 */
#include "stages/Checker.h"

#include "catalog/StagePanel.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "model/Stage.h"
#include "model/StageSolver.h"

namespace jamgrid::stages {
namespace {

std::string MovesText(size_t n) { return std::to_string(n) + (n == 1 ? " move" : " moves"); }

// Replays `moves` on `stage` from its current board; empty when they are legal and end on the goal.
std::string Replay(Stage& stage, const std::vector<Move>& moves) {
  // Each move changes `stage`, and a failed replay leaves it part-way, so callers hand over a
  // Stage they do not use again. An empty list passes only when the board is already clear.
  for (size_t k = 0; k < moves.size(); ++k) {
    const Move& m = moves[k];
    if (m.index < 0 || m.index >= static_cast<int>(stage.blocks.size())) {
      return "move " + std::to_string(k) + " names block " + std::to_string(m.index) + ", which does not exist";
    }
    if (m.delta == 0) return "move " + std::to_string(k) + " slides block " + std::to_string(m.index) + " by 0 cells";
    if (!stage.TryApply(m)) {
      return "move " + std::to_string(k) + " (" + std::to_string(m.index) + ", " + std::to_string(m.delta) +
             ") is blocked";
    }
  }
  if (!stage.IsClear()) return "the target is not at the goal after " + MovesText(moves.size());
  return {};
}

// Whether `number` is a board of `data`'s blocks: every digit within its line, no overlap.
std::string CheckBoardNumber(const StageData& data, uint64_t number) {
  // The number is written in base (longest side - 1), block 0 in the lowest digit, each digit
  // being the block's offset along its line. With a longest side of 6, 13 means 3 for block 0 and
  // 2 for block 1. CheckStage refuses sides under two cells first, so the base is at least 1 and
  // the modulo is defined.
  const uint64_t base = static_cast<uint64_t>(std::max({data.size.x, data.size.y, data.size.z}) - 1);
  std::set<std::tuple<int, int, int>> used;
  for (size_t i = 0; i < data.blocks.size(); ++i) {
    const BlockData& b = data.blocks[i];
    const Int3 dir = b.positions[1] - b.positions[0];
    const int digit = static_cast<int>(number % base);
    number /= base;
    const int side = Int3::Dot(data.size, dir);
    const int len = static_cast<int>(b.positions.size());
    if (digit + len > side) return "puts block " + std::to_string(i) + " outside the box";
    // Slides the stored cells to where the digit puts them: a block starting at 2 with digit 4
    // moves by 2.
    const int shift = digit - Int3::Dot(b.positions[0], dir);
    for (const Int3& c : b.positions) {
      const Int3 moved = c + dir * shift;
      if (!used.insert({moved.x, moved.y, moved.z}).second) {
        return "puts block " + std::to_string(i) + " over another block at " + moved.ToString();
      }
    }
  }
  if (number != 0) return "has digits beyond the last block";
  return {};
}

}  // namespace

std::vector<std::string> CheckStage(const StageAsset& asset) {
  std::vector<std::string> faults;
  StageData data;
  data.Load(asset.stage);
  // This test and the next two return at once, because the solver and the replays need a valid box
  // with a single target. Faults found after them are gathered side by side.
  if (auto why = ValidateStage(data)) {
    faults.push_back("the stage text is not a sound stage: " + *why);
    return faults;
  }
  const auto targets = std::count_if(data.blocks.begin(), data.blocks.end(), [](const BlockData& b) { return b.isTarget; });
  if (targets != 1) {
    faults.push_back("the stage has " + std::to_string(targets) + " target blocks; it needs exactly one");
    return faults;
  }
  if (data.size.x < 2 || data.size.y < 2 || data.size.z < 2) {
    faults.push_back("the box " + data.size.ToString() + " is thinner than two cells");
    return faults;
  }

  const SolveResult best = StageSolver::SolveStage(data);
  if (!best.isClear) {
    faults.push_back("the solver finds no way to the goal, but the stored move is " + std::to_string(asset.move));
  } else if (best.moveCount != asset.move) {
    faults.push_back("the stored move is " + std::to_string(asset.move) + " but the solver's optimum is " +
                     std::to_string(best.moveCount));
  }
  if (asset.move <= 0) faults.push_back("the stored move " + std::to_string(asset.move) + " is not positive");

  if (asset.solution.size() != static_cast<size_t>(asset.move)) {
    faults.push_back("the stored solution has " + MovesText(asset.solution.size()) + ", the stored move is " +
                     std::to_string(asset.move));
  }
  {
    Stage stage(data);
    if (std::string why = Replay(stage, asset.solution); !why.empty()) faults.push_back("the stored solution: " + why);
  }

  std::set<uint64_t> starts;
  for (size_t n = 0; n < asset.otherStates.size(); ++n) {
    const StateForHint& other = asset.otherStates[n];
    const std::string where = "otherStates[" + std::to_string(n) + "]";
    if (!starts.insert(other.stateHash).second) {
      faults.push_back(where + " repeats the board " + std::to_string(other.stateHash));
      continue;
    }
    // Tested before SetStateHash, so that the Stage receives only numbers that stand for a board
    // inside the box without overlaps.
    if (std::string why = CheckBoardNumber(data, other.stateHash); !why.empty()) {
      faults.push_back(where + ": the board number " + std::to_string(other.stateHash) + " " + why);
      continue;
    }
    Stage stage(data);
    stage.SetStateHash(other.stateHash);
    if (std::string why = Replay(stage, other.solution); !why.empty()) faults.push_back(where + ": " + why);
  }
  return faults;
}

std::vector<std::string> CheckCatalog(const StageCatalog& catalog, int jobs,
                                      const std::function<void(size_t, size_t)>& progress) {
  struct Item {
    std::string where;
    const StageAsset* asset;
  };
  std::vector<Item> items;
  std::vector<std::string> keyFaults;
  // `seen` decides how far a key must be unique: all main sets share one map, so a clash between
  // two of them is found, while a main and a legacy stage may have the same key.
  auto add = [&](const std::string& list, const StageSet& set, std::map<std::string, std::string>& seen) {
    if (set.stages.empty()) keyFaults.push_back(list + " " + set.key + ": the set has no stages");
    // Every set but the daily one (picked by date, never listed) opens as a panel in the list.
    if (list != "daily")
      if (std::string why = StagePanelFault(set); !why.empty())
        keyFaults.push_back(list + " " + set.key + ": the stage list cannot show the set: " + why);
    for (size_t i = 0; i < set.stages.size(); ++i) {
      const StageAsset& a = set.stages[i];
      const std::string where = list + " " + set.key + "[" + std::to_string(i) + "] " + a.name;
      items.push_back({where, &a});
      if (a.name.empty()) keyFaults.push_back(where + ": the stage has no key");
      auto [it, fresh] = seen.emplace(a.name, where);
      if (!fresh) keyFaults.push_back(where + ": the key is already used by " + it->second);
    }
  };
  std::map<std::string, std::string> mainKeys, legacyKeys, tutorialKeys, dailyKeys;
  for (const StageSet& set : catalog.stageSets) add("main", set, mainKeys);
  add("tutorial", catalog.TutorialSet, tutorialKeys);
  add("daily", catalog.DailyPuzzleSet, dailyKeys);
  for (const StageSet& set : catalog.stageSetLegacy) add("legacy", set, legacyKeys);

  // Each day must bring a new puzzle.
  std::map<std::string, std::string> dailyTexts;
  for (size_t i = 0; i < catalog.DailyPuzzleSet.stages.size(); ++i) {
    const StageAsset& a = catalog.DailyPuzzleSet.stages[i];
    StageData d;
    d.Load(a.stage);
    auto [it, fresh] = dailyTexts.emplace(d.Save(), a.name);
    if (!fresh) keyFaults.push_back("daily " + catalog.DailyPuzzleSet.key + "[" + std::to_string(i) + "] " + a.name +
                                    ": the same board as " + it->second);
  }

  // One slot for each item, made before the threads start: each thread writes its own slots
  // without a lock, and the order of the report does not depend on timing.
  std::vector<std::vector<std::string>> found(items.size());
  std::atomic<size_t> next{0}, done{0};
  std::mutex progressMutex;
  auto work = [&] {
    // fetch_add hands each index to one thread, and a thread leaves when its index is past the
    // end.
    for (size_t i; (i = next.fetch_add(1)) < items.size();) {
      found[i] = CheckStage(*items[i].asset);
      const size_t d = done.fetch_add(1) + 1;
      if (progress) {
        // Calls to `progress` do not overlap, but they come from the working threads, and the
        // count is taken before the lock, so 5 may be reported before 4.
        std::lock_guard lock(progressMutex);
        progress(d, items.size());
      }
    }
  };
  std::vector<std::thread> threads;
  // The calling thread works too, so jobs = 4 starts three threads, and 1 or less starts none.
  for (int t = 1; t < std::max(jobs, 1); ++t) threads.emplace_back(work);
  work();
  for (auto& t : threads) t.join();

  std::vector<std::string> faults = keyFaults;
  for (size_t i = 0; i < items.size(); ++i) {
    for (const std::string& f : found[i]) faults.push_back(items[i].where + ": " + f);
  }
  return faults;
}

}  // namespace jamgrid::stages
