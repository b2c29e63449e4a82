// The fast solver against the plain standard-container search: time per solve, boards per second
// and peak heap bytes, on a flat 20-move stage, on an unsolvable 6 x 6 x 2 stage whose search sees
// 3.8 million boards, on a 6 x 6 x 6 box of 26 blocks whose plain search sees 3.8 million and on a
// shallow, wide 6 x 6 x 5 box of 23 blocks solved in 4 moves whose plain search sees 4.1 million.
// "boards" is what each search saw: the fast one tests boards for the goal as it finds them, so
// it need not find the rest of the last layer.
//
// WideFastThreads/N spreads the wide stage's large layers over N threads: its Time column is wall
// time and its CPU column the whole process's CPU time.
//
//   build/bin/bench_solver_bench [--benchmark_filter=Wide]
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

#include "support/LiteralSolver.h"
#include "model/StageData.h"
#include "model/StageSolver.h"

// Heap accounting: every allocation of the process goes through these, so the peak seen during
// one solve is the search's own peak.
namespace {
std::atomic<size_t> gCurrent{0};
std::atomic<size_t> gPeak{0};

void Track(size_t bytes) {
  const size_t now = gCurrent.fetch_add(bytes) + bytes;
  size_t peak = gPeak.load();
  while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
  }
}
}  // namespace

void* operator new(size_t bytes) {
  void* p = std::malloc(bytes + 16);
  if (!p) throw std::bad_alloc();
  *static_cast<size_t*>(p) = bytes;
  Track(bytes);
  return static_cast<char*>(p) + 16;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  void* base = static_cast<char*>(p) - 16;
  gCurrent.fetch_sub(*static_cast<size_t*>(base));
  std::free(base);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace {

using jamgrid::StageData;

const char* kFlat = "bbh.a. ..hdaj **hdaj .e.d.i gecc.i gff...";

StageData FromText(const std::string& text) {
  StageData d;
  d.Load(text);
  if (const auto problem = jamgrid::ValidateStage(d)) {
    std::fprintf(stderr, "bench: bad stage: %s\n", problem->c_str());
    std::exit(2);
  }
  return d;
}

StageData DataStage(const char* name) {
  const std::string path = std::string(JAMGRID_BENCH_DATA) + "/" + name;
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in) {
    std::fprintf(stderr, "bench: cannot read %s\n", path.c_str());
    std::exit(2);
  }
  return FromText(text.str());
}

template <typename Solve>
void Run(benchmark::State& state, const StageData& data, Solve solve) {
  size_t boards = 0;
  size_t peak = 0;
  for (auto _ : state) {
    const size_t before = gCurrent.load();
    gPeak.store(before);
    boards = solve(data);
    peak = gPeak.load() - before;
  }
  state.counters["boards"] = static_cast<double>(boards);
  state.counters["boards/s"] = benchmark::Counter(static_cast<double>(boards) * state.iterations(),
                                                  benchmark::Counter::kIsRate);
  state.counters["peak_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}

size_t Fast(const StageData& d) {
  jamgrid::SolveStats stats;
  benchmark::DoNotOptimize(jamgrid::StageSolver::SolveStage(d, &stats));
  return stats.seen;
}

size_t FastThreads(const StageData& d, int threads) {
  jamgrid::SolveStats stats;
  benchmark::DoNotOptimize(jamgrid::StageSolver::SolveStage(d, &stats, jamgrid::StageSolver::kDefaultMaxBoards, threads));
  return stats.seen;
}

size_t Literal(const StageData& d) {
  const literal::Result r = literal::Solve(d);
  benchmark::DoNotOptimize(r.solution.data());
  return r.seen;
}

void BM_FlatFast(benchmark::State& s) { Run(s, FromText(kFlat), Fast); }
void BM_FlatLiteral(benchmark::State& s) { Run(s, FromText(kFlat), Literal); }
void BM_WideFast(benchmark::State& s) { Run(s, DataStage("wide.txt"), Fast); }
void BM_WideFastThreads(benchmark::State& s) {
  const int threads = static_cast<int>(s.range(0));
  Run(s, DataStage("wide.txt"), [&](const StageData& d) { return FastThreads(d, threads); });
}
void BM_WideLiteral(benchmark::State& s) { Run(s, DataStage("wide.txt"), Literal); }
void BM_BoxFast(benchmark::State& s) { Run(s, DataStage("box.txt"), Fast); }
void BM_BoxLiteral(benchmark::State& s) { Run(s, DataStage("box.txt"), Literal); }
void BM_ShallowFast(benchmark::State& s) { Run(s, DataStage("shallow.txt"), Fast); }
void BM_ShallowLiteral(benchmark::State& s) { Run(s, DataStage("shallow.txt"), Literal); }

// The figures only count when both searches give the very same moves, on one thread or spread.
void BM_SameSolutions(benchmark::State& state) {
  for (auto _ : state) {
    for (const StageData& d : {FromText(kFlat), DataStage("box.txt"), DataStage("shallow.txt"), DataStage("wide.txt")}) {
      const auto plain = literal::Solve(d);
      for (const int threads : {1, 4}) {
        const auto fast = jamgrid::StageSolver::SolveStage(d, nullptr, jamgrid::StageSolver::kDefaultMaxBoards, threads);
        bool same = fast.isClear == plain.solved && fast.solution.size() == plain.solution.size();
        for (size_t i = 0; same && i < fast.solution.size(); ++i)
          same = fast.solution[i].index == plain.solution[i].index && fast.solution[i].delta == plain.solution[i].delta;
        if (!same) state.SkipWithError("the fast and the plain search disagree");
      }
    }
  }
}

}  // namespace

BENCHMARK(BM_FlatFast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatLiteral)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WideFast)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WideFastThreads)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_WideLiteral)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BoxFast)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BoxLiteral)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ShallowFast)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ShallowLiteral)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SameSolutions)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
