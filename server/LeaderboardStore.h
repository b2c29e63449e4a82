// Where the weekday boards live. On Redis every answer is read from Redis, so several servers may
// share one; the SQLite store answers board reads from an index in its own memory, so one SQLite
// file is served by one server.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "GameStore.h"

namespace jamgrid::server {

// One week's generation of one weekday board: the board's factor and the local date (yyyymmdd) on
// which this generation began. A new generation starts empty, which is how a board is emptied.
struct BoardId {
  int factor = 0;
  int period = 0;
  // Unix milliseconds after which this generation can be thrown away (a Redis key expiry).
  int64_t expiresAtMs = 0;
};

struct BoardEntry {
  std::string userId;
  int64_t score = 0;
  int64_t rank = 0;      // 1, 2, 3 … in board order
  int64_t postedAtMs = 0;  // when the kept score was posted
};

class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What /healthz reports of a store.
struct StoreHealth {
  bool answers = true;         // reads are served
  bool writesFailing = false;  // the latest write failed in the store (a full disk, a store out of
                               // memory) and none has gone through since
};

// Ranks run by ascending score; equal scores rank by the earlier accepted post. Every call either
// completes against the store or throws StoreError; a post returns only once the store has it.
class LeaderboardStore {
 public:
  virtual ~LeaderboardStore() = default;

  // Keeps the lower of the stored and the posted score (an equal score keeps the earlier post) and
  // returns the entry the board holds afterwards.
  virtual BoardEntry Post(const BoardId& board, const std::string& userId, int64_t score,
                          int64_t nowMs) = 0;
  virtual std::optional<BoardEntry> Rank(const BoardId& board, const std::string& userId) = 0;
  virtual int64_t Count(const BoardId& board) = 0;
  // Entries of ranks start … start + size − 1 (start from 1), fewer past the end.
  virtual std::vector<BoardEntry> Range(const BoardId& board, int64_t start, int64_t size) = 0;
  // True when the store answers; for /healthz.
  virtual bool Ping() = 0;
  // Ping, and whether writes are failing while reads still work. A store that has seen writes fail
  // tries one of its own now and then, so the report clears without a player's write.
  virtual StoreHealth Health() { return StoreHealth{Ping(), false}; }
  // Empty when an acknowledged write survives a crash of the store; otherwise one line naming the
  // setting by which it may not, for the operator.
  virtual std::string DurabilityRisk() { return ""; }
  virtual std::string Describe() const = 0;
  // The Redis primary in use ("HOST:PORT") where it can move (Sentinel); empty elsewhere.
  virtual std::string Primary() const { return ""; }
  // The game-services side, kept in the same store.
  virtual GameStore& Games() = 0;
};

// On Redis, a write may be acknowledged only once `replicas` replicas have it (WAIT); one that
// falls short within `timeoutMs` fails with StoreError (it may still have happened).
struct ReplicaWait {
  int replicas = 0;
  int timeoutMs = 1000;
};

// "sqlite" (a file in dataDir), "redis://[:password@]host:port[/db]" or
// "redis-sentinel://[:password@]host:port[,host:port...]/master[/db]". Throws StoreError with a
// message fit for the operator when the store cannot be opened.
std::unique_ptr<LeaderboardStore> OpenStore(const std::string& storeUrl, const std::string& dataDir,
                                            const ReplicaWait& wait = {});

}  // namespace jamgrid::server
