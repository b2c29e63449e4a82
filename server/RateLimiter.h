// Request budgets. RateLimiter: a token bucket per key (a client address, or an account for
// signed-in calls) that holds `perMinute` requests and refills at the same rate, so a burst up to
// the limit passes and a steady flood is cut to it. GuessBackoff: the server-wide brake on wrong
// link codes.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "WeekdayBoards.h"

namespace jamgrid::server {

class RateLimiter {
 public:
  // perMinute 0 lets everything through.
  RateLimiter(int perMinute, Clock clock);

  // Takes one request from the key's bucket; false when it is empty.
  bool Allow(const std::string& key);
  // Seconds until an empty bucket holds a request again (for Retry-After), at least 1.
  int64_t RetryAfterSeconds() const;
  bool Enabled() const { return perMinute > 0; }

 private:
  struct Bucket {
    double tokens;
    TimePoint last;
  };
  // The table is split by key hash, so I/O threads seldom wait on one another.
  struct Shard {
    std::mutex mutex;
    std::unordered_map<std::string, Bucket> buckets;
    TimePoint lastSweep{};
  };
  static constexpr size_t SHARDS = 16;
  int perMinute;
  Clock clock;
  std::array<Shard, SHARDS> shards;
};

// Wrong link codes, counted over the whole server whoever sends them: a bucket of `perMinute`
// that refills at that rate. When a wrong guess empties it, every link attempt is refused (429,
// before the store is asked) for a back-off that starts at one second and doubles each time the
// bucket runs dry again within a quiet minute, up to fifteen minutes; a minute without running
// dry starts it at one second again. Guessing is then held to a few attempts an hour, whatever
// the number of addresses it comes from.
class GuessBackoff {
 public:
  // perMinute 0: no back-off.
  GuessBackoff(int perMinute, Clock clock);

  // 0 when an attempt may go ahead; otherwise the whole seconds left of the back-off.
  int64_t WaitSeconds();
  // One wrong guess.
  void Failed();

  static constexpr std::chrono::seconds MAX_BACKOFF{15 * 60};

 private:
  int perMinute;
  Clock clock;
  std::mutex mutex;
  double tokens;
  TimePoint last{};
  TimePoint blockedUntil{};
  TimePoint lastDry{};
  std::chrono::milliseconds backoff{0};
};

}  // namespace jamgrid::server
