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

class SqliteStore : public LeaderboardStore {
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

 private:
  std::string path;
  ConnectionPool<SqliteConnection> pool;
};

}  // namespace jamgrid::server
