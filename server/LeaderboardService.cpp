/*
 * Answers leaderboard calls as JSON: the target and body are parsed, the application key is
 * checked, and the call is run against the store's board for the requested factor and the current
 * time. Refusals from the parser become 4xx answers and exceptions from the store become a 503.
 * Success and failure share one header shape, built by the same helper. The service keeps no board
 * state of its own, only the keys, the clock and a reference to the store, which must outlive it.
 */
#include "LeaderboardService.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>

#include <nlohmann/json.hpp>

#include "LeaderboardRequest.h"

namespace jamgrid::server {

namespace {

using Json = nlohmann::ordered_json;

Json Header(bool ok, int code, const std::string& message) {
  return Json{{"resultCode", code}, {"resultMessage", message}, {"isSuccessful", ok}};
}

// Fractions of a second are dropped: 1500 gives "1970-01-01T00:00:01Z". Zero or less means no
// entry and gives an empty string.
std::string Iso8601(int64_t ms) {
  if (ms <= 0) return "";
  const std::time_t t = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

// preRank and extra are constants, not read from the entry.
Json UserInfo(const BoardEntry& e) {
  return Json{{"resultCode", 0},      {"userId", e.userId}, {"score", e.score}, {"rank", e.rank},
              {"preRank", 0},         {"extra", ""},        {"date", Iso8601(e.postedAtMs)}};
}

HttpAnswer Answer(int status, const Json& body) { return HttpAnswer{status, "application/json", body.dump(), {}}; }

// Compares every byte whatever the first difference, so the time taken says nothing about a key.
bool SameKey(std::string_view a, std::string_view b) {
  // Equal lengths are required before the loop, which indexes both views by the size of `a`.
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

// Also used by the HTTP front for its own refusals outside the game-services paths, so clients
// meet one error shape.
std::string ErrorBody(int resultCode, const std::string& message) {
  return Json{{"header", Header(false, resultCode, message)}, {"transactionId", 0}}.dump();
}

LeaderboardService::LeaderboardService(LeaderboardStore& store, std::vector<std::string> appKeys, Clock clock)
    : store(store), appKeys(std::move(appKeys)), clock(std::move(clock)) {}

// Goes through the whole list without stopping at a match, in keeping with SameKey. With no keys
// configured every call is refused.
bool LeaderboardService::IsKnownKey(std::string_view key) const {
  bool known = false;
  for (const std::string& k : appKeys) known |= SameKey(key, k);
  return known;
}

HttpAnswer LeaderboardService::Handle(std::string_view method, std::string_view target, std::string_view body) {
  using Status = ParsedLeaderboardRequest::Status;
  const ParsedLeaderboardRequest parsed = ParseLeaderboardRequest(method, target, body);
  // Comes before the parse status, so a caller without a known key gets 403 whether or not the
  // path exists. A missing or undecodable key arrives here as an empty string.
  if (!IsKnownKey(parsed.appKey)) {
    return HttpAnswer{403, "application/json", ErrorBody(403, "unknown app key"), {}};
  }
  switch (parsed.status) {
    case Status::Ok:
      break;
    case Status::BadRequest:
      return HttpAnswer{400, "application/json", ErrorBody(400, parsed.message), {}};
    case Status::NotFound:
      return HttpAnswer{404, "application/json", ErrorBody(404, parsed.message), {}};
    case Status::MethodNotAllowed:
      return HttpAnswer{405, "application/json", ErrorBody(405, parsed.message), {{"Allow", parsed.allow}}};
  }

  const LeaderboardRequest& q = parsed.request;
  // Read once, so the board chosen and the time stored with a score come from the same instant,
  // even around a change of day.
  const TimePoint now = clock();
  const BoardId board = CurrentBoard(q.factor, now);
  const Json ok = Header(true, 0, "Success");
  try {
    switch (q.call) {
      case LeaderboardCall::UserRank: {
        const std::optional<BoardEntry> e = store.Rank(board, q.userId);
        // A user without an entry is no error: rank 0 tells the game it has not played today.
        const BoardEntry shown = e.value_or(BoardEntry{q.userId, 0, 0, 0});
        return Answer(200, Json{{"header", ok}, {"transactionId", 0}, {"userInfo", UserInfo(shown)}});
      }
      case LeaderboardCall::UserCount: {
        const int64_t n = store.Count(board);
        return Answer(200, Json{{"header", ok},
                                {"transactionId", 0},
                                {"resultInfo", Json{{"resultCode", 0}, {"totalCount", n}}}});
      }
      case LeaderboardCall::RankRange: {
        // Starts as an array so that a range with no entries is sent as [] and not as null.
        Json infos = Json::array();
        for (const BoardEntry& e : store.Range(board, q.start, q.size)) infos.push_back(UserInfo(e));
        return Answer(200, Json{{"header", ok},
                                {"transactionId", 0},
                                {"userInfosByRange",
                                 Json{{"resultCode", 0}, {"factor", q.factor}, {"userInfos", std::move(infos)}}}});
      }
      case LeaderboardCall::PostScore: {
        const int64_t nowMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
        const BoardEntry kept = store.Post(board, q.userId, q.score, nowMs);
        // accepted compares the entry the store returned with this post. If it holds another
        // score, or the same score with an earlier time, this post did not become the entry and
        // accepted is false.
        return Answer(200, Json{{"header", ok},
                                {"transactionId", 0},
                                {"userId", kept.userId},
                                {"score", kept.score},
                                {"accepted", kept.score == q.score && kept.postedAtMs == nowMs}});
      }
    }
  } catch (const std::exception& e) {
    // The details go to the error log only; the client gets the general 503 below, which is
    // reached this way because each case above returns.
    std::cerr << "jamgrid-server: store failure: " << e.what() << std::endl;
  }
  return HttpAnswer{503, "application/json", ErrorBody(503, "storage unavailable"), {}};
}

}  // namespace jamgrid::server
