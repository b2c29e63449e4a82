#include "app/Settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "online/DailyPuzzleManager.h"
#include "online/GameServiceManager.h"
#include "online/NetworkManager.h"
#include "services/ReviewPopupManager.h"
#include "engine/platform/UrlOpener.h"
#include "online/TimeManager.h"
#include "online/UserController.h"
#include "services/PlatformDependent.h"

namespace jamgrid {

namespace {

constexpr const char* APP_KEY = "leaderboardAppKey";
constexpr const char* ATTRIBUTION_KEY = "attributionKey";

// "http://host[:port]" or "https://..."; a trailing slash is dropped. `withPath` allows a path.
bool CheckAddress(const std::string& key, std::string value, bool withPath, std::string& out, std::string* error) {
  while (!value.empty() && value.back() == '/') value.pop_back();
  const bool scheme = value.rfind("http://", 0) == 0 || value.rfind("https://", 0) == 0;
  const size_t hostStart = value.find("://") + 3;
  const bool host = scheme && value.size() > hostStart && value[hostStart] != '/';
  const bool badChar = value.find_first_of(" \t\r\n?#") != std::string::npos;
  const bool path = scheme && value.find('/', hostStart) != std::string::npos;
  if (!scheme || !host || badChar || (path && !withPath)) {
    if (error)
      *error = key + " must be an http:// or https:// address" + std::string(withPath ? "" : " without a path") +
               ", such as https://example.com, not \"" + value + "\"";
    return false;
  }
  out = value;
  return true;
}

bool IsGameServiceId(const std::string& key) {
  for (const PlatformDependent::Identifier& id : PlatformDependent::Identifiers())
    if (key == id.Name) return true;
  return false;
}

}  // namespace

std::vector<std::string> Settings::Keys() {
  std::vector<std::string> keys = {"timeSourceUrl", "appServerUrl",  "leaderboardApiUrl", APP_KEY,
                                   "httpTimeoutSeconds", "caFile", "gameServicesUrl", "reviewStoreUrl",
                                   "analyticsCollectorUrl", ATTRIBUTION_KEY, "httpMaxAnswerBytes"};
  for (const PlatformDependent::Identifier& id : PlatformDependent::Identifiers()) keys.push_back(id.Name);
  return keys;
}

bool Settings::Set(const std::string& key, const std::string& value, std::string* error) {
  if (key == "timeSourceUrl") return CheckAddress(key, value, false, timeSourceUrl, error);
  if (key == "appServerUrl") return CheckAddress(key, value, true, appServerUrl, error);
  if (key == "leaderboardApiUrl") return CheckAddress(key, value, true, leaderboardApiUrl, error);
  if (key == APP_KEY) {
    if (value.empty()) {
      if (error) *error = std::string(APP_KEY) + " must not be empty";
      return false;
    }
    leaderboardAppKey = value;
    return true;
  }
  if (key == "httpTimeoutSeconds") {
    errno = 0;
    char* end = nullptr;
    const double seconds = std::strtod(value.c_str(), &end);
    if (value.empty() || *end != '\0' || errno != 0 || !(seconds > 0) || seconds > 3600) {
      if (error) *error = "httpTimeoutSeconds must be a number of seconds above 0 and at most 3600, not \"" + value + "\"";
      return false;
    }
    httpTimeoutSeconds = seconds;
    return true;
  }
  if (key == "httpMaxAnswerBytes") {
    errno = 0;
    char* end = nullptr;
    const long long bytes = std::strtoll(value.c_str(), &end, 10);
    // At least 64 KiB: every answer the game reads is smaller; at most 1 GiB.
    if (value.empty() || *end != '\0' || errno != 0 || bytes < 65536 || bytes > (1LL << 30)) {
      if (error)
        *error = "httpMaxAnswerBytes must be a whole number of bytes from 65536 to 1073741824, not \"" + value + "\"";
      return false;
    }
    httpMaxAnswerBytes = bytes;
    return true;
  }
  if (key == "gameServicesUrl") return CheckAddress(key, value, true, gameServicesUrl, error);
  if (key == "reviewStoreUrl") {
    // Opened by the system's URL opener: a web address and nothing that could start a program.
    if (!engine::IsWebAddress(value)) {
      if (error) *error = "reviewStoreUrl must be an http:// or https:// address, not \"" + value + "\"";
      return false;
    }
    reviewStoreUrl = value;
    return true;
  }
  if (key == "analyticsCollectorUrl") {
    if (value.empty()) {
      analyticsCollectorUrl.clear();
      return true;
    }
    return CheckAddress(key, value, true, analyticsCollectorUrl, error);
  }
  if (key == ATTRIBUTION_KEY) {
    attributionKey = value;
    return true;
  }
  if (IsGameServiceId(key)) {
    // An identifier travels in the server's paths: the characters the server accepts, nothing else.
    const bool ok = !value.empty() && value.size() <= 64 &&
                    value.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-") ==
                        std::string::npos;
    if (!ok) {
      if (error) *error = key + " must be 1 to 64 letters, digits, '_' or '-', not \"" + value + "\"";
      return false;
    }
    gameServiceIds[key] = value;
    return true;
  }
  if (key == "caFile") {
    std::error_code ec;
    if (!value.empty() && !std::filesystem::is_regular_file(value, ec)) {
      if (error) *error = "caFile \"" + value + "\" is not a readable file of certificates";
      return false;
    }
    caFile = value;
    return true;
  }
  if (error) {
    std::string known;
    for (const std::string& k : Keys()) {
      if (IsGameServiceId(k)) break;
      known += (known.empty() ? "" : ", ") + k;
    }
    *error = "unknown setting \"" + key + "\" (known: " + known +
             " and the game-service identifiers BASIC_CLEAR_BOARD, CHALLENGE_STAR_BOARD and ACHIEVEMENT_...)";
  }
  return false;
}

std::string Settings::Describe() const {
  std::ostringstream s;
  s << "settings: time source " << timeSourceUrl << ", app server " << appServerUrl << ", leaderboard "
    << leaderboardApiUrl << " (app key set: " << (leaderboardAppKey.empty() ? "no" : "yes") << "), time-out "
    << httpTimeoutSeconds << " s, answers up to " << httpMaxAnswerBytes << " bytes, certificates "
    << (caFile.empty() ? "of the system" : caFile) << ", game services " << gameServicesUrl;
  if (!gameServiceIds.empty()) s << " (" << gameServiceIds.size() << " identifiers set)";
  s << ", store page " << reviewStoreUrl << ", analytics collector "
    << (analyticsCollectorUrl.empty() ? "none" : analyticsCollectorUrl)
    << " (attribution key set: " << (attributionKey.empty() ? "no" : "yes") << ")";
  return s.str();
}

std::filesystem::path DefaultSettingsPath() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
    return std::filesystem::path(xdg) / "jamgrid" / "settings.json";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".config" / "jamgrid" / "settings.json";
  return {};
}

