#include "engine/core/FramePacer.h"

#include <algorithm>
#include <cmath>

namespace engine {

FramePacer::FramePacer(Settings s) : settings(s) {
  if (!(settings.RefreshRate >= 10 && settings.RefreshRate <= 1000)) settings.RefreshRate = 60;
  period = 1.0 / settings.RefreshRate;
}

bool FramePacer::Limiting() const { return !settings.VSync || vsyncIgnored; }

void FramePacer::FrameStarted(double now) {
  // Vertical sync that never waits shows as busy frame after busy frame far inside the display's
  // period. Once seen, the limiter stays (its own waits would hide the driver's behaviour).
  if (!Limiting() && lastStart >= 0 && lastWasBusy) {
    const bool isFast = now - lastStart < 0.6 * period;
    if (samples >= WINDOW) fastCount -= fast[next];
    fast[next] = isFast;
    fastCount += isFast;
    next = (next + 1) % WINDOW;
    samples = std::min(samples + 1, WINDOW);
    if (samples >= WINDOW && fastCount * 3 > WINDOW * 2) vsyncIgnored = true;
  }
  lastStart = now;
}

FramePacer::Wait FramePacer::Next(double now, bool drew, bool input, double dueIn, bool ambient) {
  Wait w;
  const double limit = Limiting() && lastStart >= 0 ? std::max(0.0, lastStart + period - now) : 0.0;
  if (drew && ambient && !input && settings.AmbientRate > 0 && settings.AmbientRate < settings.RefreshRate &&
      lastStart >= 0) {
    // Asleep, not busy: the wait says nothing of the driver's vertical sync.
    lastWasBusy = false;
    w.UntilEvent = true;
    w.Seconds = std::max(limit, lastStart + 1.0 / settings.AmbientRate - now);
    return w;
  }
  if (drew || input || !(dueIn > 0)) {
    lastWasBusy = true;
    w.Seconds = limit;
    return w;
  }
  lastWasBusy = false;
  w.UntilEvent = true;
  w.Seconds = std::max(limit, std::min(dueIn, settings.Heartbeat));
  return w;
}

}  // namespace engine
