/*
 * Reads a fixed-width HTTP date by position: the separators are checked first, then names and
 * digits are taken from known offsets, and the calendar and clock ranges are tested last.
 */
#include "online/HttpDate.h"

#include <array>
#include <cctype>

namespace jamgrid {

namespace {

// Reads exactly `n` digits from `at`; signs and spaces fail, so " 6" is no day. On failure `out`
// may hold a partial value.
bool Digits(std::string_view s, size_t at, size_t n, int& out) {
  if (at + n > s.size()) return false;
  out = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

}  // namespace

std::optional<std::chrono::sys_seconds> ParseHttpDate(std::string_view s) {
  using namespace std::chrono;
  static constexpr std::array<std::string_view, 7> days = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr std::array<std::string_view, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // "Sun, 06 Nov 1994 08:49:37 GMT": exactly 29 characters.
  if (s.size() != 29 || s.substr(3, 2) != ", " || s[7] != ' ' || s[11] != ' ' || s[16] != ' ' || s[19] != ':' ||
      s[22] != ':' || s.substr(25) != " GMT")
    return std::nullopt;
  int dayIndex = -1;
  for (size_t i = 0; i < days.size(); ++i)
    if (s.substr(0, 3) == days[i]) dayIndex = static_cast<int>(i);
  int monthNumber = 0;
  for (size_t i = 0; i < months.size(); ++i)
    if (s.substr(8, 3) == months[i]) monthNumber = static_cast<int>(i) + 1;
  int d = 0, y = 0, hh = 0, mm = 0, ss = 0;
  if (dayIndex < 0 || monthNumber == 0 || !Digits(s, 5, 2, d) || !Digits(s, 12, 4, y) || !Digits(s, 17, 2, hh) ||
      !Digits(s, 20, 2, mm) || !Digits(s, 23, 2, ss))
    return std::nullopt;
  year_month_day ymd{year{y}, month{static_cast<unsigned>(monthNumber)}, day{static_cast<unsigned>(d)}};
  // ok() rejects days the month lacks, such as 30 Feb, or 29 Feb outside a leap year. A second of
  // 60 passes here for the step below.
  if (!ymd.ok() || hh > 23 || mm > 59 || ss > 60) return std::nullopt;
  // A leap second reads as the last second of its minute.
  if (ss == 60) ss = 59;
  const sys_days date{ymd};
  // Midnight UTC plus the clock time: 01:02:03 adds 3723 seconds.
  return sys_seconds{date} + hours{hh} + minutes{mm} + seconds{ss};
}

}  // namespace jamgrid
