#pragma once
// Wall-clock times of the device and their stored text form "yyyy/MM/dd-HH:mm:ss", written and read
// the same way whatever the device language, so a stored time always reads back.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace jamgrid {

// A local wall-clock time (no time zone attached), to the millisecond.
using LocalTime = std::chrono::local_time<std::chrono::milliseconds>;
// A source of the current local time: the device clock, or a fixed clock in tests.
using LocalClock = std::function<LocalTime()>;
// A uniform random integer r with minInclusive <= r < maxExclusive.
using RandomRange = std::function<int(int minInclusive, int maxExclusive)>;

inline constexpr const char* DATE_TIME_PATTERN = "yyyy/MM/dd-HH:mm:ss";

// The device's local time now.
LocalTime DeviceLocalNow();
// A generator seeded once from the system's entropy source.
RandomRange MakeDefaultRandom();

// "2024/01/31-09:05:07"; fractions of a second are dropped.
std::string FormatDateTime(LocalTime time);
// Reads exactly the form FormatDateTime writes; nothing for any other text or an impossible date.
std::optional<LocalTime> ParseDateTime(const std::string& text);
// A local time from its parts, for callers and tests that name a moment.
LocalTime MakeLocalTime(int year, int month, int day, int hour, int minute, int second);

}  // namespace jamgrid
