#include "RateLimiter.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace jamgrid::server {

RateLimiter::RateLimiter(int perMinute, Clock clock) : perMinute(perMinute), clock(std::move(clock)) {}

bool RateLimiter::Allow(const std::string& key) {
  if (perMinute <= 0) return true;
  const TimePoint now = clock();
  const double capacity = perMinute;
  const double perSecond = perMinute / 60.0;
  Shard& shard = shards[std::hash<std::string>{}(key) % SHARDS];
  std::lock_guard lock(shard.mutex);
  // Buckets that have refilled are the same as no bucket: drop them once a minute so the table
  // stays as small as the set of recently busy clients.
  if (now - shard.lastSweep > std::chrono::minutes(1)) {
    std::erase_if(shard.buckets, [&](const auto& item) {
      const double idle = std::chrono::duration<double>(now - item.second.last).count();
      return item.second.tokens + idle * perSecond >= capacity;
    });
    shard.lastSweep = now;
  }
  auto [it, fresh] = shard.buckets.try_emplace(key, Bucket{capacity, now});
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

int64_t RateLimiter::RetryAfterSeconds() const {
  if (perMinute <= 0) return 1;
  return std::max<int64_t>(1, static_cast<int64_t>(std::ceil(60.0 / perMinute)));
}

GuessBackoff::GuessBackoff(int perMinute, Clock clock)
    : perMinute(perMinute), clock(std::move(clock)), tokens(perMinute) {}

int64_t GuessBackoff::WaitSeconds() {
  if (perMinute <= 0) return 0;
  const TimePoint now = clock();
  std::lock_guard lock(mutex);
  if (now >= blockedUntil) return 0;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(blockedUntil - now).count();
  return std::max<int64_t>(1, (left + 999) / 1000);
}

void GuessBackoff::Failed() {
  if (perMinute <= 0) return;
  const TimePoint now = clock();
  std::lock_guard lock(mutex);
  if (last != TimePoint{}) {
    const double elapsed = std::max(0.0, std::chrono::duration<double>(now - last).count());
    tokens = std::min<double>(perMinute, tokens + elapsed * perMinute / 60.0);
  }
  last = now;
  tokens -= 1.0;
  if (tokens >= 1.0) return;
  // Dry: back off, twice as long as last time if the last dry spell was less than a minute ago.
  const bool again = lastDry != TimePoint{} && now - lastDry < std::chrono::minutes(1) + backoff;
  backoff = again ? std::min<std::chrono::milliseconds>(backoff * 2, MAX_BACKOFF) : std::chrono::seconds(1);
  lastDry = now;
  blockedUntil = now + backoff;
}

}  // namespace jamgrid::server
