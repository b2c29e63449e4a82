// The embedded store: one SQLite file in the data folder. WAL journal with synchronous=FULL, so a
// post answered as a success is on disk even if the process is killed the next moment.
//
// The file is the one durable truth. Ranks, counts and ranges of the boards are answered from an
// index in this process's memory (RankIndex), loaded from the file at start and changed only after
// a write has committed; so one file is served by one process at a time, which a lock beside it
// makes sure of.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ConnectionPool.h"
#include "LeaderboardStore.h"
#include "RankIndex.h"

namespace jamgrid::server {

class SqliteConnection;

class SqliteStore : public LeaderboardStore, public GameStore {
 public:
  // How often dead sessions and link codes are swept off the request path.
  static constexpr std::chrono::milliseconds SWEEP_INTERVAL{60 * 1000};

  // Opens (and creates, with its folder) the database file, bringing an older file's schema up to
  // date; throws StoreError when it cannot, or when another process serves the file.
  explicit SqliteStore(std::string path, size_t connections = 8,
                       std::chrono::milliseconds sweepInterval = SWEEP_INTERVAL);
  ~SqliteStore() override;

  BoardEntry Post(const BoardId& board, const std::string& userId, int64_t score, int64_t nowMs) override;
  std::optional<BoardEntry> Rank(const BoardId& board, const std::string& userId) override;
  int64_t Count(const BoardId& board) override;
  std::vector<BoardEntry> Range(const BoardId& board, int64_t start, int64_t size) override;
  bool Ping() override;
  StoreHealth Health() override;
  // Many posts in one transaction (one disk sync), each by the rules of Post: for bulk imports
  // such as the load bench's board.
  void PostMany(const BoardId& board, const std::vector<std::pair<std::string, int64_t>>& posts, int64_t nowMs);
  std::string Describe() const override;
  // Deletes tickets dead at `nowMs`, in small transactions; returns how many. The sweeper runs it
  // by the latest time a call brought (the server's clock, never this machine's own).
  int64_t SweepExpiredTickets(int64_t nowMs);
  // GameStore
  GameStore& Games() override { return *this; }
  std::string BindSecret(const std::string& secretHash, const std::string& account, bool replace) override;
  void PutTicket(const std::string& key, const std::string& value, int64_t expiresAtMs, int64_t nowMs) override;
  std::optional<std::string> GetTicket(const std::string& key, int64_t nowMs, bool take) override;
  SavedGame ReadSave(const std::string& account, const std::string& name) override;
  CommitOutcome CommitSave(const std::string& account, const std::string& name, int64_t baseVersion,
                           const std::string& data) override;
  double RaiseProgress(const std::string& account, const std::string& achievement, double progress) override;
  std::map<std::string, double> Progress(const std::string& account) override;
  int64_t RaiseScore(const std::string& board, const std::string& account, int64_t score) override;
  std::optional<ScoreEntry> ScoreRank(const std::string& board, const std::string& account) override;
  std::vector<ScoreEntry> ScoreTop(const std::string& board, int64_t size) override;
  int64_t ScoreCount(const std::string& board) override;

 private:
  struct LiveBoard {
    int period = 0;
    RankIndex index;
  };
  template <typename Body>
  auto Write(Body body);
  void LoadIndexes();
  void SawTime(int64_t nowMs);
  void SweepLoop(std::chrono::milliseconds interval);

  std::string path;
  int lockFd = -1;
  ConnectionPool<SqliteConnection> pool;
  // One writer at a time in this process: SQLite has one anyway, and an index change then follows
  // its commit in commit order.
  std::mutex writeMutex;
  std::mutex boardsMutex;
  std::map<int, LiveBoard> boards;  // by factor: the generation the file holds
  std::mutex scoresMutex;
  std::map<std::string, RankIndex> scoreBoards;

  std::atomic<bool> writesFailing{false};
  std::atomic<int64_t> lastProbeMs{0};
  std::atomic<int64_t> lastFailureMs{0};
  std::atomic<int64_t> latestNowMs{0};
  std::mutex sweepMutex;
  std::condition_variable sweepWake;
  bool stopping = false;
  std::thread sweeper;
};

}  // namespace jamgrid::server
