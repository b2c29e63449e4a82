#pragma once
// When to try again something that keeps failing (the clock's time source, the sign-in): a few
// seconds after the first failure, twice as long after each further one, up to a few minutes.
// Each wait is stretched or shrunk a little at random, so installs that lost the same server do
// not all come back in the same second. The time comes from the clock it is given (monotonic
// seconds), so a test moves it by hand.
#include <limits>

#include "engine/core/Time.h"
#include "engine/platform/Platform.h"

namespace jamgrid {

class RetryBackoff {
 public:
  static constexpr double FirstDelaySeconds = 5;
  static constexpr double MaxDelaySeconds = 240;
  // Each wait is its delay times a factor between 1 - Jitter and 1 + Jitter.
  static constexpr double Jitter = 0.2;

  // nullptr: the steady clock and the shared random source.
  void SetClock(engine::DeviceClock* clock) { this->clock = clock; }
  void SetRandom(engine::Random* random) { this->random = random; }

  // The attempt failed: the next one is due after a wait twice as long as the last (the first
  // wait after a success is FirstDelaySeconds). An attempt started early (the player asked) that
  // fails waits as long as the last one did: asking often does not push the retries away.
  void Failed();
  // The attempt worked: nothing is due any more, and the next failure starts from the first delay.
  void Succeeded();
  // An attempt started, on its schedule or early: nothing is due until it ends in Failed or
  // Succeeded.
  void Started(bool onSchedule = true) {
    waiting = false;
    this->onSchedule = onSchedule;
  }

  // A retry is scheduled (the last attempt failed and no other has started since).
  bool Waiting() const { return waiting; }
  bool Due() const { return waiting && Now() >= dueAt; }
  // Seconds until the retry is due: 0 when due, infinity when none is scheduled.
  double SecondsLeft() const;
  // The delay of the last wait, before jitter (0 before the first failure).
  double LastDelay() const { return delay; }
  int FailuresInARow() const { return failures; }

 private:
  double Now() const { return (clock ? *clock : steady).Seconds(); }

  engine::DeviceClock* clock = nullptr;
  engine::Random* random = nullptr;
  mutable engine::SteadyDeviceClock steady;
  double delay = 0;
  double dueAt = std::numeric_limits<double>::infinity();
  bool waiting = false;
  bool onSchedule = true;
  int failures = 0;
};

}  // namespace jamgrid
