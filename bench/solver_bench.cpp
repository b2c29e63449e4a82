// The fast solver against the plain standard-container search: time per solve, boards per second
// and peak heap bytes, on a flat 20-move stage, on an unsolvable 6 x 6 x 2 stage whose search sees
// 3.8 million boards, on a 6 x 6 x 6 box of 26 blocks whose plain search sees 3.8 million and on a
// shallow, wide 6 x 6 x 5 box of 23 blocks solved in 4 moves whose plain search sees 4.1 million.
// "boards" is what each search saw: the fast one tests boards for the goal as it finds them, so
// it need not find the rest of the last layer.
//
// BM_Sweep/<stage> sweeps a whole cluster with no way out, both searches in the same iteration, on
// one thread: the wide stage above (14 layers), a deep 6 x 6 x 2 stage of 23 blocks (3.6 million
// boards in 33 layers) and a deep 6 x 6 x 3 stage of 27 blocks (4.6 million in 30 layers, board
// numbers of 63 bits). "speedup" is the plain search's thread CPU time over the fast one's,
// "memory" the fast one's peak heap over the plain one's.
//
// BM_Spread/<stage>/<threads> solves each stage on one thread (jamgrid-solve's default) and then
// on N, in the same iteration: "wall" and "cpu" are N threads' wall and whole-process CPU time over
// one thread's. Note the machine's core count (printed first) beside the figures.
//
//   build/bin/bench_solver_bench [--benchmark_filter=Sweep]
#include <benchmark/benchmark.h>

#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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
// Large tables are allocated aligned to large pages: counted the same way, the size kept one
// alignment before the block.
void* operator new(size_t bytes, std::align_val_t align) {
  const size_t a = static_cast<size_t>(align);
  void* p = std::aligned_alloc(a, (bytes + 2 * a - 1) / a * a);
  if (!p) throw std::bad_alloc();
  *static_cast<size_t*>(p) = bytes;
  Track(bytes);
  return static_cast<char*>(p) + a;
}
void operator delete(void* p, std::align_val_t align) noexcept {
  if (!p) return;
  void* base = static_cast<char*>(p) - static_cast<size_t>(align);
  gCurrent.fetch_sub(*static_cast<size_t*>(base));
  std::free(base);
}
void operator delete(void* p, size_t, std::align_val_t align) noexcept { operator delete(p, align); }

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

double Seconds(clockid_t clock) {
  timespec t;
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

const char* kSweeps[] = {"wide.txt", "sweep_6x6x2.txt", "sweep_6x6x3.txt"};

// Both searches sweep the whole cluster; the fast one's figures count only when it agrees.
void BM_Sweep(benchmark::State& state) {
  const char* name = kSweeps[state.range(0)];
  const StageData d = DataStage(name);
  double fastSecs = 0, plainSecs = 0;
  size_t fastPeak = 0, plainPeak = 0, boards = 0;
  for (auto _ : state) {
    size_t before = gCurrent.load();
    gPeak.store(before);
    double t0 = Seconds(CLOCK_THREAD_CPUTIME_ID);
    jamgrid::SolveStats stats;
    const auto fast = jamgrid::StageSolver::SolveStage(d, &stats, jamgrid::StageSolver::kDefaultMaxBoards, 1);
    fastSecs = Seconds(CLOCK_THREAD_CPUTIME_ID) - t0;
    fastPeak = gPeak.load() - before;
    before = gCurrent.load();
    gPeak.store(before);
    t0 = Seconds(CLOCK_THREAD_CPUTIME_ID);
    const literal::Result plain = literal::Solve(d);
    plainSecs = Seconds(CLOCK_THREAD_CPUTIME_ID) - t0;
    plainPeak = gPeak.load() - before;
    if (fast.isClear || plain.solved || stats.seen != plain.seen) state.SkipWithError("not the same full sweep");
    boards = stats.seen;
  }
  state.counters["boards"] = static_cast<double>(boards);
  state.counters["fast_ms"] = fastSecs * 1e3;
  state.counters["plain_ms"] = plainSecs * 1e3;
  state.counters["fast_boards/s"] = static_cast<double>(boards) / fastSecs;
  state.counters["speedup"] = plainSecs / fastSecs;
  state.counters["fast_MB"] = static_cast<double>(fastPeak) / (1 << 20);
  state.counters["plain_MB"] = static_cast<double>(plainPeak) / (1 << 20);
  state.counters["memory"] = static_cast<double>(fastPeak) / static_cast<double>(plainPeak);
  state.SetLabel(name);
}

// One thread, then N, on the same stage; the answers must be the same.
void BM_Spread(benchmark::State& state) {
  const std::vector<std::pair<std::string, StageData>> stages = {
      {"flat", FromText(kFlat)},          {"box.txt", DataStage("box.txt")},
      {"shallow.txt", DataStage("shallow.txt")}, {"wide.txt", DataStage("wide.txt")},
      {"sweep_6x6x2.txt", DataStage("sweep_6x6x2.txt")}, {"sweep_6x6x3.txt", DataStage("sweep_6x6x3.txt")}};
  const auto& [name, d] = stages[static_cast<size_t>(state.range(0))];
  const int threads = static_cast<int>(state.range(1));
  double wall[2] = {}, cpu[2] = {};
  for (auto _ : state) {
    jamgrid::SolveResult results[2];
    for (int run = 0; run < 2; ++run) {
      const auto w0 = std::chrono::steady_clock::now();
      const double c0 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
      results[run] = jamgrid::StageSolver::SolveStage(d, nullptr, jamgrid::StageSolver::kDefaultMaxBoards,
                                                      run == 0 ? 1 : threads);
      cpu[run] = Seconds(CLOCK_PROCESS_CPUTIME_ID) - c0;
      wall[run] = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    }
    if (results[0].solution != results[1].solution || results[0].isClear != results[1].isClear)
      state.SkipWithError("the spread search disagrees");
  }
  state.counters["one_ms"] = wall[0] * 1e3;
  state.counters["spread_ms"] = wall[1] * 1e3;
  state.counters["wall"] = wall[1] / wall[0];
  state.counters["cpu"] = cpu[1] / cpu[0];
  state.SetLabel(name);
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
BENCHMARK(BM_Sweep)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Spread)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {2, 4, 8}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

BENCHMARK_MAIN();
