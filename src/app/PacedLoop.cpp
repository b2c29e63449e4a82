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

// A frame drawn in parts (not the whole screen: no turn, no screen change) this long after the
// last input is ambient animation; a screen's answer to a tap keeps the display's rate.
constexpr double AMBIENT_AFTER_INPUT = 0.5;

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
  double area = 0;  // of the screen, summed over the frames drawn
  std::string awake;
  void Frame(bool drew, const char* reason, double drawnArea) {
    if (!on) return;
    ++ran;
    drawn += drew;
    if (drew) area += drawnArea;
    if (*reason && awake.find(reason) == std::string::npos) awake += std::string(awake.empty() ? "" : ", ") + reason;
    const double now = Now();
    if (now - since < 1) return;
    std::fprintf(stderr, "pacing: %d frames run, %d drawn (%.0f %% of the screen each) in %.2f s; awake for: %s\n", ran,
                 drawn, drawn ? 100 * area / drawn : 0.0, now - since, awake.empty() ? "nothing" : awake.c_str());
    since = now;
    ran = drawn = 0;
    area = 0;
    awake.clear();
  }
};

}  // namespace

void RunPacedLoop(engine::Engine& eng, engine::SdlWindow& window, engine::SceneRenderer& renderer,
                  const PacedLoopHooks& hooks) {
  renderer.SkipUnchangedFrames = true;
  renderer.RedrawChangedOnly = true;
  // Work handed over from another thread wakes a sleeping loop.
  eng.MainThread().SetWakeHook(engine::SdlWakeEventLoop);
  // On a software renderer an idle screen's glow and particles move at half the display's rate:
  // every frame there costs the player's cores (a laptop's battery), and slow ambient motion
  // reads the same at 30 frames a second.
  const bool software = window.SoftwareRenderer();
  engine::FramePacer pacer({.RefreshRate = window.RefreshRate(),
                            .VSync = window.VSyncOn(),
                            .AmbientRate = software ? window.RefreshRate() / 2 : 0});
  if (software) engine::Log::Info("a software renderer: ambient animation at half the display's rate");
  engine::Log::Info("frames at " + std::to_string(static_cast<int>(pacer.GetSettings().RefreshRate + 0.5)) +
                    " Hz, " + (window.VSyncOn() ? "with the driver's vertical sync" : "held by a frame limiter") +
                    "; a still screen draws nothing");
  bool limiting = pacer.Limiting();
  PacingTrace trace;
  bool firstShown = false;
  double lastInput = Now();
  while (!eng.QuitRequested()) {
    pacer.FrameStarted(Now());
    eng.Step();
    if (hooks.AfterFrame) hooks.AfterFrame(eng);
    const bool drew = renderer.DrewLastFrame();
    if (drew) window.Swap();
    if (drew && !firstShown && renderer.DrewCameras()) {
      // For bench_startup_bench, which times a launch to the first frame of the game on the
      // screen (the backdrop; the loading scene before it has no camera and clears to black).
      firstShown = true;
      if (std::getenv("JAMGRID_TRACE_STARTUP")) {
        std::fputs("first frame drawn\n", stderr);
        std::fflush(stderr);
      }
    }
    if (eng.QuitRequested()) break;
    double part = 0;
    for (const glm::ivec4& r : renderer.LastRedrawnRects()) part += double(r.z) * r.w;
    const double screen = std::max(1.0, double(eng.GetScreen().Width) * eng.GetScreen().Height);
    if (eng.HadInput()) lastInput = Now();
    const bool ambient = drew && part < screen && Now() - lastInput > AMBIENT_AFTER_INPUT;
    const engine::FramePacer::Wait wait =
        pacer.Next(Now(), drew, eng.HadInput(), eng.SecondsUntilNextFrame(), ambient);
    trace.Frame(drew, eng.AwakeReason(), part / screen);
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