Settings LoadSettingsFile(const std::filesystem::path& file, std::string* warning) {
  Settings defaults;
  std::error_code ec;
  if (file.empty() || !std::filesystem::exists(file, ec)) return defaults;
  auto bad = [&](const std::string& why) {
    if (warning) *warning = "settings file " + file.string() + " not used (" + why + "); using the defaults";
    return defaults;
  };
  std::ifstream in(file, std::ios::binary);
  if (!in) return bad("cannot be read");
  std::stringstream text;
  text << in.rdbuf();
  const nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
  if (!j.is_object()) return bad("not a JSON object");
  Settings s;
  std::string unknown;
  for (const auto& [key, value] : j.items()) {
    const std::vector<std::string> keys = Settings::Keys();
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
      unknown += (unknown.empty() ? "" : ", ") + key;
      continue;
    }
    std::string textValue;
    if (value.is_string()) {
      textValue = value.get<std::string>();
    } else if (value.is_number() && key == "httpTimeoutSeconds") {
      textValue = std::to_string(value.get<double>());
    } else if (value.is_number_integer() && key == "httpMaxAnswerBytes") {
      textValue = std::to_string(value.get<long long>());
    } else {
      return bad(key + " has a value of the wrong kind");
    }
    std::string why;
    if (!s.Set(key, textValue, &why)) return bad(why);
  }
  if (!unknown.empty() && warning) *warning = "settings file " + file.string() + ": unknown keys skipped: " + unknown;
  return s;
}

std::optional<Settings> ResolveSettings(const std::string& explicitFile, const std::vector<std::string>& sets,
                                        std::string* error, std::string* warning) {
  std::filesystem::path file = explicitFile.empty() ? DefaultSettingsPath() : std::filesystem::path(explicitFile);
  std::error_code ec;
  if (!explicitFile.empty() && !std::filesystem::is_regular_file(file, ec)) {
    if (error) *error = "--settings: no settings file " + explicitFile;
    return std::nullopt;
  }
  Settings s = LoadSettingsFile(file, warning);
  for (const std::string& set : sets) {
    const size_t eq = set.find('=');
    if (eq == std::string::npos || eq == 0) {
      if (error) *error = "--set needs KEY=VALUE, such as --set httpTimeoutSeconds=10";
      return std::nullopt;
    }
    std::string why;
    if (!s.Set(set.substr(0, eq), set.substr(eq + 1), &why)) {
      if (error) *error = "--set: " + why;
      return std::nullopt;
    }
  }
  return s;
}

void InstallSettings(const Settings& s) {
  TimeManager::TimeSourceUrl = s.timeSourceUrl;
  UserController::BASE_URL = s.appServerUrl;
  DailyPuzzleManager::leaderboardAPIURL = s.leaderboardApiUrl;
  DailyPuzzleManager::leaderboardAppKey = s.leaderboardAppKey;
  NetworkManager::TimeoutSeconds = s.httpTimeoutSeconds;
  NetworkManager::CaFile = s.caFile;
  NetworkManager::MaxAnswerBytes = static_cast<size_t>(s.httpMaxAnswerBytes);
  GameServiceManager::ServerUrl = s.gameServicesUrl;
  ReviewPopupManager::androidAppURL = s.reviewStoreUrl;
  for (const PlatformDependent::Identifier& id : PlatformDependent::Identifiers()) {
    auto given = s.gameServiceIds.find(id.Name);
    *id.Value = given != s.gameServiceIds.end() ? given->second : id.Name;
  }
}

}  // namespace jamgrid
