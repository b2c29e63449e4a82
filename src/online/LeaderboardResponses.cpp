/*
 * Turns a leaderboard reply body into one of three record structs, reporting bad input through the
 * return value. Each ParseLeaderboardResponse clears its record, parses the text into a JSON
 * object and walks it with a chain of readers joined by &&, so the first refusal ends the walk.
 * Read handles plain members and ReadObject hands a nested object to the matching Fill function,
 * whose verdict travels back up unchanged.
 */
#include "online/LeaderboardResponses.h"

#include <limits>

#include <nlohmann/json.hpp>

namespace jamgrid {

namespace {

using json = nlohmann::json;

// Readers of one member: absent keeps the default, a wrong type refuses the record.
bool Read(const json& o, const char* name, int& out) {
  auto it = o.find(name);
  // A JSON null counts as absent here and in the other readers, so `out` keeps what it held.
  if (it == o.end() || it->is_null()) return true;
  if (!it->is_number_integer()) return false;
  // The library stores parsed non-negative integers as unsigned, so they are compared as unsigned:
  // 3000000000 exceeds 2147483647 and is refused, while -5 takes the signed path below. A number
  // written as 1.0 is a float and was already refused.
  if (it->is_number_unsigned()) {
    const auto v = it->get<uint64_t>();
    if (v > static_cast<uint64_t>(std::numeric_limits<int>::max())) return false;
    out = static_cast<int>(v);
    return true;
  }
  const auto v = it->get<int64_t>();
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
  out = static_cast<int>(v);
  return true;
}

bool Read(const json& o, const char* name, long long& out) {
  auto it = o.find(name);
  if (it == o.end() || it->is_null()) return true;
  if (!it->is_number_integer()) return false;
  // Only an unsigned value can exceed the signed range; 9223372036854775808 is one too large and
  // is refused instead of wrapping to a negative.
  if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<long long>::max()))
    return false;
  out = it->get<long long>();
  return true;
}

bool Read(const json& o, const char* name, bool& out) {
  auto it = o.find(name);
  if (it == o.end() || it->is_null()) return true;
  if (!it->is_boolean()) return false;
  out = it->get<bool>();
  return true;
}

bool Read(const json& o, const char* name, std::string& out) {
  auto it = o.find(name);
  if (it == o.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

// A nested record: absent keeps the default; present must be an object.
template <typename T, typename Fill>
bool ReadObject(const json& o, const char* name, T& out, Fill fill) {
  auto it = o.find(name);
  if (it == o.end() || it->is_null()) return true;
  if (!it->is_object()) return false;
  return fill(*it, out);
}

bool FillHeader(const json& o, LeaderboardResponseHeader& h) {
  return Read(o, "resultCode", h.resultCode) && Read(o, "resultMessage", h.resultMessage) &&
         Read(o, "isSuccessful", h.isSuccessful);
}

bool FillUser(const json& o, LeaderboardResponseRankUserInfo& u) {
  return Read(o, "resultCode", u.resultCode) && Read(o, "userId", u.userId) && Read(o, "score", u.score) &&
         Read(o, "rank", u.rank) && Read(o, "preRank", u.preRank) && Read(o, "extra", u.extra) &&
         Read(o, "date", u.date);
}

bool FillTotal(const json& o, LeaderboardResponseTotalCountInfo& t) {
  return Read(o, "resultCode", t.resultCode) && Read(o, "totalCount", t.totalCount);
}

bool FillRange(const json& o, LeaderboardResponseUserInfosByRange& r) {
  if (!Read(o, "resultCode", r.resultCode) || !Read(o, "factor", r.factor)) return false;
  auto it = o.find("userInfos");
  if (it == o.end() || it->is_null()) return true;
  if (!it->is_array()) return false;
  for (const json& entry : *it) {
    // One bad entry refuses the whole list, so ranks are not silently skipped.
    if (!entry.is_object()) return false;
    // Fresh for each entry: members an entry lacks get defaults, not the previous user's values.
    LeaderboardResponseRankUserInfo u;
    if (!FillUser(entry, u)) return false;
    r.userInfos.push_back(std::move(u));
  }
  return true;
}

// The body as a JSON object, or null.
json Object(const std::string& body) {
  // The last argument turns parse exceptions off; malformed text yields a discarded value, which
  // is not an object and becomes null below.
  json j = json::parse(body, nullptr, false);
  return j.is_object() ? j : json();
}

}  // namespace

bool ParseLeaderboardResponse(const std::string& body, LeaderboardResponseGetUserRank& out) {
  // The readers leave absent members untouched, so a reused record would otherwise keep values
  // from an earlier body.
  out = {};
  json j = Object(body);
  // Absent parts pass, so the body {} is accepted with every member at its default.
  return j.is_object() && ReadObject(j, "header", out.header, FillHeader) &&
         Read(j, "transactionId", out.transactionId) && ReadObject(j, "userInfo", out.userInfo, FillUser);
}

bool ParseLeaderboardResponse(const std::string& body, LeaderboardResponseGetTotalCount& out) {
  out = {};
  json j = Object(body);
  return j.is_object() && ReadObject(j, "header", out.header, FillHeader) &&
         Read(j, "transactionId", out.transactionId) && ReadObject(j, "resultInfo", out.resultInfo, FillTotal);
}

bool ParseLeaderboardResponse(const std::string& body, LeaderboardResponseRankRange& out) {
  out = {};
  json j = Object(body);
  return j.is_object() && ReadObject(j, "header", out.header, FillHeader) &&
         Read(j, "transactionId", out.transactionId) &&
         ReadObject(j, "userInfosByRange", out.userInfosByRange, FillRange);
}

}  // namespace jamgrid
