#pragma once
// The game's settings: addresses, keys and identifiers that are configuration, not code. Read
// from $XDG_CONFIG_HOME/jamgrid/settings.json (or the file --settings names), then single keys
// from --set KEY=VALUE. The defaults point at jamgrid-server on loopback, so a fresh checkout has
// a working Daily puzzle. The leaderboard app key is a secret: no message ever shows its value.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace jamgrid {

struct Settings {
  std::string timeSourceUrl = "http://127.0.0.1:8787";      // asked for "/robots.txt"
  std::string appServerUrl = "http://127.0.0.1:8787";       // UserController.BASE_URL
  std::string leaderboardApiUrl = "http://127.0.0.1:8787";  // DailyPuzzleManager.leaderboardAPIURL
  std::string leaderboardAppKey = "JAMGRIDLOCAL0001";       // jamgrid-server's local key
  double httpTimeoutSeconds = 30;
  // An answer longer than this stops its transfer with an error (above the server's 1 MB saves).
  long long httpMaxAnswerBytes = 4 * 1024 * 1024;
  std::string caFile;  // empty: the system's certificates
  std::string gameServicesUrl = "http://127.0.0.1:8787";  // sign-in, cloud save, boards, achievements
  // The game-service identifiers by constant name (BASIC_CLEAR_BOARD, ACHIEVEMENT_MARS_CLEAR, ...);
  // one not given keeps its constant's name, which is what jamgrid-server uses by default.
  std::map<std::string, std::string> gameServiceIds;
  // The page "rate" in the review dialog opens: the game's page in the store (any web address).
  std::string reviewStoreUrl = "http://127.0.0.1:8787/";
  // Where the analytics records are posted in batches besides the local files; empty: nowhere.
  std::string analyticsCollectorUrl;
  // The attribution service's developer key: a secret, never shown or logged.
  std::string attributionKey;
  // Starts the jamgrid-server installed beside the game when the online addresses are the
  // default loopback one and nothing answers there (see LocalServer.h).
  bool startLocalServer = true;

  // Sets one key from its text form; false with the reason (never the secret's value) when the
  // key is unknown or the value is not acceptable, leaving the settings as they were.
  bool Set(const std::string& key, const std::string& value, std::string* error);
  static std::vector<std::string> Keys();
  // One line for the log, with the app key hidden.
  std::string Describe() const;
};

// $XDG_CONFIG_HOME/jamgrid/settings.json, else ~/.config/jamgrid/settings.json.
std::filesystem::path DefaultSettingsPath();

// Reads `file`: a missing file gives the defaults; a file that cannot be read or is not a JSON
// object gives the defaults and one line naming the file. Each key is checked on its own: a bad
// value gets one line in *warning (the key, the value unless it is a secret, why) and that key
// alone keeps its default. Keys it does not know are named in *warning and skipped.
Settings LoadSettingsFile(const std::filesystem::path& file, std::string* warning);

// The settings of a run: the file (`explicitFile`, else the default one) and then each
// "KEY=VALUE" of `sets`. Nothing, with the reason, when an explicit file is missing or a --set is
// not KEY=VALUE; a bad value, in the file or a --set, is warned about (one line each in *warning)
// and that key keeps what it had.
std::optional<Settings> ResolveSettings(const std::string& explicitFile, const std::vector<std::string>& sets,
                                        std::string* error, std::string* warning);

// Hands the settings to the parts of the game that read them.
void InstallSettings(const Settings& settings);

}  // namespace jamgrid
