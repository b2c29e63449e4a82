// Reading a leaderboard call from outside input: the request target (path and query, still
// percent-encoded) and the body. Nothing here touches a store.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace jamgrid::server {

inline constexpr std::string_view LEADERBOARD_PREFIX = "/leaderboard/v2.0/appkeys/";
inline constexpr int64_t MAX_SCORE = 2147483647;  // 2^31 − 1
inline constexpr int64_t MAX_RANGE_SIZE = 200;
inline constexpr size_t MAX_USER_ID_LENGTH = 128;

enum class LeaderboardCall { UserRank, UserCount, RankRange, PostScore };

struct LeaderboardRequest {
  LeaderboardCall call = LeaderboardCall::UserCount;
  int factor = 0;
  std::string userId;
  int64_t start = 0;
  int64_t size = 0;
  int64_t score = 0;
};

struct ParsedLeaderboardRequest {
  enum class Status { Ok, BadRequest, NotFound, MethodNotAllowed };
  // The key segment of the path, empty when missing. Checked before anything else is looked at.
  std::string appKey;
  Status status = Status::NotFound;
  std::string message;  // why it was refused, for the answer's header
  std::string allow;    // for MethodNotAllowed: the methods the path takes
  LeaderboardRequest request;
};

// True for every target under the leaderboard prefix (even malformed ones).
bool IsLeaderboardTarget(std::string_view target);

ParsedLeaderboardRequest ParseLeaderboardRequest(std::string_view method, std::string_view target,
                                                 std::string_view body);

bool IsValidUserId(std::string_view userId);
// A plain application key: 16 letters and digits.
bool IsWellFormedAppKey(std::string_view key);

// The target with the application key replaced by "***", for logs.
std::string MaskAppKey(std::string_view target);

// Percent-decoding; false on a broken escape. `plusIsSpace` for query components.
bool PercentDecode(std::string_view in, std::string& out, bool plusIsSpace);

}  // namespace jamgrid::server
