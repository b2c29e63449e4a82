// Board reads through the SQLite store on a board of a thousand and of a million players: a
// player's rank, the count and a page of 20 ranks, each at random places, plus the time to open
// the store (which loads its rank index from the file). The two sizes should cost about the same.
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "SqliteStore.h"

using namespace jamgrid::server;

namespace {

constexpr int64_t NOW_MS = int64_t{1798761600} * 1000;  // 2027-01-01
const BoardId BOARD{4, 20261231, NOW_MS + int64_t{8} * 24 * 3600 * 1000};

// One scratch store per board size, seeded once and removed at exit.
struct SeededStore {
  std::filesystem::path folder;
  std::unique_ptr<SqliteStore> store;
  explicit SeededStore(int64_t players) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/jamgrid-store-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
    folder = pattern;
    store = std::make_unique<SqliteStore>((folder / "leaderboard.sqlite3").string());
    std::mt19937 random(42);
    // Clear times in tenths of a second: many equal scores, as on a real board.
    std::uniform_int_distribution<int64_t> time(3000, 90000);
    std::vector<std::pair<std::string, int64_t>> posts;
    for (int64_t i = 1; i <= players; ++i) posts.emplace_back("seed" + std::to_string(i), time(random) / 10 * 10);
    const auto started = std::chrono::steady_clock::now();
    store->PostMany(BOARD, posts, NOW_MS);
    std::cerr << "seeded " << players << " players in "
              << std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() << " s\n";
  }
  ~SeededStore() {
    store.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

SeededStore& Seeded(int64_t players) {
  static std::map<int64_t, std::unique_ptr<SeededStore>> stores;
  auto& s = stores[players];
  if (!s) s = std::make_unique<SeededStore>(players);
  return *s;
}

void Rank(benchmark::State& state) {
  const int64_t players = state.range(0);
  SqliteStore& store = *Seeded(players).store;
  std::mt19937 random(1);
  std::uniform_int_distribution<int64_t> pick(1, players);
  for (auto _ : state) {
    auto e = store.Rank(BOARD, "seed" + std::to_string(pick(random)));
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(Rank)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void Count(benchmark::State& state) {
  SqliteStore& store = *Seeded(state.range(0)).store;
  for (auto _ : state) benchmark::DoNotOptimize(store.Count(BOARD));
}
BENCHMARK(Count)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void RangeOf20(benchmark::State& state) {
  const int64_t players = state.range(0);
  SqliteStore& store = *Seeded(players).store;
  std::mt19937 random(2);
  std::uniform_int_distribution<int64_t> start(1, players - 19);
  for (auto _ : state) {
    auto page = store.Range(BOARD, start(random), 20);
    benchmark::DoNotOptimize(page);
  }
}
BENCHMARK(RangeOf20)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// A post that takes a new place (a better score each time): the disk sync dominates.
void BetterPost(benchmark::State& state) {
  SqliteStore& store = *Seeded(state.range(0)).store;
  int64_t score = 2999;
  for (auto _ : state) benchmark::DoNotOptimize(store.Post(BOARD, "seed7", score--, NOW_MS));
}
BENCHMARK(BetterPost)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond)->Iterations(200);

// A wrong link code against a store holding 300,000 live sessions: one indexed read, no write.
void WrongLinkCode(benchmark::State& state) {
  static std::unique_ptr<SeededStore> seeded;
  if (!seeded) {
    seeded = std::make_unique<SeededStore>(1);
    sqlite3* db = nullptr;
    sqlite3_open((seeded->folder / "leaderboard.sqlite3").c_str(), &db);
    sqlite3_exec(db,
                 "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300000) "
                 "INSERT INTO gs_tickets(key, value, expires_ms) SELECT 'session:' || i, 'acct' || i, "
                 "1798761600000 + 86400000 FROM n; COMMIT;",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  int64_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(seeded->store->GetTicket("link:wrong" + std::to_string(++i), NOW_MS, true));
}
BENCHMARK(WrongLinkCode)->Unit(benchmark::kMicrosecond);

// Closing and opening the store again: what a restart costs before the first answer.
void Reopen(benchmark::State& state) {
  SeededStore& seeded = Seeded(state.range(0));
  for (auto _ : state) {
    seeded.store.reset();
    seeded.store = std::make_unique<SqliteStore>((seeded.folder / "leaderboard.sqlite3").string());
  }
}
BENCHMARK(Reopen)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
