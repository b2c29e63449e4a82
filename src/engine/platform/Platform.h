#pragma once
// Facts about the device and the build the game asks the platform for: a stable device
// identifier, the local wall clock (injectable, so day changes and clock jumps can be tested),
// the app version and uniform random integers.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

namespace engine {

// The app's version as the build stamped it ("0.1.0").
const char* AppVersion();

// Folder for the player's data: $XDG_DATA_HOME/jamgrid, else ~/.local/share/jamgrid. Not created.
std::filesystem::path DataDirectory();

// A stable identifier of this device for this app: 32 lower-case hex digits. Derived from the
// machine id mixed with an app-specific salt, so it stays the same across runs and reinstalls
// but does not give the raw machine id away; without a machine id, a random one is made once
// and kept in `dataDir`/device-id. The same on every call within a run.
std::string DeviceUniqueIdentifier();
// The derivation itself, for tests: machine-id text -> identifier.
std::string DeviceIdentifierFromMachineId(const std::string& machineId);
// Reads or creates the kept random identifier in `dataDir`; "" when the folder cannot be written.
std::string StoredDeviceIdentifier(const std::filesystem::path& dataDir);

// The person playing on this device: the machine id and the OS account (its numeric user id)
// mixed with another salt, in the same 32-hex form, so two accounts on one computer are two
// players. Without a machine id, the random identifier kept in the account's own data folder
// (which is already one per person). The same on every call within a run.
std::string PlayerUniqueIdentifier();
// The derivation itself, for tests: machine-id text and OS user id -> identifier.
std::string PlayerIdentifierFromMachineId(const std::string& machineId, uint64_t osUserId);

// The device's local wall clock. The trusted clock and the daily rules read it through this
// seam; tests move a ManualLocalClock.
class LocalClock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;
  virtual ~LocalClock() = default;
  virtual TimePoint Now() const = 0;
  // Local time minus UTC at `at`, in minutes (daylight saving included).
  virtual int UtcOffsetMinutes(TimePoint at) const = 0;
};

class SystemLocalClock : public LocalClock {
 public:
  TimePoint Now() const override { return std::chrono::system_clock::now(); }
  int UtcOffsetMinutes(TimePoint at) const override;
};

class ManualLocalClock : public LocalClock {
 public:
  TimePoint Current{};
  int OffsetMinutes = 0;
  TimePoint Now() const override { return Current; }
  int UtcOffsetMinutes(TimePoint) const override { return OffsetMinutes; }
  void Advance(std::chrono::seconds s) { Current += s; }
};

// The clock the game reads; the system clock unless a test put another in. Main thread only.
LocalClock& DeviceClockNow();
void SetDeviceClock(LocalClock* clock);  // nullptr restores the system clock

// Uniform random integers. The shared source is seeded from the operating system; tests and
// tools make their own with a fixed seed.
class Random {
 public:
  Random();
  explicit Random(uint64_t seed) : engine_(seed) {}
  // A whole number in [minInclusive, maxExclusive); minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive);
  // An index in [0, n) (0 when n <= 0); the form the model's helpers take.
  int Index(int n) { return Range(0, n); }
  // A float in [0, 1).
  float Value();
  void Seed(uint64_t seed) { engine_.seed(seed); }

  static Random& Shared();

 private:
  std::mt19937_64 engine_;
};

}  // namespace engine
