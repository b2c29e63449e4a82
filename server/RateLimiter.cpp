#include "RateLimiter.h"

#include <algorithm>

namespace jamgrid::server {

RateLimiter::RateLimiter(int perMinute, Clock clock) : perMinute(perMinute), clock(std::move(clock)) {}

bool RateLimiter::Allow(const std::string& client) {
  if (perMinute <= 0) return true;
  const TimePoint now = clock();
  const double capacity = perMinute;
  const double perSecond = perMinute / 60.0;
  std::lock_guard lock(mutex);
  // Buckets that have refilled are the same as no bucket: drop them once a minute so the table
  // stays as small as the set of recently busy clients.
  if (now - lastSweep > std::chrono::minutes(1)) {
    std::erase_if(buckets, [&](const auto& item) {
      const double idle = std::chrono::duration<double>(now - item.second.last).count();
      return item.second.tokens + idle * perSecond >= capacity;
    });
    lastSweep = now;
  }
  auto [it, fresh] = buckets.try_emplace(client, Bucket{capacity, now});
  Bucket& b = it->second;
  if (!fresh) {
    const double elapsed = std::max(0.0, std::chrono::duration<double>(now - b.last).count());
    b.tokens = std::min(capacity, b.tokens + elapsed * perSecond);
    b.last = now;
  }
  if (b.tokens < 1.0) return false;
  b.tokens -= 1.0;
  return true;
}

}  // namespace jamgrid::server
