// Requests per client address: a token bucket per address that holds `perMinute` requests and
// refills at the same rate, so a burst up to the limit passes and a steady flood is cut to it.
#pragma once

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

  // Takes one request from the client's bucket; false when it is empty.
  bool Allow(const std::string& client);

 private:
  struct Bucket {
    double tokens;
    TimePoint last;
  };
  int perMinute;
  Clock clock;
  std::mutex mutex;
  std::unordered_map<std::string, Bucket> buckets;
  TimePoint lastSweep{};
};

}  // namespace jamgrid::server
