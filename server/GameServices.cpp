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
constexpr int64_t TOP_MAX = 100;

HttpAnswer Error(int status, const std::string& message) {
  HttpAnswer a;
  a.status = status;
  a.body = GameErrorBody(status, message);
  if (status == 401) a.headers.push_back({"WWW-Authenticate", "Bearer realm=\"jamgrid\""});
  return a;
}

HttpAnswer Ok(const Json& body) {
  HttpAnswer a;
  a.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
  return a;
}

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

std::vector<std::string_view> Split(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    parts.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

// One query parameter; nullopt when absent, "" with `repeated` set when given twice.
std::optional<std::string> QueryValue(std::string_view query, std::string_view name, bool& repeated) {
  std::optional<std::string> found;
  size_t start = 0;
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

bool ParseInt(const std::string& text, int64_t& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

std::optional<Json> ParseObject(std::string_view body) {
  Json doc = Json::parse(body, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  return doc;
}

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

std::string GameErrorBody(int status, const std::string& message) {
  return Json{{"error", {{"status", status}, {"message", message}}}}.dump();
}

const std::vector<std::string>& DefaultLeaderboardIds() {
  static const std::vector<std::string> ids = {"BASIC_CLEAR_BOARD", "CHALLENGE_STAR_BOARD"};
  return ids;
}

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

std::string Sha256Hex(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw StoreError("SHA-256 failed");
  }
  return Hex(digest, length);
}

GameServices::GameServices(GameStore& store, GameServicesOptions opts, Clock clock)
    : store(store), options(std::move(opts)), clock(std::move(clock)) {
  if (options.leaderboards.empty()) options.leaderboards = DefaultLeaderboardIds();
  if (options.achievements.empty()) options.achievements = DefaultAchievementIds();
}

HttpAnswer GameServices::Handle(std::string_view method, std::string_view path, std::string_view query,
                                std::string_view authorization, std::string_view body) {
  try {
    return Route(method, path, query, authorization, body);
  } catch (const std::exception& e) {
    std::cerr << "jamgrid-server: game services: store failure: " << e.what() << std::endl;
    return Error(503, "the store is unavailable");
  }
}

HttpAnswer GameServices::NewSession(const std::string& account) {
  const std::string token = RandomHex(32);
  const int64_t nowMs = Millis(clock());
  store.PutTicket("session:" + Sha256Hex(token), account, nowMs + options.sessionSeconds * 1000, nowMs);
  return Ok(Json{{"token", token}, {"expiresInSeconds", options.sessionSeconds}, {"alias", PlayerAlias(account)}});
}

HttpAnswer GameServices::Route(std::string_view method, std::string_view path, std::string_view query,
                               std::string_view authorization, std::string_view body) {
  if (!path.starts_with(GAMES_PREFIX)) return Error(404, "not found");
  const std::vector<std::string_view> parts = Split(path.substr(std::string_view(GAMES_PREFIX).size()));
  if (parts.empty()) return Error(404, "not found");
  const auto only = [&](std::string_view allowed) -> std::optional<HttpAnswer> {
    if (method == allowed) return std::nullopt;
    HttpAnswer a = Error(405, "method not allowed");
    a.headers.push_back({"Allow", std::string(allowed)});
    return a;
  };
  const int64_t nowMs = Millis(clock());

  // The two calls that need no session: they make one.
  if (parts.size() == 1 && (parts[0] == "sign-in" || parts[0] == "link")) {
    if (auto refused = only("POST")) return *refused;
    const auto doc = ParseObject(body);
    if (!doc) return Error(400, "the body must be a JSON object");
    const auto secret = doc->find("secret");
    std::string secretText = secret != doc->end() && secret->is_string() ? secret->get<std::string>() : "";
    for (char& c : secretText) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!IsHex(secretText, SECRET_HEX_LENGTH)) return Error(400, "\"secret\" must be 64 hex digits (256 bits)");
    const std::string secretHash = Sha256Hex(secretText);
    if (parts[0] == "sign-in") {
      // A secret seen for the first time is a new install: it gets an account of its own.
      return NewSession(store.BindSecret(secretHash, RandomHex(16), false));
    }
    const auto code = doc->find("code");
    if (code == doc->end() || !code->is_string()) return Error(400, "\"code\" must be a string");
    const std::string normalized = NormalizeCode(code->get<std::string>());
    if (normalized.size() != LINK_CODE_LENGTH) return Error(400, "a link code has eight characters");
    // Taken as it is read: a code joins one install, once.
    const auto account = store.GetTicket("link:" + Sha256Hex(normalized), nowMs, true);
    if (!account) return Error(403, "this link code is wrong, used or expired");
    return NewSession(store.BindSecret(secretHash, *account, true));
  }

  // Everything else needs a live session, checked before the input is looked at.
  std::optional<std::string> account;
  constexpr std::string_view BEARER = "Bearer ";
  if (authorization.starts_with(BEARER)) {
    const std::string_view token = authorization.substr(BEARER.size());
    if (IsHex(token, 64)) account = store.GetTicket("session:" + Sha256Hex(token), nowMs, false);
  }
  const auto knownRoute = parts[0] == "link-codes" || parts[0] == "saves" || parts[0] == "leaderboards" ||
                          parts[0] == "achievements";
  if (!knownRoute) return Error(404, "not found");
  if (!account) return Error(401, "sign in first: the session token is missing, wrong or expired");

  if (parts[0] == "link-codes" && parts.size() == 1) {
    if (auto refused = only("POST")) return *refused;
    const std::string code = RandomCode();
    store.PutTicket("link:" + Sha256Hex(code), *account, nowMs + LINK_CODE_SECONDS * 1000, nowMs);
    return Ok(Json{{"code", code}, {"expiresInSeconds", LINK_CODE_SECONDS}});
  }

  if (parts[0] == "saves" && (parts.size() == 2 || (parts.size() == 3 && parts[2] == "data"))) {
    if (!IsName(parts[1])) return Error(400, "a saved game's name is 1 to 64 letters, digits, '_' or '-'");
    const std::string name(parts[1]);
    if (parts.size() == 2) {
      if (auto refused = only("GET")) return *refused;
      const SavedGame g = store.ReadSave(*account, name);
      return Ok(Json{{"name", name}, {"version", g.version}, {"size", g.data.size()}});
    }
    if (method == "GET") {
      SavedGame g = store.ReadSave(*account, name);
      HttpAnswer a;
      a.contentType = "application/octet-stream";
      a.body = std::move(g.data);
      a.headers.push_back({"Save-Version", std::to_string(g.version)});
      return a;
    }
    if (auto refused = only("PUT")) {
      refused->headers.back().second = "GET, PUT";
      return *refused;
    }
    if (body.size() > SAVED_GAME_MAX_BYTES) return Error(413, "saved data is at most 1 MB");
    bool repeated = false;
    const auto baseText = QueryValue(query, "base", repeated);
    int64_t base = 0;
    if (!baseText || repeated || !ParseInt(*baseText, base) || base < 0) {
      return Error(400, "give the version the data was based on as ?base=N (0 for a first commit)");
    }
    const CommitOutcome out = store.CommitSave(*account, name, base, std::string(body));
    if (out.kind == CommitOutcome::Kind::UnknownBase) {
      HttpAnswer a = Error(409, "the base version is not known; open the saved game again");
      a.headers.push_back({"Save-Version", std::to_string(out.version)});
      return a;
    }
    const bool conflict = out.kind == CommitOutcome::Kind::KeptBase;
    Json answer{{"name", name}, {"version", out.version}, {"conflict", conflict}};
    if (conflict) answer["resolution"] = "kept the base version";
    return Ok(answer);
  }

  if (parts[0] == "leaderboards") {
    if (parts.size() == 1) {
      if (auto refused = only("GET")) return *refused;
      bool repeated = false;
      int64_t top = TOP_DEFAULT;
      if (const auto topText = QueryValue(query, "top", repeated)) {
        if (repeated || !ParseInt(*topText, top) || top < 1 || top > TOP_MAX) {
          return Error(400, "top must be a whole number from 1 to 100");
        }
      }
      Json boards = Json::array();
      for (const std::string& id : options.leaderboards) {
        Json entries = Json::array();
        for (const ScoreEntry& e : store.ScoreTop(id, top)) {
          entries.push_back({{"rank", e.rank}, {"alias", PlayerAlias(e.account)}, {"score", e.score},
                             {"isPlayer", e.account == *account}});
        }
        Json player = nullptr;
        if (const auto mine = store.ScoreRank(id, *account)) {
          player = {{"rank", mine->rank}, {"alias", PlayerAlias(*account)}, {"score", mine->score}};
        }
        boards.push_back({{"id", id}, {"count", store.ScoreCount(id)}, {"player", player}, {"top", entries}});
      }
      return Ok(Json{{"leaderboards", boards}});
    }
    if (parts.size() == 3 && parts[2] == "scores") {
      if (auto refused = only("POST")) return *refused;
      const std::string id(parts[1]);
      if (std::find(options.leaderboards.begin(), options.leaderboards.end(), id) == options.leaderboards.end()) {
        return Error(404, "no such leaderboard");
      }
      const auto doc = ParseObject(body);
      const auto score = doc ? doc->find("score") : Json::const_iterator{};
      if (!doc || score == doc->end() || !score->is_number_integer() || score->get<int64_t>() < 0) {
        return Error(400, "\"score\" must be a whole number, 0 or more");
      }
      const int64_t kept = store.RaiseScore(id, *account, score->get<int64_t>());
      const auto rank = store.ScoreRank(id, *account);
      return Ok(Json{{"id", id}, {"score", kept}, {"rank", rank ? rank->rank : 0}});
    }
    return Error(404, "not found");
  }

  if (parts[0] == "achievements") {
    if (parts.size() == 1) {
      if (auto refused = only("GET")) return *refused;
      const auto progress = store.Progress(*account);
      Json list = Json::array();
      for (const std::string& id : options.achievements) {
        const auto it = progress.find(id);
        const double p = it == progress.end() ? 0.0 : it->second;
        list.push_back({{"id", id}, {"progress", p}, {"unlocked", p >= 100.0}});
      }
      return Ok(Json{{"achievements", list}});
    }
    if (parts.size() == 2) {
      if (auto refused = only("POST")) return *refused;
      const std::string id(parts[1]);
      if (std::find(options.achievements.begin(), options.achievements.end(), id) == options.achievements.end()) {
        return Error(404, "no such achievement");
      }
      const auto doc = ParseObject(body);
      const auto progress = doc ? doc->find("progress") : Json::const_iterator{};
      if (!doc || progress == doc->end() || !progress->is_number() || !std::isfinite(progress->get<double>()) ||
          progress->get<double>() < 0.0 || progress->get<double>() > 100.0) {
        return Error(400, "\"progress\" must be a number from 0 to 100");
      }
      const double kept = store.RaiseProgress(*account, id, progress->get<double>());
      return Ok(Json{{"id", id}, {"progress", kept}, {"unlocked", kept >= 100.0}});
    }
  }
  return Error(404, "not found");
}

}  // namespace jamgrid::server
