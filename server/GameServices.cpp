/*
 * Answers the game's calls under GAMES_PREFIX: sign-in, linking an install to an account, saved
 * games, leaderboards and achievements. Handle wraps Dispatch, which matches the path, charges a
 * request budget, resolves the bearer token to an account and passes the handler a Call holding
 * the request's parts. Handlers check their input, use the store and build answers with Ok and
 * Error. Secrets, session tokens and link codes reach the store only as SHA-256 hashes. Session
 * handlers rely on `call.account`, and the save handlers on a checked name, because Dispatch
 * settles both first.
 */
#include "GameServices.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <iostream>
#include <optional>

#include <nlohmann/json.hpp>

#include "PublicPage.h"

namespace jamgrid::server {

namespace {

using Json = nlohmann::ordered_json;

// No 0/O, 1/I/L: a code is read off one screen and typed on another.
constexpr std::string_view CODE_ALPHABET = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
constexpr size_t SECRET_HEX_LENGTH = 64;
constexpr int64_t TOP_DEFAULT = 10;
// The refusal text in ListLeaderboards spells this limit out as 100, so the two have to change
// together.
constexpr int64_t TOP_MAX = 100;

// Every refusal here goes through this, so a 401 cannot leave without the WWW-Authenticate
// challenge that HTTP asks for with that status.
HttpAnswer Error(int status, const std::string& message) {
  HttpAnswer a;
  a.status = status;
  a.body = GameErrorBody(status, message);
  if (status == 401) a.headers.push_back({"WWW-Authenticate", "Bearer realm=\"jamgrid\""});
  return a;
}

HttpAnswer TooMany(const std::string& message, int64_t retryAfterSeconds) {
  HttpAnswer a = Error(429, message);
  a.headers.push_back({"Retry-After", std::to_string(retryAfterSeconds)});
  return a;
}

// The replace handler matters because a plain dump throws on invalid UTF-8; with it, a bad byte in
// a string becomes a replacement character and the answer still goes out.
HttpAnswer Ok(const Json& body) {
  HttpAnswer a;
  a.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
  return a;
}

// Two lower-case digits per byte, high half first: 0xA3 gives "a3". IsHex accepts lower case only,
// so tokens made here pass it as they are.
std::string Hex(const unsigned char* bytes, size_t n) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    out.push_back(DIGITS[bytes[i] >> 4]);
    out.push_back(DIGITS[bytes[i] & 15]);
  }
  return out;
}

// The result has twice as many characters as `bytes`: 32 gives the 64 digits of a session token.
// When the generator fails this throws, so a zero-filled buffer is never handed out as a token.
std::string RandomHex(size_t bytes) {
  std::vector<unsigned char> buffer(bytes);
  if (RAND_bytes(buffer.data(), static_cast<int>(bytes)) != 1) throw StoreError("no random bytes available");
  return Hex(buffer.data(), bytes);
}

std::string RandomCode() {
  std::string code;
  while (code.size() < LINK_CODE_LENGTH) {
    unsigned char b = 0;
    if (RAND_bytes(&b, 1) != 1) throw StoreError("no random bytes available");
    // 31 characters: the top of the byte range is rejected so each is equally likely.
    if (b >= 248) continue;
    // 248 is 8 × 31, so bytes 0 to 247 give each character exactly 8 values. Letting 248 to 255
    // through would map them to indexes 0 to 7 and favour A to H. A change to the alphabet's
    // length needs a new cut-off above.
    code.push_back(CODE_ALPHABET[b % CODE_ALPHABET.size()]);
  }
  return code;
}

