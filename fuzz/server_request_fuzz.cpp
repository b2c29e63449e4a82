// libFuzzer target for the server's reading of a leaderboard call: the first byte picks the
// method, the rest up to the first newline is the request target (path and query) and what
// follows is the body. Any input must be read without a crash, and what is accepted must keep
// every rule of a call; the access log line must be written for any target.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "AccessLog.h"
#include "LeaderboardRequest.h"
#include "WeekdayBoards.h"

using namespace jamgrid::server;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size == 0) return 0;
  static const char* METHODS[] = {"GET", "POST", "PUT", "DELETE"};
  const std::string method = METHODS[bytes[0] % 4];
  const std::string rest(reinterpret_cast<const char*>(bytes + 1), size - 1);
  const size_t newline = rest.find('\n');
  const std::string target = rest.substr(0, newline);
  const std::string body = newline == std::string::npos ? "" : rest.substr(newline + 1);

  const ParsedLeaderboardRequest r = ParseLeaderboardRequest(method, target, body);
  if (r.status == ParsedLeaderboardRequest::Status::Ok) {
    const LeaderboardRequest& q = r.request;
    if (!target.starts_with(LEADERBOARD_PREFIX) || !WeekdayOfFactor(q.factor)) std::abort();
    switch (q.call) {
      case LeaderboardCall::UserRank:
        if (method != "GET" || !IsValidUserId(q.userId)) std::abort();
        break;
      case LeaderboardCall::RankRange:
        if (method != "GET" || q.start < 1 || q.start > MAX_SCORE || q.size < 1 || q.size > MAX_RANGE_SIZE) std::abort();
        break;
      case LeaderboardCall::UserCount:
        if (method != "GET") std::abort();
        break;
      case LeaderboardCall::PostScore:
        if (method != "POST" || !IsValidUserId(q.userId) || q.score < 0 || q.score > MAX_SCORE) std::abort();
        break;
    }
  }
  // The key never survives masking: the part after "/appkeys/" up to the next separator is gone.
  const std::string masked = MaskAppKey(target);
  const size_t at = target.find("/appkeys/");
  if (at != std::string::npos && masked.compare(at + 9, 3, "***") != 0) std::abort();
  AccessRecord record{"2026-12-24T00:00:00.000Z", "127.0.0.1", method, target, 200, 1.0};
  (void)AccessLog::Line(record);
  return 0;
}
