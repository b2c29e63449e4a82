#include "online/RetryTimer.h"

#include <algorithm>

namespace jamgrid {

void RetryTimer::Failed() {
  Backoff.Failed();
  // A still screen runs no frames: a timed wait brings the frame in which the retry is due.
  if (wake) StopTask(wake);
  wake = StartTask(WakeWhenDue());
}

void RetryTimer::Succeeded() {
  Backoff.Succeeded();
  if (wake) StopTask(wake);
  wake = 0;
}

void RetryTimer::Try(bool onSchedule) {
  if (!Backoff.Waiting()) return;
  Backoff.Started(onSchedule);
  if (Attempt) Attempt();
}

void RetryTimer::Update() {
  if (Backoff.Due()) Try(true);
}

void RetryTimer::OnApplicationPause(bool paused) {
  if (!paused) TryNow();
}

void RetryTimer::OnApplicationFocus(bool focused) {
  if (focused) TryNow();
}

engine::Task RetryTimer::WakeWhenDue() {
  // In short steps: the engine counts a long idle gap as one short frame, and the backoff's own
  // clock decides when the retry is due.
  while (Backoff.Waiting() && !Backoff.Due())
    co_await engine::SecondsRealtime{std::clamp(Backoff.SecondsLeft(), 0.05, 0.3)};
  wake = 0;
}

}  // namespace jamgrid
