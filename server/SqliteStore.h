// The embedded store: one SQLite file in the data folder. WAL journal with synchronous=FULL, so a
// post answered as a success is on disk even if the process is killed the next moment.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ConnectionPool.h"
#include "LeaderboardStore.h"

namespace jamgrid::server {

class SqliteConnection;

class SqliteStore : public LeaderboardStore, public GameStore {
 public:
  // Opens (and creates, with its folder) the database file; throws StoreError when it cannot.
  explicit SqliteStore(std::string path, size_t connections = 8);
  ~SqliteStore() override;

  BoardEntry Post(const BoardId& board, const std::string& userId, int64_t score, int64_t nowMs) override;
  std::optional<BoardEntry> Rank(const BoardId& board, const std::string& userId) override;
  int64_t Count(const BoardId& board) override;
  std::vector<BoardEntry> Range(const BoardId& board, int64_t start, int64_t size) override;
  bool Ping() override;
  // Many posts in one transaction (one disk sync), each by the rules of Post: for bulk imports
  // such as the load bench's board.
  void PostMany(const BoardId& board, const std::vector<std::pair<std::string, int64_t>>& posts, int64_t nowMs);
  std::string Describe() const override;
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
  std::string path;
  ConnectionPool<SqliteConnection> pool;
};

}  // namespace jamgrid::server
