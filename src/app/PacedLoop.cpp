/*
 * Steps the engine until a quit is requested, swapping the window only after a frame that drew.
 * After each step the pacer gets the time, whether the frame was drawn, whether there was input
 * and when the next frame is due, and its answer decides between waiting for an event, sleeping,
 * or going straight on. Work posted from other threads ends an event wait through a wake hook,
 * which is installed before the loop and removed after it.
 */
#include "app/PacedLoop.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/FramePacer.h"
#include "engine/platform/Log.h"
#include "engine/render/SceneRenderer.h"
#include "engine/sdl/SdlPlatform.h"
#include "engine/sdl/SdlWindow.h"

namespace jamgrid {

namespace {

// Seconds on a clock that never steps back; its zero point is arbitrary, so only differences
// between two readings mean anything.
double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Once-a-second counts for JAMGRID_TRACE_PACING.
struct PacingTrace {
  bool on = std::getenv("JAMGRID_TRACE_PACING") != nullptr;
  double since = Now();
  int ran = 0, drawn = 0;
  std::string awake;
  void Frame(bool drew, const char* reason) {
    if (!on) return;
    ++ran;
    drawn += drew;
    // The test is a substring search, so a reason contained in text already listed is not added
    // again.
    if (*reason && awake.find(reason) == std::string::npos) awake += std::string(awake.empty() ? "" : ", ") + reason;
    const double now = Now();
    if (now - since < 1) return;
    std::fprintf(stderr, "pacing: %d frames run, %d drawn in %.2f s; awake for: %s\n", ran, drawn, now - since,
                 awake.empty() ? "nothing" : awake.c_str());
    since = now;
    ran = drawn = 0;
    awake.clear();
  }
};

}  // namespace

void RunPacedLoop(engine::Engine& eng, engine::SdlWindow& window, engine::SceneRenderer& renderer,
                  const PacedLoopHooks& hooks) {
  renderer.SkipUnchangedFrames = true;
  // Work handed over from another thread wakes a sleeping loop.
  eng.MainThread().SetWakeHook(engine::SdlWakeEventLoop);
  engine::FramePacer pacer({.RefreshRate = window.RefreshRate(), .VSync = window.VSyncOn()});
  engine::Log::Info("frames at " + std::to_string(static_cast<int>(pacer.GetSettings().RefreshRate + 0.5)) +
                    " Hz, " + (window.VSyncOn() ? "with the driver's vertical sync" : "held by a frame limiter") +
                    "; a still screen draws nothing");
  bool limiting = pacer.Limiting();
  PacingTrace trace;
  while (!eng.QuitRequested()) {
    pacer.FrameStarted(Now());
    eng.Step();
    if (hooks.AfterFrame) hooks.AfterFrame(eng);
    const bool drew = renderer.DrewLastFrame();
    if (drew) window.Swap();
    // A quit raised by the step or the hook must leave here, before the wait below can hold the
    // loop for an event.
    if (eng.QuitRequested()) break;
    const engine::FramePacer::Wait wait = pacer.Next(Now(), drew, eng.HadInput(), eng.SecondsUntilNextFrame());
    trace.Frame(drew, eng.AwakeReason());
    if (pacer.Limiting() != limiting) {
      limiting = pacer.Limiting();
      engine::Log::Info("the driver's vertical sync does not wait for the display here; a frame limiter holds frames "
                        "to " + std::to_string(static_cast<int>(pacer.GetSettings().RefreshRate + 0.5)) + " Hz");
    }
    if (wait.UntilEvent)
      engine::SdlWaitForEvent(wait.Seconds);
    else if (wait.Seconds > 0)
      std::this_thread::sleep_for(std::chrono::duration<double>(wait.Seconds));
  }
  eng.MainThread().SetWakeHook(nullptr);
}

}  // namespace jamgrid
