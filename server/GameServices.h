// The game-services calls under /games/v1: sign-in with an install's secret, session tokens,
// link codes for a second device, saved games by name, the two all-time boards and achievement
// progress. Secrets, tokens and codes are kept only as SHA-256 hashes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "GameStore.h"
#include "HttpTypes.h"
#include "RateLimiter.h"
#include "RouteTable.h"
#include "WeekdayBoards.h"

namespace jamgrid::server {

inline constexpr const char* GAMES_PREFIX = "/games/v1/";
inline constexpr size_t SAVED_GAME_MAX_BYTES = 1024 * 1024;
inline constexpr int64_t LINK_CODE_SECONDS = 600;
// 31 letters and digits, 15 of them (shown in three groups of five): 31^15 ≈ 2.4e22 codes. At a
// million guesses a second with 10,000 codes live, taking over any one takes 75,000 years on
// average, before the back-off and the per-address limit slow guessing to a crawl.
inline constexpr size_t LINK_CODE_LENGTH = 15;
inline constexpr size_t LINK_CODE_GROUP = 5;
// Board scores are whole numbers a double holds exactly (2^53 − 1), so every client reads them back
// as they were posted.
inline constexpr int64_t GAME_SCORE_MAX = (int64_t{1} << 53) - 1;

struct GameServicesOptions {
  std::vector<std::string> leaderboards;  // empty: the defaults below
  std::vector<std::string> achievements;
  int64_t sessionSeconds = 24 * 3600;
  // Requests a minute: signed-in calls per account, the others per client address (0: none). The
  // front passes its own limiter instead when it has one.
  int rateLimitPerMinute = 0;
  // Link attempts a minute per client address, on top of the general limit (0: none).
  int linkAttemptsPerMinute = 10;
  // Wrong link codes a minute, server-wide, before every link attempt backs off (0: no back-off).
  int linkGuessesPerMinute = 60;
};

// The identifiers the game uses when nothing else is configured.
const std::vector<std::string>& DefaultLeaderboardIds();
const std::vector<std::string>& DefaultAchievementIds();

std::string Sha256Hex(std::string_view text);

// {"error":{"status":N,"message":"..."}}
std::string GameErrorBody(int status, const std::string& message);

class GameServices {
 public:
  // `requestLimit`: the limiter the front shares (per address and per account); null: one of its
  // own with options.rateLimitPerMinute.
  GameServices(GameStore& store, GameServicesOptions options, Clock clock, RateLimiter* requestLimit = nullptr);

  // Answers one call under GAMES_PREFIX. `path` is percent-decoded, `query` is not;
  // `authorization` is the Authorization header ("" when absent), `client` the caller's address.
  // Never throws: a store failure is a 503.
  HttpAnswer Handle(std::string_view method, std::string_view path, std::string_view query,
                    std::string_view authorization, std::string_view body, std::string_view client = {});

 private:
  // What a call's function gets.
  struct Call {
    std::string_view method;
    std::string_view query;
    std::string_view body;
    std::string_view client;
    std::vector<std::string_view> params;  // the pattern's {name} segments
    std::string account;                   // the session's account ("" for the calls without one)
    int64_t nowMs = 0;
  };
  using CallFunction = HttpAnswer (GameServices::*)(const Call&);
  struct Route {
    CallFunction function = nullptr;
    bool session = true;  // needs a live session, checked before anything else is looked at
    // Checks the path's segments before the method is (a bad name is a 400 whatever the method).
    CallFunction checkPath = nullptr;
  };

  HttpAnswer Dispatch(std::string_view method, std::string_view path, std::string_view query,
                      std::string_view authorization, std::string_view body, std::string_view client);
  bool InSessionArea(std::string_view firstSegment) const;
  HttpAnswer NewSession(const std::string& account);
  std::optional<std::string> SecretHashOf(const Call& call, HttpAnswer& refusal) const;

  // One function per call.
  HttpAnswer SignIn(const Call& call);
  HttpAnswer Link(const Call& call);
  HttpAnswer NewLinkCode(const Call& call);
  HttpAnswer OpenSave(const Call& call);
  HttpAnswer ReadSaveData(const Call& call);
  HttpAnswer CommitSaveData(const Call& call);
  HttpAnswer ListLeaderboards(const Call& call);
  HttpAnswer PostScore(const Call& call);
  HttpAnswer ListAchievements(const Call& call);
  HttpAnswer RaiseAchievement(const Call& call);
  HttpAnswer CheckSaveName(const Call& call);

  GameStore& store;
  GameServicesOptions options;
  Clock clock;
  RouteTable<Route> routes;
  std::vector<std::string> sessionAreas;
  std::unique_ptr<RateLimiter> ownLimit;
  RateLimiter* requestLimit;
  RateLimiter linkLimit;
  GuessBackoff guessBackoff;
};

}  // namespace jamgrid::server
