/*
 * Reads the device clock as local wall-clock time, converts such times to and from fixed-width
 * text, and supplies a seeded random source. FormatDateTime and ParseDateTime must agree on the
 * 19-character layout, since changing one alone makes stored times unreadable. ParseDateTime
 * checks shape and ranges before it hands the parts to MakeLocalTime, which checks nothing.
 */
#include "player/DateTimeText.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <random>

namespace jamgrid {

using namespace std::chrono;

LocalTime DeviceLocalNow() {
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  // tm_gmtoff is the zone offset in effect at that moment, daylight saving included.
  const auto sinceEpoch = duration_cast<milliseconds>(now.time_since_epoch());
  return LocalTime{sinceEpoch + seconds{local.tm_gmtoff}};
}

RandomRange MakeDefaultRandom() {
  // Copies of the returned function share this one generator through the pointer; a generator
  // captured by value would be duplicated with the function, and the copies would repeat the same
  // numbers.
  auto generator = std::make_shared<std::mt19937>(std::random_device{}());
  return [generator](int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    std::uniform_int_distribution<int> pick(minInclusive, maxExclusive - 1);
    return pick(*generator);
  };
}

std::string FormatDateTime(LocalTime time) {
  // floor rounds towards the past, so a time before 1970 still leaves a time of day from 0 up to
  // 24 hours.
  const auto day = floor<days>(time);
  const year_month_day ymd{day};
  const hh_mm_ss<seconds> tod{floor<seconds>(time - day)};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d/%02u/%02u-%02d:%02d:%02d", int(ymd.year()),
                unsigned(ymd.month()), unsigned(ymd.day()), int(tod.hours().count()),
                int(tod.minutes().count()), int(tod.seconds().count()));
  return buf;
}

std::optional<LocalTime> ParseDateTime(const std::string& text) {
  // Fixed width: 4 + 1 + 2 + 1 + 2 + 1 + 2 + 1 + 2 + 1 + 2.
  static const std::string shape = "dddd/dd/dd-dd:dd:dd";
  if (text.size() != shape.size()) return std::nullopt;
  for (size_t i = 0; i < shape.size(); ++i) {
    const char c = text[i];
    if (shape[i] == 'd' ? (c < '0' || c > '9') : c != shape[i]) return std::nullopt;
  }
  auto num = [&](size_t at, size_t len) { return std::stoi(text.substr(at, len)); };
  const int y = num(0, 4), mo = num(5, 2), d = num(8, 2), h = num(11, 2), mi = num(14, 2),
            s = num(17, 2);
  const year_month_day ymd{year{y}, month{unsigned(mo)}, day{unsigned(d)}};
  // ok() turns down dates the digit check lets through, such as 2023/02/29 or month 00.
  if (!ymd.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
  return MakeLocalTime(y, mo, d, h, mi, s);
}

LocalTime MakeLocalTime(int y, int mo, int d, int h, int mi, int s) {
  const local_days day{year{y} / month{unsigned(mo)} / std::chrono::day{unsigned(d)}};
  return LocalTime{day} + hours{h} + minutes{mi} + seconds{s};
}

}  // namespace jamgrid
