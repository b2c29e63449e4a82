/*
 * Turns a raw request target and body into a checked request, or into a refusal carrying a status
 * and a message. The target is split at '?', its path is cut into segments and decoded, and the
 * shape of the path picks the call. Only then are the factor, the query and the body read, each by
 * its own strict helper. The key segment is stored as soon as it is decoded, so later refusals
 * still carry it and the caller can judge the key first. The functions share no state and report
 * bad input through return values.
 */
#include "LeaderboardRequest.h"

#include <charconv>
#include <map>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "WeekdayBoards.h"

namespace jamgrid::server {

namespace {

using Status = ParsedLeaderboardRequest::Status;

// Gives 0 to 15 for a hex digit of either case and -1 for anything else, which PercentDecode takes
// as a broken escape.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Keeps empty parts and returns at least one, so "a//b" gives "a", "" and "b", and an empty text
// gives one empty part. The parts are views into the given text and must not outlive it.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t from = 0;
  while (true) {
    const size_t at = text.find(separator, from);
    parts.push_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) return parts;
    from = at + 1;
  }
}

// Plain decimal digits only, no sign, no spaces, no overflow.
std::optional<int64_t> ParseDecimal(std::string_view text) {
  // 18 digits reach at most 999999999999999999, which fits int64_t, so the conversion below cannot
  // overflow and its result needs no check. Leading zeros pass: "007" is 7.
  if (text.empty() || text.size() > 18) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Takes the half-filled request and hands it back with the refusal added, so an appKey already
// read survives.
ParsedLeaderboardRequest Refuse(ParsedLeaderboardRequest r, Status status, std::string message) {
  r.status = status;
  r.message = std::move(message);
  return r;
}

ParsedLeaderboardRequest WrongMethod(ParsedLeaderboardRequest r, std::string allow) {
  r.allow = std::move(allow);
  return Refuse(std::move(r), Status::MethodNotAllowed, "method not allowed");
}

// Accepts an object with a required score and an optional transactionId, whose value is checked
// for type but not kept. On false, `why` holds the message for the client.
bool ReadScoreBody(std::string_view body, int64_t& score, std::string& why) {
  // The false turns exceptions off: broken JSON comes back as a discarded value, tested on the
  // next line.
  const nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    why = "body must be a JSON object";
    return false;
  }
  bool haveScore = false;
  for (const auto& [name, value] : doc.items()) {
    if (name == "score") {
      // A number written as 5.0 is a float to the parser and is refused, even though its value is
      // whole.
      if (!value.is_number_integer()) {
        why = "score must be an integer";
        return false;
      }
      // The parser stores non-negative integers as unsigned. Comparing those as uint64_t matters,
      // since a value above the int64_t range could turn negative if read as signed first.
      if (value.is_number_unsigned() ? value.get<uint64_t>() > static_cast<uint64_t>(MAX_SCORE)
                                     : (value.get<int64_t>() < 0 || value.get<int64_t>() > MAX_SCORE)) {
        why = "score must be between 0 and 2147483647";
        return false;
      }
      score = value.get<int64_t>();
      haveScore = true;
    } else if (name == "transactionId") {
      if (!value.is_number_integer()) {
        why = "transactionId must be an integer";
        return false;
      }
    } else {
      why = "unexpected member \"" + name + "\"";
      return false;
    }
  }
  if (!haveScore) {
    why = "score is missing";
    return false;
  }
  return true;
}

}  // namespace