bool IsHex(std::string_view s, size_t length) {
  return s.size() == length &&
         std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Names of saved games, boards and achievements: letters, digits, '_' and '-', 1 to 64 of them.
bool IsName(std::string_view s) {
  return !s.empty() && s.size() <= 64 && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

// One query parameter; nullopt when absent, "" with `repeated` set when given twice.
std::optional<std::string> QueryValue(std::string_view query, std::string_view name, bool& repeated) {
  // Values are taken raw, without percent-decoding. When the name occurs twice the last value is
  // kept and `repeated` is set; it is never cleared here, so the caller starts it at false and has
  // to test it.
  std::optional<std::string> found;
  size_t start = 0;
  // Each round takes the text up to the next '&'. For "base=3", `end` is 6 and the value is "3";
  // `start` then becomes 7, past the size of 6, which ends the loop. A name without '=' yields "",
  // which ParseInt refuses.
  while (start <= query.size() && !query.empty()) {
    size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view pair = query.substr(start, end - start);
    const size_t eq = pair.find('=');
    if (pair.substr(0, eq) == name) {
      if (found) repeated = true;
      found = std::string(eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1));
    }
    start = end + 1;
  }
  return found;
}

// The whole text must be one decimal number in the int64_t range; a leading '-' is accepted, but
// '+', spaces and trailing characters are not. "12x" returns false yet has already stored 12, so
// `value` means nothing after a failure.
bool ParseInt(const std::string& text, int64_t& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

std::optional<Json> ParseObject(std::string_view body) {
  // With exceptions turned off, malformed JSON comes back as a discarded value, so bad input
  // becomes nullopt and a 400 in the callers, not the 503 that Handle gives for an exception.
  Json doc = Json::parse(body, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  return doc;
}

// Makes typed codes match the form that was hashed when the code was made: "abcd-ef 23" becomes
// "ABCDEF23". Other characters are kept, so they still count towards the length check in Link.
std::string NormalizeCode(std::string code) {
  std::string out;
  for (char c : code) {
    if (c == ' ' || c == '-') continue;  // players type codes in groups
    out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return out;
}

int64_t Millis(TimePoint t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

}  // namespace

// Gives, for example, {"error":{"status":404,"message":"not found"}}. Unlike Ok, this dump is
// strict and throws on invalid UTF-8, so messages should be fixed text and numbers, not pieces of
// the request.
std::string GameErrorBody(int status, const std::string& message) {
  return Json{{"error", {{"status", status}, {"message", message}}}}.dump();
}

const std::vector<std::string>& DefaultLeaderboardIds() {
  static const std::vector<std::string> ids = {"BASIC_CLEAR_BOARD", "CHALLENGE_STAR_BOARD"};
  return ids;
}

// Built once, on first use: the tutorial, 14 CLEAR and 14 PERFECT ids, then 7 daily ones, 36 in
// all. RaiseAchievement compares ids exactly and passes them to the store, so respelling one here
// makes calls with the old spelling answer 404 and leaves progress kept under it unlisted.
const std::vector<std::string>& DefaultAchievementIds() {
  static const std::vector<std::string> ids = [] {
    static constexpr const char* SETS[] = {"THE_EARTH", "MARS",   "SATURN",     "MERCURY",   "PLUTO",
                                           "LUNAR",     "SOLAR",  "ORION",      "CASSIOPEIA", "NEBULA",
                                           "ANDROMEDA", "BLACK_HOLE", "BIG_BANG", "SUPERNOVA"};
    std::vector<std::string> out = {"ACHIEVEMENT_TUTORIAL_CLEAR"};
    for (const char* set : SETS) out.push_back(std::string("ACHIEVEMENT_") + set + "_CLEAR");
    for (const char* set : SETS) out.push_back(std::string("ACHIEVEMENT_") + set + "_PERFECT");
    for (const char* id : {"ACHIEVEMENT_DAILY_CLEAR_FIRST", "ACHIEVEMENT_DAILY_CLAER_5TH",
                           "ACHIEVEMENT_DAILY_CLEAR_10TH", "ACHIEVEMENT_DAILY_SHARE", "ACHIEVEMENT_DAILY_1ST",
                           "ACHIEVEMENT_DAILY_5PERCENT", "ACHIEVEMENT_DAILY_10PERCENT"}) {
      out.push_back(id);
    }
    return out;
  }();
  return ids;
}

// Returns 64 lower-case hex digits. The results serve as lookup keys in the store, so a change of
// algorithm or letter case would orphan every session, link code and secret already kept.
std::string Sha256Hex(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw StoreError("SHA-256 failed");
  }
  return Hex(digest, length);
}

// The limiters take `this->clock` because the parameter of the same name has been moved from by
// then; the bare name would give them an empty clock.
GameServices::GameServices(GameStore& store, GameServicesOptions opts, Clock clock, RateLimiter* limit)
    : store(store),
      options(std::move(opts)),
      clock(std::move(clock)),
      requestLimit(limit),
      linkLimit(options.linkAttemptsPerMinute, this->clock),
      guessBackoff(options.linkGuessesPerMinute, this->clock) {
  if (options.leaderboards.empty()) options.leaderboards = DefaultLeaderboardIds();
  if (options.achievements.empty()) options.achievements = DefaultAchievementIds();
  // A limiter passed in is shared with the caller, who has to keep it alive as long as this
  // object; only when none is given does the object make and own one.
  if (!requestLimit) {
    ownLimit = std::make_unique<RateLimiter>(options.rateLimitPerMinute, this->clock);
    requestLimit = ownLimit.get();
  }
  // The calls, by their path under GAMES_PREFIX. The first two need no session: they make one.
  routes.Add("POST", "sign-in", {&GameServices::SignIn, false});
  routes.Add("POST", "link", {&GameServices::Link, false});
  routes.Add("POST", "link-codes", {&GameServices::NewLinkCode});
  routes.Add("GET", "saves/{name}", {&GameServices::OpenSave, true, &GameServices::CheckSaveName});
  routes.Add("GET", "saves/{name}/data", {&GameServices::ReadSaveData, true, &GameServices::CheckSaveName});
  routes.Add("PUT", "saves/{name}/data", {&GameServices::CommitSaveData, true, &GameServices::CheckSaveName});
  routes.Add("GET", "leaderboards", {&GameServices::ListLeaderboards});
  routes.Add("POST", "leaderboards/{id}/scores", {&GameServices::PostScore});
  routes.Add("GET", "achievements", {&GameServices::ListAchievements});
  routes.Add("POST", "achievements/{id}", {&GameServices::RaiseAchievement});
  // A path under one of the session calls' first segments is answered 401 without a session, even
  // when no call takes it, so nothing about the calls shows before signing in.
  for (const auto& r : routes.Routes()) {
    if (!r.handler.session) continue;
    // The first segment stands for the whole area: "saves/{name}" and "saves/{name}/data" both
    // give "saves", which is added once. A new session call is covered just by being registered
    // above.
    const std::string area(RouteTable<Route>::Split(r.pattern).front());
    if (std::find(sessionAreas.begin(), sessionAreas.end(), area) == sessionAreas.end()) sessionAreas.push_back(area);
  }
}

// The last stop for exceptions from the handlers and the store: the detail goes to the error
// stream, while the client gets a general 503. Any std::exception ends here, so one thrown by a
// mistake in a handler is also logged as a store failure.
HttpAnswer GameServices::Handle(std::string_view method, std::string_view path, std::string_view query,
                                std::string_view authorization, std::string_view body, std::string_view client) {
  try {
    return Dispatch(method, path, query, authorization, body, client);
  } catch (const std::exception& e) {
    std::cerr << "jamgrid-server: game services: store failure: " << e.what() << std::endl;
    return Error(503, "the store is unavailable");
  }
}

bool GameServices::InSessionArea(std::string_view first) const {
  return std::find(sessionAreas.begin(), sessionAreas.end(), first) != sessionAreas.end();
}

HttpAnswer GameServices::Dispatch(std::string_view method, std::string_view path, std::string_view query,
                                  std::string_view authorization, std::string_view body, std::string_view client) {
  if (!path.starts_with(GAMES_PREFIX)) return Error(404, "not found");
  const std::string_view rest = path.substr(std::string_view(GAMES_PREFIX).size());
  // `route` is a match on both method and path, while `any` is a route for the path under some
  // method. With `any` set and `route` null the answer is a 405 listing `allow`; with neither it
  // is a 404.
  const auto match = routes.Find(method, rest);
  const std::string address(client);
  const auto tooMany = [&] { return TooMany("too many requests", requestLimit->RetryAfterSeconds()); };

  // The time is read once, so the ticket checks and the link code expiry within a call all use the
  // same moment. The account stays empty until a session is found.
  Call call{method, query, body, client, match.params, "", Millis(clock())};
  // An unknown path has no route to ask, so its first segment decides: an unregistered call under
  // "saves" needs a session and gives 401 without one, while an unknown first segment gives a
  // plain 404.
  const bool needsSession = match.any ? match.any->handler.session
                                      : InSessionArea(RouteTable<Route>::Split(rest).front());
  if (!needsSession) {
    if (!requestLimit->Allow(address)) return tooMany();
    if (!match.any) return Error(404, "not found");
    if (!match.route) {
      HttpAnswer a = Error(405, "method not allowed");
      a.headers.push_back({"Allow", match.allow});
      return a;
    }
    return (this->*match.route->handler.function)(call);
  }

  // A live session, checked before the input is looked at. Signed-in calls count against the
  // account's budget, so players behind one address are not each other's limit; the rest count
  // against the address.
  constexpr std::string_view BEARER = "Bearer ";
  std::optional<std::string> account;
  if (authorization.starts_with(BEARER)) {
    const std::string_view token = authorization.substr(BEARER.size());
    // Tokens are issued as 64 lower-case hex digits, so anything else is turned away without a
    // store lookup. The final false leaves the ticket in place, as a session is used many times;
    // Link passes true to use up its code.
    if (IsHex(token, 64)) account = store.GetTicket("session:" + Sha256Hex(token), call.nowMs, false);
  }
  if (!account) {
    if (!requestLimit->Allow(address)) return tooMany();
    return Error(401, "sign in first: the session token is missing, wrong or expired");
  }
  // The "account " prefix keeps these budgets apart from those kept by client address in the same
  // limiter.
  if (!requestLimit->Allow("account " + *account)) return tooMany();
  call.account = std::move(*account);
  if (!match.any) return Error(404, "not found");
  const Route& pathRoute = match.route ? match.route->handler : match.any->handler;
  // The path check comes before the 405, so a malformed save name is answered 400 whatever the
  // method.
  if (pathRoute.checkPath) {
    std::vector<std::string_view> params = match.params;
    // Without a route for the request's method, the parameters are fetched by a second lookup
    // under a method the path does take: for DELETE on "saves/{name}" that is GET, the only one
    // registered.
    if (!match.route) params = routes.Find(match.any->method, rest).params;
    Call checked = call;
    checked.params = params;
    HttpAnswer refusal = (this->*pathRoute.checkPath)(checked);
    // A check passes by returning a default answer, whose status counts as 200; any other status
    // is sent to the client as it stands.
    if (refusal.status != 200) return refusal;
  }
  if (!match.route) {
    HttpAnswer a = Error(405, "method not allowed");
    a.headers.push_back({"Allow", match.allow});
    return a;
  }
  return (this->*match.route->handler.function)(call);
}

// The token appears only in this answer; the store gets its hash, so a lost token cannot be
// recovered and the player has to sign in again. Ticket times are in milliseconds, hence the
// factor 1000: a session of 3600 s ends 3,600,000 ms from now.
HttpAnswer GameServices::NewSession(const std::string& account) {
  const std::string token = RandomHex(32);
  const int64_t nowMs = Millis(clock());
  store.PutTicket("session:" + Sha256Hex(token), account, nowMs + options.sessionSeconds * 1000, nowMs);
  return Ok(Json{{"token", token}, {"expiresInSeconds", options.sessionSeconds}, {"alias", PlayerAlias(account)}});
}

// The install's secret from a sign-in or link body, as its hash; nullopt with the refusal when
// the body or the secret is malformed.
std::optional<std::string> GameServices::SecretHashOf(const Call& call, HttpAnswer& refusal) const {
  const auto doc = ParseObject(call.body);
  if (!doc) {
    refusal = Error(400, "the body must be a JSON object");
    return std::nullopt;
  }
  const auto secret = doc->find("secret");
  std::string secretText = secret != doc->end() && secret->is_string() ? secret->get<std::string>() : "";
  // Lowered before the check and the hash, so the same secret sent as "AB…" or "ab…" leads to the
  // same account.
  for (char& c : secretText) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!IsHex(secretText, SECRET_HEX_LENGTH)) {
    refusal = Error(400, "\"secret\" must be 64 hex digits (256 bits)");
    return std::nullopt;
  }
  return Sha256Hex(secretText);
}

HttpAnswer GameServices::SignIn(const Call& call) {
  HttpAnswer refusal;
  const auto secretHash = SecretHashOf(call, refusal);
  // A fresh account id is drawn on every sign-in, but the session is opened for the account
  // BindSecret returns, which need not be that one.
  if (!secretHash) return refusal;
  // A secret seen for the first time is a new install: it gets an account of its own.
  return NewSession(store.BindSecret(*secretHash, RandomHex(16), false));
}

HttpAnswer GameServices::Link(const Call& call) {
  // Guessing is held three ways: attempts per address, a server-wide back-off once wrong codes
  // pile up (both before the store is asked), and a code space too large to search.
  if (!linkLimit.Allow(std::string(call.client))) {
    return TooMany("too many link attempts; try again in a minute", linkLimit.RetryAfterSeconds());
  }
  if (const int64_t wait = guessBackoff.WaitSeconds()) {
    return TooMany("too many wrong link codes lately; try again in " + std::to_string(wait) + " s", wait);
  }
  HttpAnswer refusal;
  const auto secretHash = SecretHashOf(call, refusal);
  if (!secretHash) return refusal;
  // SecretHashOf has already parsed this body as an object, so `doc` holds a value here and needs
  // no test of its own.
  const auto doc = ParseObject(call.body);
  const auto code = doc->find("code");
  if (code == doc->end() || !code->is_string()) return Error(400, "\"code\" must be a string");
  const std::string normalized = NormalizeCode(code->get<std::string>());
  // A code of the wrong length is refused before the lookup and does not count as a wrong guess;
  // only a well-sized code that the store does not find feeds the back-off below.
  if (normalized.size() != LINK_CODE_LENGTH) {
    return Error(400, "a link code has " + std::to_string(LINK_CODE_LENGTH) + " characters");
  }
  // Taken as it is read: a code joins one install, once.
  const auto account = store.GetTicket("link:" + Sha256Hex(normalized), call.nowMs, true);
  if (!account) {
    guessBackoff.Failed();
    return Error(403, "this link code is wrong, used or expired");
  }
  // The same secret is now bound to the code's account, with true where SignIn passes false, and
  // later sign-ins go through the same BindSecret call.
  return NewSession(store.BindSecret(*secretHash, *account, true));
}

HttpAnswer GameServices::NewLinkCode(const Call& call) {
  const std::string code = RandomCode();
  // The "link:" prefix keeps codes apart from "session:" tickets, so a link code cannot pass as a
  // session token or the reverse. The plain code is only in the answer.
  store.PutTicket("link:" + Sha256Hex(code), call.account, call.nowMs + LINK_CODE_SECONDS * 1000, call.nowMs);
  return Ok(Json{{"code", code}, {"expiresInSeconds", LINK_CODE_SECONDS}});
}

HttpAnswer GameServices::CheckSaveName(const Call& call) {
  if (call.params.empty() || !IsName(call.params[0])) {
    return Error(400, "a saved game's name is 1 to 64 letters, digits, '_' or '-'");
  }
  return HttpAnswer{};
}

HttpAnswer GameServices::OpenSave(const Call& call) {
  // `params[0]` is there and well formed because the route carries CheckSaveName, which Dispatch
  // runs first; a save route added without it would lose that guarantee.
  const std::string name(call.params[0]);
  const SavedGame g = store.ReadSave(call.account, name);
  return Ok(Json{{"name", name}, {"version", g.version}, {"size", g.data.size()}});
}

HttpAnswer GameServices::ReadSaveData(const Call& call) {
  SavedGame g = store.ReadSave(call.account, std::string(call.params[0]));
  HttpAnswer a;
  a.contentType = "application/octet-stream";
  a.body = std::move(g.data);
  // The body is the saved bytes themselves, so the version travels in a header. A client sends it
  // back as ?base=N with its next commit.
  a.headers.push_back({"Save-Version", std::to_string(g.version)});
  return a;
}

HttpAnswer GameServices::CommitSaveData(const Call& call) {
  const std::string name(call.params[0]);
  // Checked before the body is copied into a string for the store.
  if (call.body.size() > SAVED_GAME_MAX_BYTES) return Error(413, "saved data is at most 1 MB");
  bool repeated = false;
  const auto baseText = QueryValue(call.query, "base", repeated);
  int64_t base = 0;
  // `base` must be given exactly once and be a whole number of 0 or more: "?base=3" passes, while
  // "?base=", "?base=-1" and "?base=3&base=3" are refused.
  if (!baseText || repeated || !ParseInt(*baseText, base) || base < 0) {
    return Error(400, "give the version the data was based on as ?base=N (0 for a first commit)");
  }
  const CommitOutcome out = store.CommitSave(call.account, name, base, std::string(call.body));
  if (out.kind == CommitOutcome::Kind::UnknownBase) {
    HttpAnswer a = Error(409, "the base version is not known; open the saved game again");
    a.headers.push_back({"Save-Version", std::to_string(out.version)});
    return a;
  }
  // A conflict is still answered 200, because the store has already settled it; clients have to
  // read `conflict` to learn that the base version was kept. Only an unknown base is an error,
  // answered 409 with a version to go on from.
  const bool conflict = out.kind == CommitOutcome::Kind::KeptBase;
  Json answer{{"name", name}, {"version", out.version}, {"conflict", conflict}};
  if (conflict) answer["resolution"] = "kept the base version";
  return Ok(answer);
}

HttpAnswer GameServices::ListLeaderboards(const Call& call) {
  bool repeated = false;
  int64_t top = TOP_DEFAULT;
  if (const auto topText = QueryValue(call.query, "top", repeated)) {
    // Out-of-range values are refused, not clamped: "0" and "101" both give 400, and a missing
    // `top` gives 10.
    if (repeated || !ParseInt(*topText, top) || top < 1 || top > TOP_MAX) {
      return Error(400, "top must be a whole number from 1 to 100");
    }
  }
  Json boards = Json::array();
  for (const std::string& id : options.leaderboards) {
    Json entries = Json::array();
    for (const ScoreEntry& e : store.ScoreTop(id, top)) {
      // Other players appear only by alias; the raw account id stays on the server, and `isPlayer`
      // lets the client find its own row without it.
      entries.push_back({{"rank", e.rank}, {"alias", PlayerAlias(e.account)}, {"score", e.score},
                         {"isPlayer", e.account == call.account}});
    }
    // Stays null in the answer when the store has no rank for this player on the board.
    Json player = nullptr;
    if (const auto mine = store.ScoreRank(id, call.account)) {
      player = {{"rank", mine->rank}, {"alias", PlayerAlias(call.account)}, {"score", mine->score}};
    }
    boards.push_back({{"id", id}, {"count", store.ScoreCount(id)}, {"player", player}, {"top", entries}});
  }
  return Ok(Json{{"leaderboards", boards}});
}

HttpAnswer GameServices::PostScore(const Call& call) {
  const std::string id(call.params[0]);
  if (std::find(options.leaderboards.begin(), options.leaderboards.end(), id) == options.leaderboards.end()) {
    return Error(404, "no such leaderboard");
  }
  // A whole number from 0 to 2^53 − 1: larger ones would not read back exactly everywhere, and a
  // forged huge score would hold the top for good.
  const auto doc = ParseObject(call.body);
  // The empty iterator only fills the type when there is no document; `whole` tests `doc` first,
  // so it is never compared or read.
  const auto score = doc ? doc->find("score") : Json::const_iterator{};
  const bool whole = doc && score != doc->end() && score->is_number_integer();
  // The parser stores non-negative integers as unsigned, and they are compared that way because a
  // value above the int64_t range would turn negative if read as signed. Negative ones take the
  // other branch and fail, and 5.0 is a float, so `whole` is already false.
  const bool inRange = whole && (score->is_number_unsigned() ? score->get<uint64_t>() <= uint64_t{GAME_SCORE_MAX}
                                                             : score->get<int64_t>() >= 0 &&
                                                                   score->get<int64_t>() <= GAME_SCORE_MAX);
  if (!inRange) return Error(400, "\"score\" must be a whole number from 0 to 9007199254740991");
  // The answer reports the score the store kept, which can differ from the one posted, and the
  // rank is looked up after the update.
  const int64_t kept = store.RaiseScore(id, call.account, score->get<int64_t>());
  const auto rank = store.ScoreRank(id, call.account);
  return Ok(Json{{"id", id}, {"score", kept}, {"rank", rank ? rank->rank : 0}});
}

HttpAnswer GameServices::ListAchievements(const Call& call) {
  const auto progress = store.Progress(call.account);
  Json list = Json::array();
  // The configured list drives the answer: an achievement without progress shows as 0 and locked,
  // and stored ids that are not on the list are left out.
  for (const std::string& id : options.achievements) {
    const auto it = progress.find(id);
    const double p = it == progress.end() ? 0.0 : it->second;
    list.push_back({{"id", id}, {"progress", p}, {"unlocked", p >= 100.0}});
  }
  return Ok(Json{{"achievements", list}});
}

HttpAnswer GameServices::RaiseAchievement(const Call& call) {
  const std::string id(call.params[0]);
  if (std::find(options.achievements.begin(), options.achievements.end(), id) == options.achievements.end()) {
    return Error(404, "no such achievement");
  }
  // A finite number from 0 to 100; -0 is 0.
  const auto doc = ParseObject(call.body);
  const auto progress = doc ? doc->find("progress") : Json::const_iterator{};
  if (!doc || progress == doc->end() || !progress->is_number()) {
    return Error(400, "\"progress\" must be a number from 0 to 100");
  }
  double value = progress->get<double>();
  if (!std::isfinite(value) || value < 0.0 || value > 100.0) return Error(400, "\"progress\" must be a number from 0 to 100");
  // Not a no-op: -0.0 compares equal to 0.0, so it passes the range check above, and the
  // assignment drops its sign before it is stored and printed.
  if (value == 0.0) value = 0.0;
  const double kept = store.RaiseProgress(call.account, id, value);
  return Ok(Json{{"id", id}, {"progress", kept}, {"unlocked", kept >= 100.0}});
}

}  // namespace jamgrid::server
