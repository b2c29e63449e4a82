// In-game hint searches as a player can ask for them: from boards reached by random walks of 100
// and 300 moves from the start of the shipped stages with the largest clusters and of the hardest
// shipped stages, the whole search (no frame pauses) and its tidying, timed one by one. Reports
// the median, the 99th percentile and the maximum, and names the slowest board's stage.
// BM_HintWalk* search as the game does once a stage's guide is ready; BM_HintPlainWalk* without
// it, for comparison (every hint must be the same both ways: a difference fails the bench).
// BM_GuideBuild times building the guides of these stages (off the frame in the game), one by one.
//
//   build/bin/bench_hint_bench [--benchmark_filter=Walk300]
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "catalog/StageSetFile.h"
#include "model/HintGuide.h"
#include "model/Stage.h"
#include "model/StageSolver.h"
#include "stages/Cluster.h"
#include "stages/Layout.h"

namespace {

using namespace jamgrid;

struct Picked {
  const StageAsset* asset;
  size_t cluster;
  std::shared_ptr<const HintGuide> guide;
};

constexpr int kLargest = 16;
constexpr int kHardest = 16;
constexpr int kWalksPerStage = 24;

const StageCatalog& Catalog() {
  static const StageCatalog catalog = [] {
    std::string error;
    auto c = StageSetFile::ReadCatalog(StageSetFile::DefaultStagesDir(), &error);
    if (!c) {
      std::fprintf(stderr, "bench: cannot read the stages: %s\n", error.c_str());
      std::exit(2);
    }
    return std::move(*c);
  }();
  return catalog;
}

// The 16 stages with the largest clusters, then the 16 with the highest best move count not
// already taken.
const std::vector<Picked>& Stages() {
  static const std::vector<Picked> picked = [] {
    std::vector<Picked> all;
    auto add = [&](const StageSet& set) {
      for (const StageAsset& a : set.stages) {
        StageData d;
        d.Load(a.stage);
        if (ValidateStage(d)) continue;
        const stages::Layout layout = stages::LayoutFromStageData(d);
        stages::Cluster cluster(layout);
        cluster.Explore(cluster.Encode(layout), 50'000'000);
        all.push_back({&a, cluster.Size(), nullptr});
      }
    };
    const StageCatalog& c = Catalog();
    for (const StageSet& s : c.stageSets) add(s);
    for (const StageSet& s : c.stageSetLegacy) add(s);
    add(c.DailyPuzzleSet);
    std::sort(all.begin(), all.end(), [](const Picked& a, const Picked& b) {
      return a.cluster != b.cluster ? a.cluster > b.cluster : a.asset->name < b.asset->name;
    });
    std::vector<Picked> out(all.begin(), all.begin() + std::min<size_t>(kLargest, all.size()));
    std::vector<Picked> rest(all.begin() + static_cast<long>(out.size()), all.end());
    std::stable_sort(rest.begin(), rest.end(), [](const Picked& a, const Picked& b) { return a.asset->move > b.asset->move; });
    for (size_t i = 0; i < rest.size() && i < static_cast<size_t>(kHardest); ++i) out.push_back(rest[i]);
    for (Picked& p : out) {
      p.guide = HintGuide::Build(*p.asset);
      if (!p.guide) std::fprintf(stderr, "bench: no guide for %s (cluster %zu)\n", p.asset->name.c_str(), p.cluster);
    }
    return out;
  }();
  return picked;
}

// A board `steps` random legal moves from the stage's start; the rng is used raw, so the walks
// are the same with every standard library.
double CpuMs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

StageData Walk(const StageAsset& asset, int steps, std::mt19937_64& rng) {
  StageData d;
  d.Load(asset.stage);
  Stage stage(d);
  for (int i = 0; i < steps; ++i) {
    const std::vector<Move> moves = stage.AvailableMoves();
    if (moves.empty()) break;
    stage.TryApply(moves[rng() % moves.size()]);
  }
  return stage.ToStageData();
}

SolveResult RunHint(const StageData& board, const Picked& p, bool guided, SolveStats* stats) {
  SolveResult result;
  auto task = StageSolver::SolveStageInGame(&board, p.asset, [&](const SolveResult& r) { result = r; },
                                            [] { return 0.0; }, StageSolver::kDefaultMaxBoards,
                                            guided ? p.guide : nullptr);
  while (!task->Step()) {
  }
  *stats = task->Stats();
  return result;
}

void Hints(benchmark::State& state, bool guided) {
  const int steps = static_cast<int>(state.range(0));
  std::vector<double> ms;
  std::string slowest;
  double worst = -1;
  size_t differ = 0;
  Stages();  // picking the stages sweeps every cluster and builds the guides: not part of the figures
  for (auto _ : state) {
    ms.clear();
    std::mt19937_64 rng(20241224);
    for (const Picked& p : Stages()) {
      for (int w = 0; w < kWalksPerStage; ++w) {
        const StageData board = Walk(*p.asset, steps, rng);
        SolveStats stats;
        const double t0 = CpuMs();
        const SolveResult result = RunHint(board, p, guided, &stats);
        const double t = CpuMs() - t0;
        if (std::getenv("HINT_BENCH_TRACE"))
          std::fprintf(stderr, "%s %.3f ms seen %llu expanded %llu\n", p.asset->name.c_str(), t,
                       static_cast<unsigned long long>(stats.seen), static_cast<unsigned long long>(stats.expanded));
        if (!result.isClear) state.SkipWithError(("no hint found on a board of " + p.asset->name).c_str());
        if (guided) {
          SolveStats plainStats;
          const SolveResult plain = RunHint(board, p, false, &plainStats);
          if (plain.solution != result.solution || plain.isClear != result.isClear) ++differ;
        }
        ms.push_back(t);
        if (t > worst) {
          worst = t;
          slowest = p.asset->name;
        }
      }
    }
  }
  if (differ) state.SkipWithError((std::to_string(differ) + " hints differ from the plain search's").c_str());
  std::sort(ms.begin(), ms.end());
  state.counters["searches"] = static_cast<double>(ms.size());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  state.counters["max_ms"] = ms.back();
  state.SetLabel("slowest: " + slowest);
}

void BM_Hint(benchmark::State& state) { Hints(state, true); }
void BM_HintPlain(benchmark::State& state) { Hints(state, false); }

// Each stage's guide built once, timed one by one; the largest cluster's time and memory.
void BM_GuideBuild(benchmark::State& state) {
  std::vector<double> ms;
  double largestMs = 0;
  HintGuide::BuildInfo largest;
  std::string largestName;
  Stages();
  for (auto _ : state) {
    ms.clear();
    for (const Picked& p : Stages()) {
      HintGuide::BuildInfo info;
      const double t0 = CpuMs();
      auto guide = HintGuide::Build(*p.asset, HintGuide::kDefaultMaxBytes, nullptr, &info);
      const double t = CpuMs() - t0;
      benchmark::DoNotOptimize(guide);
      if (std::getenv("HINT_BENCH_TRACE"))
        std::fprintf(stderr, "guide %s: %zu boards, %.1f ms, %zu KB kept, %zu KB peak\n", p.asset->name.c_str(),
                     info.boards, t, info.bytes / 1024, info.peakBytes / 1024);
      ms.push_back(t);
      if (info.boards > largest.boards) {
        largest = info;
        largestMs = t;
        largestName = p.asset->name;
      }
    }
  }
  std::sort(ms.begin(), ms.end());
  state.counters["stages"] = static_cast<double>(ms.size());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["max_ms"] = ms.back();
  state.counters["largest_boards"] = static_cast<double>(largest.boards);
  state.counters["largest_ms"] = largestMs;
  state.counters["largest_kept_MB"] = static_cast<double>(largest.bytes) / (1 << 20);
  state.counters["largest_peak_MB"] = static_cast<double>(largest.peakBytes) / (1 << 20);
  state.SetLabel("largest: " + largestName);
}

}  // namespace

BENCHMARK(BM_Hint)->Name("BM_HintWalk100")->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Hint)->Name("BM_HintWalk300")->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HintPlain)->Name("BM_HintPlainWalk100")->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HintPlain)->Name("BM_HintPlainWalk300")->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GuideBuild)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