// Decodes in one pass, so "%41" becomes 4 * 16 + 1 = 65, 'A', while "%2541" becomes "%41" and is
// not decoded again. After a false return `out` may hold the part decoded so far.
bool PercentDecode(std::string_view in, std::string& out, bool plusIsSpace) {
  out.clear();
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (c == '%') {
      // Both hex digits must lie inside the input; "%4" at the end is refused here before in[i +
      // 2] could read past it.
      if (i + 2 >= in.size()) return false;
      const int hi = HexValue(in[i + 1]);
      const int lo = HexValue(in[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return true;
}

// Wider than LEADERBOARD_PREFIX: a target with another version passes here, yet
// ParseLeaderboardRequest answers it with NotFound.
bool IsLeaderboardTarget(std::string_view target) { return target.starts_with("/leaderboard/"); }

// Expects the decoded id. The character ranges are written out, so the locale has no say and bytes
// outside ASCII are refused.
bool IsValidUserId(std::string_view userId) {
  if (userId.empty() || userId.size() > MAX_USER_ID_LENGTH) return false;
  for (char c : userId) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// Stricter than a user id: '_', '-' and '.' are not allowed.
bool IsWellFormedAppKey(std::string_view key) {
  if (key.size() != 16) return false;
  for (char c : key) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!ok) return false;
  }
  return true;
}

// Works on the raw target without parsing it, so malformed calls are masked too. The key runs from
// after "/appkeys/" (9 characters) to the next '/', '?' or '#', or to the end; a target without
// that marker comes back unchanged.
std::string MaskAppKey(std::string_view target) {
  const size_t at = target.find("/appkeys/");
  if (at == std::string_view::npos) return std::string(target);
  const size_t keyStart = at + 9;
  const size_t keyEnd = target.find_first_of("/?#", keyStart);
  std::string masked(target.substr(0, keyStart));
  masked += "***";
  if (keyEnd != std::string_view::npos) masked += target.substr(keyEnd);
  return masked;
}

ParsedLeaderboardRequest ParseLeaderboardRequest(std::string_view method, std::string_view target,
                                                 std::string_view body) {
  ParsedLeaderboardRequest r;
  const size_t queryAt = target.find('?');
  // Without a '?', queryAt is npos and substr takes the whole target.
  const std::string_view rawPath = target.substr(0, queryAt);
  const std::string_view rawQuery = queryAt == std::string_view::npos ? std::string_view() : target.substr(queryAt + 1);
  if (!rawPath.starts_with(LEADERBOARD_PREFIX)) return Refuse(std::move(r), Status::NotFound, "no such call");

  // Segments are split before decoding, so an escaped '/' can never move a boundary.
  const std::vector<std::string_view> raw = Split(rawPath.substr(LEADERBOARD_PREFIX.size()), '/');
  std::vector<std::string> seg;
  for (std::string_view part : raw) {
    std::string decoded;
    if (!PercentDecode(part, decoded, false)) {
      if (seg.empty()) return r;  // a broken key is a missing key
      return Refuse(std::move(r), Status::BadRequest, "malformed escape in path");
    }
    seg.push_back(std::move(decoded));
  }
  // Split returns at least one part, so seg[0] exists even when nothing follows the prefix; the
  // key is then empty.
  r.appKey = seg[0];
  // {key}/factors/{factor}/users | user-count | users/{id}/score
  if (seg.size() < 4 || seg[1] != "factors") return Refuse(std::move(r), Status::NotFound, "no such call");
  // The counts are exact, so a trailing slash, which adds an empty segment, matches none of the
  // three shapes.
  const bool rankOrRange = seg.size() == 4 && seg[3] == "users";
  const bool count = seg.size() == 4 && seg[3] == "user-count";
  const bool post = seg.size() == 6 && seg[3] == "users" && seg[5] == "score";
  if (!rankOrRange && !count && !post) return Refuse(std::move(r), Status::NotFound, "no such call");
  // Tested after the shape, so a wrong method on a known path gets the allowed one back instead of
  // NotFound.
  if (post && method != "POST") return WrongMethod(std::move(r), "POST");
  if (!post && method != "GET") return WrongMethod(std::move(r), "GET");

  const std::optional<int64_t> factor = ParseDecimal(seg[2]);
  // The cap at 1000 comes before the cast, so a long number cannot wrap into a valid factor when
  // narrowed to int.
  if (!factor || *factor > 1000 || !WeekdayOfFactor(static_cast<int>(*factor))) {
    return Refuse(std::move(r), Status::BadRequest, "unknown factor");
  }
  r.request.factor = static_cast<int>(*factor);

  std::map<std::string, std::string> params;
  if (!rawQuery.empty()) {
    for (std::string_view pair : Split(rawQuery, '&')) {
      if (pair.empty()) continue;
      const size_t eq = pair.find('=');
      std::string name, value;
      // A pair without '=' is a name with an empty value: "start" alone counts as given, then
      // fails as a number.
      if (!PercentDecode(pair.substr(0, eq), name, true) ||
          !PercentDecode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1), value, true)) {
        return Refuse(std::move(r), Status::BadRequest, "malformed escape in query");
      }
      // Names are compared after decoding, so "size" and "%73ize" are the same parameter and the
      // second is refused. Unknown names are stored and ignored.
      if (!params.emplace(std::move(name), std::move(value)).second) {
        return Refuse(std::move(r), Status::BadRequest, "repeated query parameter");
      }
    }
  }

  if (count) {
    r.request.call = LeaderboardCall::UserCount;
  } else if (post) {
    r.request.call = LeaderboardCall::PostScore;
    r.request.userId = seg[4];
    if (!IsValidUserId(r.request.userId)) {
      return Refuse(std::move(r), Status::BadRequest, "user id must be 1-128 letters, digits, '_', '-' or '.'");
    }
    std::string why;
    if (!ReadScoreBody(body, r.request.score, why)) return Refuse(std::move(r), Status::BadRequest, why);
  } else {
    const auto user = params.find("userId");
    const auto start = params.find("start");
    const auto size = params.find("size");
    if (user != params.end()) {
      // One path serves two calls, told apart by their parameters; a mix is refused so neither has
      // to win silently.
      if (start != params.end() || size != params.end()) {
        return Refuse(std::move(r), Status::BadRequest, "give either userId or start and size");
      }
      r.request.call = LeaderboardCall::UserRank;
      r.request.userId = user->second;
      if (!IsValidUserId(r.request.userId)) {
        return Refuse(std::move(r), Status::BadRequest, "user id must be 1-128 letters, digits, '_', '-' or '.'");
      }
    } else {
      if (start == params.end() || size == params.end()) {
        return Refuse(std::move(r), Status::BadRequest, "give either userId or start and size");
      }
      r.request.call = LeaderboardCall::RankRange;
      const std::optional<int64_t> s = ParseDecimal(start->second);
      const std::optional<int64_t> n = ParseDecimal(size->second);
      // Ranks start at 1. With both limits, start + size stays far inside int64_t.
      if (!s || *s < 1 || *s > MAX_SCORE) return Refuse(std::move(r), Status::BadRequest, "start must be a whole number from 1 to 2147483647");
      if (!n || *n < 1 || *n > MAX_RANGE_SIZE) {
        return Refuse(std::move(r), Status::BadRequest, "size must be between 1 and 200");
      }
      r.request.start = *s;
      r.request.size = *n;
    }
  }
  // The status starts as NotFound and becomes Ok only here, after every check has passed.
  r.status = Status::Ok;
  return r;
}

}  // namespace jamgrid::server
