#pragma once
// How a window's frame loop spends the time between frames.
//
// While something moves, frames follow the display: the driver's vertical sync when it really
// waits for the display, else a limiter that holds frames to the display's rate (a driver may
// accept a swap interval and still return at once, as software GL under Xvfb does; the pacer
// watches the frame times and takes over). When a frame drew nothing new, no input came and the
// engine has nothing due, the loop sleeps until an event arrives or the next timed task is due,
// but never longer than the heartbeat, so game code that watches the clock in Update (a
// countdown label) still runs a few times a second and game time keeps up with real time.
//
// Pure logic on a clock the caller reads, so it is tested without a window.
#include <array>
#include <cstddef>

namespace engine {

class FramePacer {
 public:
  struct Settings {
    double RefreshRate = 60;     // the display's frames per second
    bool VSync = false;          // the driver accepted a swap interval of 1
    double Heartbeat = 0.25;     // longest sleep on a still screen, seconds
    // Frames per second of ambient animation (a glow pulsing, particles: frames that redraw a
    // small part of the screen with no input), below the display's rate where every frame costs
    // much (a software renderer); 0 or at least the display's rate: at the display's rate. Input
    // ends the wait at once, so dragging and tapping keep the display's rate.
    double AmbientRate = 0;
  };
  struct Wait {
    double Seconds = 0;          // how long to wait before the next frame
    bool UntilEvent = false;     // an event may end the wait early (a still screen)
  };

  explicit FramePacer(Settings settings);

  // Call as each frame begins, before Engine::Step.
  void FrameStarted(double now);
  // Call after the frame (and the swap, when it drew). `drew`: the renderer drew a new picture;
  // `input`: events came in this frame; `dueIn`: Engine::SecondsUntilNextFrame.
  // `ambient`: the frame drawn was ambient animation only (see Settings::AmbientRate).
  Wait Next(double now, bool drew, bool input, double dueIn, bool ambient = false);

  // Whether frames are held to the display's rate by the pacer rather than by the driver.
  bool Limiting() const;
  double Period() const { return period; }
  const Settings& GetSettings() const { return settings; }

 private:
  static constexpr size_t WINDOW = 30;  // frames watched to judge the driver's vertical sync
  Settings settings;
  double period;
  double lastStart = -1;
  bool lastWasBusy = false;  // the frame before ran at once after its predecessor (no idle sleep)
  std::array<bool, WINDOW> fast{};  // busy frames that came much sooner than the display's period
  size_t samples = 0;
  size_t fastCount = 0;
  size_t next = 0;
  bool vsyncIgnored = false;
};

}  // namespace engine
