#pragma once
// Retries of one online step that keeps failing, run on the frame loop: a due retry starts on
// the next frame (a timed wait wakes a still screen for it), and one starts at once when the
// player comes back to the game. The owner starts the attempts it is given and reports how each
// ended; Attempt is never called inside Failed or Succeeded.
#include <functional>

#include "engine/core/Component.h"
#include "online/RetryBackoff.h"

namespace jamgrid {

class RetryTimer : public engine::Component {
 public:
  // Starts one attempt (does nothing when one is under way already).
  std::function<void()> Attempt;
  RetryBackoff Backoff;

  void Failed();
  void Succeeded();
  // The player asked for what this retries (opened a screen that needs it): when it is failing,
  // an attempt starts now instead of at its time.
  void TryNow() { Try(false); }

  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationFocus(bool focused) override;

 private:
  void Try(bool onSchedule);
  engine::Task WakeWhenDue();
  engine::TaskId wake = 0;
};

}  // namespace jamgrid
