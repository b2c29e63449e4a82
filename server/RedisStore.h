// The store for a studio: Redis sorted sets, one per board generation, through hiredis. Rank,
// count and range are logarithmic; the keys of one board share a hash tag, so they sit in one
// Redis Cluster slot and each call is one atomic script.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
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
// Takes a leading "[USER]:PASSWORD@" off `rest` into `address`; false with a reason when malformed.
bool TakeRedisCredentials(std::string& rest, RedisAddress& address, std::string& error);

class RedisConnection;

// Where a store's connections go: one fixed address, or the primary that Sentinels name. The
// generation changes whenever the primary moves, so connections made for an older one are dropped.
struct RedisTarget {
  std::string host;
  int port = 0;
  uint64_t generation = 0;
};

class RedisEndpoint {
 public:
  virtual ~RedisEndpoint() = default;
  // The address to connect to now; throws StoreError (a 503) while there is none.
  virtual RedisTarget Current() = 0;
  virtual bool IsCurrent(uint64_t generation) const = 0;
  // A connection of `generation` was lost or answered READONLY: the primary may have moved.
  virtual void Lost(uint64_t generation) = 0;
  // Every live connection's socket, so that a switch can cut calls still waiting on the old primary.
  virtual void Opened(uint64_t generation, int fd) = 0;
  virtual void Closed(int fd) = 0;
  // "HOST:PORT" of the primary in use, for /healthz; empty for a fixed address.
  virtual std::string Primary() const = 0;
};

// Redis expires keys by its own host's clock, which need not agree with this server's. So every
// expiry is sent as the time left by the server's clock (PEXPIRE, SET PX), never as a moment: a
// skew between the hosts then changes nothing. A key is never given less than a minute, so one
// written at the very end of its life is still readable by the call that wrote it.
inline constexpr int64_t MIN_REDIS_TTL_MS = 60 * 1000;
int64_t RedisTtlMs(int64_t expiresAtMs, int64_t nowMs);

class RedisStore : public LeaderboardStore, public GameStore {
 public:
  // Connects once to check the address (throws StoreError when Redis does not answer).
  explicit RedisStore(RedisAddress address, size_t connections = 16, ReplicaWait wait = {});
  // Connects wherever `endpoint` says, with `address`'s credentials and database.
  RedisStore(std::shared_ptr<RedisEndpoint> endpoint, RedisAddress address, ReplicaWait wait,
             size_t connections = 16);
  ~RedisStore() override;

  BoardEntry Post(const BoardId& board, const std::string& userId, int64_t score, int64_t nowMs) override;
  std::optional<BoardEntry> Rank(const BoardId& board, const std::string& userId) override;
  int64_t Count(const BoardId& board) override;
  std::vector<BoardEntry> Range(const BoardId& board, int64_t start, int64_t size) override;
  bool Ping() override;
  StoreHealth Health() override;
  // Reads the persistence settings (CONFIG GET appendonly, appendfsync; INFO replication).
  std::string DurabilityRisk() override;
  std::string Describe() const override;
  std::string Primary() const override { return endpoint->Primary(); }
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

  // "jamgrid:{board:F:PERIOD}:scores" and its siblings.
  static std::string KeyOf(const BoardId& board, const char* part);

 private:
  template <typename Body>
  auto Writing(Body body);

  RedisAddress address;
  std::shared_ptr<RedisEndpoint> endpoint;
  ReplicaWait wait;
  ConnectionPool<RedisConnection> pool;
  std::atomic<bool> writesFailing{false};
  std::atomic<int64_t> lastProbeMs{0};
  std::atomic<int64_t> lastFailureMs{0};
};

}  // namespace jamgrid::server
