// The store for a studio: Redis sorted sets, one per board generation, through hiredis. Rank,
// count and range are logarithmic; the keys of one board share a hash tag, so they sit in one
// Redis Cluster slot and each call is one atomic script.
#pragma once

#include <string>

#include "ConnectionPool.h"
#include "LeaderboardStore.h"

namespace jamgrid::server {

struct RedisAddress {
  std::string host;
  int port = 6379;
  int db = 0;
  std::string user;
  std::string password;
};

// redis://[[USER]:PASSWORD@]HOST:PORT[/DB]; false with a reason when malformed.
bool ParseRedisUrl(const std::string& url, RedisAddress& address, std::string& error);

class RedisConnection;

class RedisStore : public LeaderboardStore {
 public:
  // Connects once to check the address (throws StoreError when Redis does not answer).
  explicit RedisStore(RedisAddress address, size_t connections = 16);
  ~RedisStore() override;

  BoardEntry Post(const BoardId& board, const std::string& userId, int64_t score, int64_t nowMs) override;
  std::optional<BoardEntry> Rank(const BoardId& board, const std::string& userId) override;
  int64_t Count(const BoardId& board) override;
  std::vector<BoardEntry> Range(const BoardId& board, int64_t start, int64_t size) override;
  bool Ping() override;
  std::string Describe() const override;

  // "jamgrid:{board:F:PERIOD}:scores" and its siblings.
  static std::string KeyOf(const BoardId& board, const char* part);

 private:
  RedisAddress address;
  ConnectionPool<RedisConnection> pool;
};

}  // namespace jamgrid::server
