// The seven weekday boards and the week they currently hold, in the server's time zone.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "LeaderboardStore.h"

namespace jamgrid::server {

using TimePoint = std::chrono::system_clock::time_point;
// The server's clock; tests inject their own.
using Clock = std::function<TimePoint()>;

// Board factor of each weekday, Sunday = 0 … Saturday = 6 (Tuesday's board is 9, not 2).
inline constexpr int FACTOR_OF_WEEKDAY[7] = {7, 1, 9, 3, 4, 5, 6};
inline constexpr const char* WEEKDAY_NAMES[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                 "Thursday", "Friday", "Saturday"};

std::optional<int> WeekdayOfFactor(int factor);

// Local weekday (Sunday = 0) of a moment.
int LocalWeekday(TimePoint now);

// The generation of a board at `now`: it began at 00:00 of the latest local day, today included,
// that falls on the board's weekday. `factor` must be a board factor.
BoardId CurrentBoard(int factor, TimePoint now);

// Uses an IANA zone name ("Europe/Berlin", "UTC") for all local times of this process. Returns
// false with a reason when the zone is unknown; nothing changes then.
bool UseTimeZone(const std::string& zone, std::string& error);

// yyyymmdd as "yyyy-mm-dd", for the page.
std::string PeriodText(int period);

}  // namespace jamgrid::server
