// The leaderboard service's answers as every reader of them sees them, and the Date header of the
// time source: any bytes must be read or refused, never crash. A record read once reads the same
// after a second parse.
#include <cstddef>
#include <cstdint>
#include <string>

#include "online/HttpDate.h"
#include "online/LeaderboardResponses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  jamgrid::LeaderboardResponseGetUserRank rank;
  if (jamgrid::ParseLeaderboardResponse(body, rank)) {
    jamgrid::LeaderboardResponseGetUserRank again;
    if (!jamgrid::ParseLeaderboardResponse(body, again) || again.userInfo.rank != rank.userInfo.rank) __builtin_trap();
  }
  jamgrid::LeaderboardResponseGetTotalCount total;
  (void)jamgrid::ParseLeaderboardResponse(body, total);
  jamgrid::LeaderboardResponseRankRange range;
  if (jamgrid::ParseLeaderboardResponse(body, range)) {
    long long sum = 0;
    for (const auto& u : range.userInfosByRange.userInfos) sum += u.score;
    (void)sum;
  }
  (void)jamgrid::ParseHttpDate(body);
  return 0;
}
