#pragma once
// The leaderboard service's JSON answers, read by member name. Members a body lacks keep their
// defaults (0, false, empty) and unknown members are ignored; a body that is not JSON, not an
// object, or holds a member of the wrong type is not a record of its kind and is refused.
#include <string>
#include <vector>

namespace jamgrid {

struct LeaderboardResponseHeader {
  int resultCode = 0;
  std::string resultMessage;
  bool isSuccessful = false;
};

struct LeaderboardResponseRankUserInfo {
  int resultCode = 0;
  std::string userId;
  int score = 0;
  int rank = 0;  // 0 or less: the user has no entry
  int preRank = 0;
  std::string extra;
  std::string date;
};

struct LeaderboardResponseGetUserRank {
  LeaderboardResponseHeader header;
  long long transactionId = 0;
  LeaderboardResponseRankUserInfo userInfo;
};

struct LeaderboardResponseTotalCountInfo {
  int resultCode = 0;
  int totalCount = 0;
};

struct LeaderboardResponseGetTotalCount {
  LeaderboardResponseHeader header;
  long long transactionId = 0;
  LeaderboardResponseTotalCountInfo resultInfo;
};

struct LeaderboardResponseUserInfosByRange {
  int resultCode = 0;
  int factor = 0;
  std::vector<LeaderboardResponseRankUserInfo> userInfos;  // in rank order
};

struct LeaderboardResponseRankRange {
  LeaderboardResponseHeader header;
  long long transactionId = 0;
  LeaderboardResponseUserInfosByRange userInfosByRange;
};

// Each fills `out` and returns true when `body` reads as the record; false leaves `out` unspecified.
bool ParseLeaderboardResponse(const std::string& body, LeaderboardResponseGetUserRank& out);
bool ParseLeaderboardResponse(const std::string& body, LeaderboardResponseGetTotalCount& out);
bool ParseLeaderboardResponse(const std::string& body, LeaderboardResponseRankRange& out);

}  // namespace jamgrid
