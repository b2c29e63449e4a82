// Fills one board of a jamgrid-server store with seeded players ("seed1" … "seedN", random clear
// times, the clear-cut marker and some started plays) for the load bench.
#include <CLI/CLI.hpp>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <iostream>
#include <random>

#include "LeaderboardService.h"
#include "RedisStore.h"
#include "SqliteStore.h"
#include "WeekdayBoards.h"

using namespace jamgrid::server;

// Returns 2 for an unusable time zone or factor, before the store is opened, and 1 when opening or
// filling the store throws.
int main(int argc, char** argv) {
  CLI::App app{"Seeds one board of a jamgrid-server store for the load bench.", "bench_server_seed"};
  std::string store = "sqlite", data, zone = "UTC";
  int users = 100000, factor = 4;
  app.add_option("--store", store, "sqlite or redis://HOST:PORT[/DB]")->capture_default_str();
  app.add_option("--data", data, "data folder of the SQLite store")->required();
  app.add_option("--users", users, "players to seed")->check(CLI::Range(1, 10000000))->capture_default_str();
  app.add_option("--factor", factor, "board")->capture_default_str();
  app.add_option("--time-zone", zone, "the server's time zone")->capture_default_str();
  CLI11_PARSE(app, argc, argv);
  std::string error;
  if (!UseTimeZone(zone, error) || !WeekdayOfFactor(factor)) {
    // The factor is only looked up once the zone has been accepted, so an empty error here means
    // the factor was the one refused.
    std::cerr << "bench_server_seed: " << (error.empty() ? "unknown factor" : error) << "\n";
    return 2;
  }
  const auto now = std::chrono::system_clock::now();
  const int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  // The board and the posts' timestamp come from the same instant, so they agree even if the
  // seeding runs past a change of board.
  const BoardId board = CurrentBoard(factor, now);
  // The fixed seed makes a repeated run with the same number of users post the same times.
  std::mt19937 random(42);
  std::uniform_int_distribution<int64_t> time(3000, 90000);
  std::vector<std::pair<std::string, int64_t>> posts;
  posts.reserve(users + 1);
  // With 100 users, seed10, seed20 and so on to seed100 get the fixed value, and the other 90 draw
  // a time from 3000 to 90000, both ends included.
  for (int i = 1; i <= users; ++i) {
    // One in ten started and never cleared.
    posts.emplace_back("seed" + std::to_string(i), i % 10 == 0 ? 8640010 : time(random));
  }
  posts.emplace_back(DUMMY_CLEAR_CUT_USER_ID, DAILY_PUZZLE_SCORE_MAX);
  try {
    const auto started = std::chrono::steady_clock::now();
    std::unique_ptr<LeaderboardStore> s = OpenStore(store, data);
    if (auto* sqlite = dynamic_cast<SqliteStore*>(s.get())) {
      sqlite->PostMany(board, posts, nowMs);
    } else {
      // Eight at a time over the store's connection pool: a million posts one by one would take minutes.
      std::atomic<size_t> next{0}, done{0};
      std::vector<std::thread> workers;
      std::string failure;
      std::mutex failureMutex;
      for (int t = 0; t < 8; ++t) {
        workers.emplace_back([&] {
          try {
            // The atomic increment hands each index to one worker only. With three posts, five of
            // the eight workers draw an index past the end and finish without posting.
            for (size_t i = next++; i < posts.size(); i = next++) {
              s->Post(board, posts[i].first, posts[i].second, nowMs);
              // Testing the incremented value lets just one worker see each multiple of 100000;
              // the number printed is read again and may already be higher.
              if (++done % 100000 == 0) std::cerr << "seeded " << done << "\n";
            }
          } catch (const std::exception& e) {
            std::lock_guard lock(failureMutex);
            failure = e.what();
            // Moving the index to the end makes the other workers stop after the post they are on.
            // The exception is caught here because one leaving a thread would terminate the
            // process.
            next = posts.size();
          }
        });
      }
      // After the joins no worker can still write the failure text, so it is read without the lock
      // and thrown again for the handler below.
      for (auto& w : workers) w.join();
      if (!failure.empty()) throw StoreError(failure);
    }
    std::cerr << "seeded " << s->Count(board) << " entries on board " << factor << " (" << s->Describe() << ") in "
              << std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() << " s\n";
  } catch (const std::exception& e) {
    std::cerr << "bench_server_seed: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
