// The game-services calls under /games/v1: sign-in with an install's secret, session tokens,
// link codes for a second device, saved games by name, the two all-time boards and achievement
// progress. Secrets, tokens and codes are kept only as SHA-256 hashes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "GameStore.h"
#include "HttpTypes.h"
#include "WeekdayBoards.h"

namespace jamgrid::server {

inline constexpr const char* GAMES_PREFIX = "/games/v1/";
inline constexpr size_t SAVED_GAME_MAX_BYTES = 1024 * 1024;
inline constexpr int64_t LINK_CODE_SECONDS = 600;
inline constexpr size_t LINK_CODE_LENGTH = 8;

struct GameServicesOptions {
  std::vector<std::string> leaderboards;  // empty: the defaults below
  std::vector<std::string> achievements;
  int64_t sessionSeconds = 24 * 3600;
};

// The identifiers the game uses when nothing else is configured.
const std::vector<std::string>& DefaultLeaderboardIds();
const std::vector<std::string>& DefaultAchievementIds();

std::string Sha256Hex(std::string_view text);

// {"error":{"status":N,"message":"..."}}
std::string GameErrorBody(int status, const std::string& message);

class GameServices {
 public:
  GameServices(GameStore& store, GameServicesOptions options, Clock clock);

  // Answers one call under GAMES_PREFIX. `authorization` is the Authorization header ("" when
  // absent). Never throws: a store failure is a 503.
  HttpAnswer Handle(std::string_view method, std::string_view path, std::string_view query,
                    std::string_view authorization, std::string_view body);

 private:
  HttpAnswer Route(std::string_view method, std::string_view path, std::string_view query,
                   std::string_view authorization, std::string_view body);
  HttpAnswer NewSession(const std::string& account);

  GameStore& store;
  GameServicesOptions options;
  Clock clock;
};

}  // namespace jamgrid::server
