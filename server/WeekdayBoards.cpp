/*
 * Works out which weekly generation of a weekday board is live, in local time. CurrentBoard gets
 * the board's weekday from WeekdayOfFactor, steps back to the latest such day and builds the id
 * and expiry from that date. The zone is process-wide state set by UseTimeZone, which has to run
 * before the other functions for its zone to count.
 */
#include "WeekdayBoards.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace jamgrid::server {

namespace {

std::tm LocalTm(TimePoint now) {
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

}  // namespace

std::optional<int> WeekdayOfFactor(int factor) {
  for (int d = 0; d < 7; ++d) {
    if (FACTOR_OF_WEEKDAY[d] == factor) return d;
  }
  return std::nullopt;
}

int LocalWeekday(TimePoint now) { return LocalTm(now).tm_wday; }

BoardId CurrentBoard(int factor, TimePoint now) {
  using namespace std::chrono;
  const std::tm tm = LocalTm(now);
  const int weekday = WeekdayOfFactor(factor).value_or(0);
  // Adding 7 keeps the remainder from going negative. On a Saturday (6), Monday's board (1) gives
  // 12 % 7 = 5 days back; on the board's own weekday the result is 0.
  const int back = (tm.tm_wday - weekday + 7) % 7;
  // Calendar arithmetic on the local date, so a daylight-saving change never shifts the day.
  const sys_days today = year{tm.tm_year + 1900} / month{static_cast<unsigned>(tm.tm_mon + 1)} /
                         day{static_cast<unsigned>(tm.tm_mday)};
  const year_month_day start{today - days{back}};
  BoardId id;
  id.factor = factor;
  // Packs the start date into one number that sorts by date: 26 February 2024 becomes 20240226.
  id.period = static_cast<int>(start.year()) * 10000 + static_cast<int>(static_cast<unsigned>(start.month())) * 100 +
              static_cast<int>(static_cast<unsigned>(start.day()));
  std::tm midnight{};
  midnight.tm_year = static_cast<int>(start.year()) - 1900;
  midnight.tm_mon = static_cast<int>(static_cast<unsigned>(start.month())) - 1;
  midnight.tm_mday = static_cast<int>(static_cast<unsigned>(start.day()));
  // -1 lets mktime decide whether daylight saving applies at that midnight.
  midnight.tm_isdst = -1;
  const int64_t startMs = static_cast<int64_t>(std::mktime(&midnight)) * 1000;
  // A generation is live for a week; one more day covers a lagging clock among several servers.
  id.expiresAtMs = startMs + int64_t{8} * 24 * 3600 * 1000;
  return id;
}

bool UseTimeZone(const std::string& zone, std::string& error) {
  // A leading slash would replace the zone folder in the path join below, and ".." could climb out
  // of it.
  const bool plainName = !zone.empty() && zone.front() != '/' && zone.find("..") == std::string::npos &&
                         zone.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/_+-") ==
                             std::string::npos;
  const char* tzdir = std::getenv("TZDIR");
  const std::filesystem::path file = std::filesystem::path(tzdir && *tzdir ? tzdir : "/usr/share/zoneinfo") / zone;
  std::error_code ec;
  if (!plainName || !std::filesystem::is_regular_file(file, ec)) {
    error = "unknown time zone \"" + zone + "\" (expected a zone name such as Europe/Berlin or UTC)";
    return false;
  }
  // Changes the environment of the whole process, so call it before other threads start.
  setenv("TZ", zone.c_str(), 1);
  tzset();
  return true;
}

std::string PeriodText(int period) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", period / 10000, period / 100 % 100, period % 100);
  return text;
}

}  // namespace jamgrid::server
