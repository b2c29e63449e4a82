/*
 * Supplies identifiers, the data folder, the local clock and random numbers. The device and player
 * identifiers hash the machine id with different prefixes; without a machine id both come from one
 * random id kept in the data folder, and are then equal. Each is worked out once and held in a
 * static for the run. Clock readers share one process-wide pointer, with the system clock behind
 * it when none is set.
 */
#include "engine/platform/Platform.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <system_error>

#include <unistd.h>

#include <openssl/sha.h>

#include "engine/platform/Log.h"

namespace engine {

const char* AppVersion() {
#ifdef JAMGRID_VERSION
  return JAMGRID_VERSION;
#else
  return "0.0.0";
#endif
}

std::filesystem::path DataDirectory() {
  // A variable set to an empty string counts as unset. SqlitePreferenceStore::DefaultFolder
  // follows the same first two choices but throws where this falls back to the temporary folder.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "jamgrid";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "jamgrid";
  return std::filesystem::temp_directory_path() / "jamgrid";
}

namespace {

// The first 128 bits of SHA-256 over the text, as 32 lower-case hex digits: enough to keep ids
// apart, and one-way, so the machine id cannot be recovered from the id a server sees.
std::string Digest128(const std::string& text) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  static const char* HEX = "0123456789abcdef";
  std::string out(32, '0');
  for (size_t i = 0; i < 16; ++i) {
    // High half first: byte 0x3f becomes '3' then 'f'.
    out[2 * i] = HEX[digest[i] >> 4];
    out[2 * i + 1] = HEX[digest[i] & 0xf];
  }
  return out;
}

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

// Accepts just the form Digest128 produces, so a cut-short or edited device-id file is replaced
// with a new id.
bool IsIdentifier(const std::string& s) {
  if (s.size() != 32) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

std::string DeviceIdentifierFromMachineId(const std::string& machineId) {
  // Trimming gives the same id with or without the file's final newline. The prefix is part of the
  // hash: changing it changes the id of every device that has a machine id.
  return Digest128("jamgrid-device-id:" + Trim(machineId));
}

std::string StoredDeviceIdentifier(const std::filesystem::path& dataDir) {
  const std::filesystem::path file = dataDir / "device-id";
  {
    std::ifstream in(file);
    std::string line;
    if (in && std::getline(in, line) && IsIdentifier(Trim(line))) return Trim(line);
  }
  std::error_code ec;
  // The error is not checked here; a folder that could not be made shows up when the temporary
  // file fails to open.
  std::filesystem::create_directories(dataDir, ec);
  std::random_device rd;
  std::string seed;
  // The separator keeps neighbouring draws distinct: 12 then 3 and 1 then 23 would otherwise give
  // the same text.
  for (int i = 0; i < 8; ++i) seed += std::to_string(rd()) + ":";
  const std::string id = Digest128(seed);
  // The id is written beside the target and renamed into place after the stream closes, so an
  // interrupted write leaves device-id untouched.
  const std::filesystem::path temp = dataDir / "device-id.tmp";
  {
    std::ofstream out(temp, std::ios::trunc);
    if (!(out << id << "\n")) return "";
  }
  std::filesystem::rename(temp, file, ec);
  if (ec) return "";
  return id;
}

std::string PlayerIdentifierFromMachineId(const std::string& machineId, uint64_t osUserId) {
  // For machine id "abc" and user 1000 the hashed text is "jamgrid-player-id:abc:1000".
  return Digest128("jamgrid-player-id:" + Trim(machineId) + ":" + std::to_string(osUserId));
}

namespace {

std::string MachineId() {
  // The second path is tried only when the first is unreadable or its first line is blank.
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::ifstream in(path);
    std::string line;
    if (in && std::getline(in, line) && !Trim(line).empty()) return Trim(line);
  }
  return "";
}

}  // namespace

std::string PlayerUniqueIdentifier() {
  static const std::string id = [] {
    const std::string machine = MachineId();
    if (!machine.empty()) return PlayerIdentifierFromMachineId(machine, static_cast<uint64_t>(::getuid()));
    return DeviceUniqueIdentifier();  // kept in this account's data folder: one per person already
  }();
  return id;
}

std::string DeviceUniqueIdentifier() {
  static const std::string id = [] {
    if (const std::string machine = MachineId(); !machine.empty()) return DeviceIdentifierFromMachineId(machine);
    std::string stored = StoredDeviceIdentifier(DataDirectory());
    if (!stored.empty()) return stored;
    Log::Error("no machine id and no writable data folder; the device identifier changes every run");
    return Digest128(std::to_string(std::random_device{}()) + std::to_string(std::time(nullptr)));
  }();
  return id;
}

int SystemLocalClock::UtcOffsetMinutes(TimePoint at) const {
  const std::time_t t = std::chrono::system_clock::to_time_t(at);
  std::tm local{};
  localtime_r(&t, &local);
  // tm_gmtoff is in seconds east of UTC: 19800 gives 330, and -18000 gives -300.
  return static_cast<int>(local.tm_gmtoff / 60);
}

namespace {
SystemLocalClock& SystemClockInstance() {
  static SystemLocalClock clock;
  return clock;
}
// Returns a reference to the pointer itself, so SetDeviceClock can assign through it.
LocalClock*& CurrentClock() {
  static LocalClock* clock = nullptr;
  return clock;
}
}  // namespace

LocalClock& DeviceClockNow() {
  LocalClock* c = CurrentClock();
  return c ? *c : SystemClockInstance();
}

// Ownership stays with the caller: the clock must outlive its use here, or be taken out with
// nullptr first.
void SetDeviceClock(LocalClock* clock) { CurrentClock() = clock; }

// Two 32-bit draws fill the low and high halves of the 64-bit seed.
Random::Random() : engine_(std::random_device{}() ^ (static_cast<uint64_t>(std::random_device{}()) << 32)) {}

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // The distribution includes both ends, hence the -1: Range(0, 6) gives 0 to 5. The check above
  // rules out an empty range and keeps the subtraction from overflowing.
  std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
  return d(engine_);
}

float Random::Value() {
  std::uniform_real_distribution<float> d(0.0f, 1.0f);
  return d(engine_);
}

Random& Random::Shared() {
  static Random shared;
  return shared;
}

}  // namespace engine
