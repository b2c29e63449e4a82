/*
 * Computes when a failing step is next due, using doubling, capped and jittered waits.
 */
#include "online/RetryBackoff.h"

#include <algorithm>

namespace jamgrid {

// Scheduled failures in a row give delays of 5, 10, 20, 40, 80, 160, then 240 (320 is capped),
// before jitter.
void RetryBackoff::Failed() {
  if (failures == 0) delay = FirstDelaySeconds;
  else if (onSchedule) delay = std::min(delay * 2, MaxDelaySeconds);
  engine::Random& r = random ? *random : engine::Random::Shared();
  const double factor = 1 - Jitter + 2 * Jitter * static_cast<double>(r.Value());
  dueAt = Now() + delay * factor;
  waiting = true;
  onSchedule = true;
  ++failures;
}

void RetryBackoff::Succeeded() {
  waiting = false;
  onSchedule = true;
  failures = 0;
  delay = 0;
  dueAt = std::numeric_limits<double>::infinity();
}

double RetryBackoff::SecondsLeft() const {
  if (!waiting) return std::numeric_limits<double>::infinity();
  return std::max(0.0, dueAt - Now());
}

}  // namespace jamgrid
