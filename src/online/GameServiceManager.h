#pragma once
// The client of the companion server's game services: sign-in by this install's secret, the
// saved game by name (open, read, commit), the two all-time boards, achievement progress, the
// lists the two in-game screens show, and link codes that join a second install to the account.
// Every call goes through NetworkManager and answers on a later frame through its callback;
// nothing here blocks or retries on its own.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "online/OnlineScreens.h"

namespace engine {
class PreferenceStore;
}

namespace jamgrid {

// How a saved-game request ended; StatusName gives the text the log shows.
enum class SavedGameRequestStatus {
  Success,
  NotSignedIn,          // no session: sign-in failed or never ran
  NetworkError,         // no answer (server down, time-out)
  AuthenticationError,  // 401: the session ended
  ConflictError,        // 409: the base version is no longer known
  TooLargeError,        // 413: more than the server keeps
  BadAnswerError,       // an answer the game cannot read
  ServerError,          // any other refusal
};
const char* StatusName(SavedGameRequestStatus status);

// An opened saved game: its name and the version a commit is based on.
struct SavedGameHandle {
  std::string Name;
  int64_t Version = 0;
  int64_t Size = 0;
  // Set on the handle a commit answers with when another commit came first and the server kept
  // the base version's data instead of this one.
  bool Conflict = false;
};

struct LeaderboardEntry {
  int64_t Rank = 0;
  std::string Alias;
  int64_t Score = 0;
  bool IsPlayer = false;
};

struct LeaderboardView {
  std::string Id;
  int64_t Count = 0;                     // players on the board
  std::optional<LeaderboardEntry> Player;  // none until the player posted a score
  std::vector<LeaderboardEntry> Top;
};

struct AchievementView {
  std::string Id;
  double Progress = 0;  // 0..100
  bool Unlocked = false;
};

class GameServiceManager {
 public:
  // Settings: the server's address ("gameServicesUrl").
  static std::string ServerUrl;
  // The largest saved game the server keeps; a cloud read larger than this is refused.
  static constexpr size_t SavedGameMaxBytes = 1024 * 1024;
  // The preference key of this install's secret: 64 hex digits, made once, never logged.
  static constexpr const char* SecretKey = "GAME_SERVICE_SECRET";

  using LoginDelegate = std::function<void(bool success, const std::string& message)>;
  using OpenDelegate = std::function<void(SavedGameRequestStatus status, const SavedGameHandle& game)>;
  using LoadDelegate = std::function<void(SavedGameRequestStatus status, const std::string& bytes)>;
  using LinkCodeDelegate = std::function<void(bool success, const std::string& codeOrMessage)>;
  // `codeRefused`: the server refused the code (wrong, used, expired), as opposed to no answer.
  using LinkDelegate = std::function<void(bool success, bool codeRefused, const std::string& message)>;
  using BoardsDelegate = std::function<void(bool success, const std::vector<LeaderboardView>& boards)>;
  using AchievementsDelegate = std::function<void(bool success, const std::vector<AchievementView>& list)>;

  // Where the secret is kept (not owned); without one, sign-in fails.
  static void SetPreferences(engine::PreferenceStore* prefs);
  // What the leaderboard and achievement buttons open: the screens, which live above this layer,
  // pass themselves in (nullptr: nothing opens).
  static void SetScreens(GameServiceScreens* screens);

  // Once per run: makes this install's secret if there is none yet.
  static void Init();
  static bool IsInit() { return isInit; }
  static bool IsSignedIn();
  // The short name the boards show for this player; empty while signed out.
  static const std::string& Alias();

  // Signs in unless signed in already or a sign-in is under way (then `callback` is never
  // called); after a failed one has answered, the next call tries again.
  static void Login(LoginDelegate callback);
  static void OpenSavedGame(const std::string& filename, OpenDelegate callback);
  static void LoadGame(const SavedGameHandle& game, LoadDelegate callback);
  // Commits `savedData` as the next version after `game`'s.
  static void SaveGame(const SavedGameHandle& game, const std::string& savedData, OpenDelegate callback);
  // Both do nothing while signed out; the result of a report is not looked at.
  static void ShowLeaderBoard();
  static void ShowAchievement();
  static void SendLeaderBoard(int64_t score, const std::string& board);
  static void SendAchievement(const std::string& id, float progress);

  // What the two screens show; a failure (or being signed out) gives success false.
  static void LoadLeaderboards(int top, BoardsDelegate callback);
  static void LoadAchievements(AchievementsDelegate callback);

  // A code another install can enter to join this account (valid ten minutes, once).
  static void RequestLinkCode(LinkCodeDelegate callback);
  // Joins the account of `code`. The session moves to that account at once, so reports go there;
  // its cloud copy is read at the next start, and until then this run writes none (it would
  // overwrite progress this install has not merged yet).
  static void LinkWithCode(const std::string& code, LinkDelegate callback);
  static bool LinkedThisRun() { return linkedThisRun; }
  // Whether cloud saves go out this run (signed in, and not waiting on a link's next start).
  static bool CloudSaveAllowed() { return IsSignedIn() && !linkedThisRun; }

  // A link code as the player may type it: letters made upper case, spaces and dashes dropped.
  static std::string NormalizeLinkCode(const std::string& typed);
  // 64 lower-case hex digits from the system's cryptographic random source.
  static std::string NewSecret();

  // Back to the state of a fresh run (tests).
  static void Reset();

 private:
  static bool isInit;
  static bool linkedThisRun;
};

}  // namespace jamgrid
