// The leaderboard calls: key check, input rules, the weekday board of the moment, and the JSON
// records the game reads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "HttpTypes.h"
#include "LeaderboardStore.h"
#include "WeekdayBoards.h"

namespace jamgrid::server {

inline constexpr const char* DUMMY_CLEAR_CUT_USER_ID = "dummy_clear_cut";
inline constexpr int64_t DAILY_PUZZLE_SCORE_MAX = 8640000;

class LeaderboardService {
 public:
  LeaderboardService(LeaderboardStore& store, std::vector<std::string> appKeys, Clock clock);

  // Answers one call under the leaderboard prefix. Never throws: a store failure is a 503.
  HttpAnswer Handle(std::string_view method, std::string_view target, std::string_view body);

  bool IsKnownKey(std::string_view key) const;

 private:
  LeaderboardStore& store;
  std::vector<std::string> appKeys;
  Clock clock;
};

// The answer's result header.
std::string ErrorBody(int resultCode, const std::string& message);

}  // namespace jamgrid::server
