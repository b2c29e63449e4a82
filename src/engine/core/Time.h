#pragma once
// Frame timing. The engine advances it once per frame, either from a device clock or, in headless
// runs, by a fixed step so that tests are exact and repeatable.
#include <chrono>
#include <cstdint>

namespace engine {

struct TimeState {
  double Time = 0;               // scaled game time since start, seconds
  double DeltaTime = 0;          // scaled length of this frame
  double UnscaledTime = 0;
  double UnscaledDeltaTime = 0;
  double TimeScale = 1;          // 0 freezes game time; unscaled time keeps running
  double MaxDeltaTime = 1.0 / 3; // a longer frame (a stall, a breakpoint) counts as this long
  uint64_t FrameCount = 0;       // frames begun so far; the first frame is 1
};

// Monotonic seconds; injectable so tests can drive real-clock code.
class DeviceClock {
 public:
  virtual ~DeviceClock() = default;
  virtual double Seconds() = 0;
};

class SteadyDeviceClock : public DeviceClock {
 public:
  double Seconds() override {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  }
};

// A clock tests move by hand.
class ManualDeviceClock : public DeviceClock {
 public:
  double Now = 0;
  double Seconds() override { return Now; }
};

}  // namespace engine
