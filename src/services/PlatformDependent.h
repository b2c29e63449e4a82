#pragma once
// The game's face towards the outside game-services platform: cloud save, leaderboards and the two
// local-notification calls. The provider sits behind a backend installed at start-up; without one
// every call does nothing, as when the player is signed out.
#include <cstdint>
#include <string>
#include <vector>

namespace jamgrid {

class PlatformDependent {
 public:
  class Backend {
   public:
    virtual ~Backend() = default;
    virtual void Init() {}
    // Signs in, or tries again now after a failure; nothing while signed in or under way.
    virtual void Login() {}
    // Whether this backend signs in at all, and whether it is signed in now.
    virtual bool SignsIn() const { return false; }
    virtual bool IsSignedIn() const { return false; }
    // Writes the record's JSON text to the cloud saved game.
    virtual void Save(const std::string& data) { (void)data; }
    virtual void SendLeaderBoard(int64_t score, const std::string& board) {
      (void)score;
      (void)board;
    }
    virtual void ShowLeaderBoard() {}
    virtual void ShowAchievement() {}
    virtual void CancelAllNotification() {}
    virtual void RegisterLocalNotification(const std::string& title, const std::string& body,
                                           int64_t delay_sec) {
      (void)title;
      (void)body;
      (void)delay_sec;
    }
  };

  // Installs `backend` (not owned); nullptr restores the silent default.
  static void SetBackend(Backend* backend);

  // Installs where the two notification calls go (not owned), apart from the rest of the
  // backend: the desktop shows reminders itself. nullptr sends them to the backend again.
  static void SetNotifier(Backend* notifier);

  static void Init();
  static void Login();
  // There is a game-services sign-in and the player is not signed in (the leaderboard and
  // achievement buttons then say so instead of opening nothing).
  static bool SignedOut();
  static void Save(const std::string& data);
  static void SendLeaderBoard(int64_t score, const std::string& board);
  static void ShowLeaderBoard();
  static void ShowAchievement();
  static void CancelAllNotification();
  static void RegisterLocalNotification(const std::string& title, const std::string& body,
                                        int64_t delay_sec);

  // Each identifier with its constant's name, in the order of the fields below: the two boards,
  // then the 36 achievements. Settings fill them in by name; the screens list them in this order.
  struct Identifier {
    const char* Name;
    std::string* Value;
  };
  static const std::vector<Identifier>& Identifiers();
  // The 36 achievements alone (Identifiers() without the two boards).
  static std::vector<Identifier> Achievements();

  // The provider's identifiers are configuration; until the settings fill them in, each holds its
  // own constant name, which keeps reports readable in logs and tests.
  static std::string BASIC_CLEAR_BOARD;
  static std::string CHALLENGE_STAR_BOARD;
  static std::string ACHIEVEMENT_TUTORIAL_CLEAR;
  static std::string ACHIEVEMENT_THE_EARTH_CLEAR;
  static std::string ACHIEVEMENT_MARS_CLEAR;
  static std::string ACHIEVEMENT_SATURN_CLEAR;
  static std::string ACHIEVEMENT_MERCURY_CLEAR;
  static std::string ACHIEVEMENT_PLUTO_CLEAR;
  static std::string ACHIEVEMENT_LUNAR_CLEAR;
  static std::string ACHIEVEMENT_SOLAR_CLEAR;
  static std::string ACHIEVEMENT_ORION_CLEAR;
  static std::string ACHIEVEMENT_CASSIOPEIA_CLEAR;
  static std::string ACHIEVEMENT_NEBULA_CLEAR;
  static std::string ACHIEVEMENT_ANDROMEDA_CLEAR;
  static std::string ACHIEVEMENT_BLACK_HOLE_CLEAR;
  static std::string ACHIEVEMENT_BIG_BANG_CLEAR;
  static std::string ACHIEVEMENT_SUPERNOVA_CLEAR;
  static std::string ACHIEVEMENT_THE_EARTH_PERFECT;
  static std::string ACHIEVEMENT_MARS_PERFECT;
  static std::string ACHIEVEMENT_SATURN_PERFECT;
  static std::string ACHIEVEMENT_MERCURY_PERFECT;
  static std::string ACHIEVEMENT_PLUTO_PERFECT;
  static std::string ACHIEVEMENT_LUNAR_PERFECT;
  static std::string ACHIEVEMENT_SOLAR_PERFECT;
  static std::string ACHIEVEMENT_ORION_PERFECT;
  static std::string ACHIEVEMENT_CASSIOPEIA_PERFECT;
  static std::string ACHIEVEMENT_NEBULA_PERFECT;
  static std::string ACHIEVEMENT_ANDROMEDA_PERFECT;
  static std::string ACHIEVEMENT_BLACK_HOLE_PERFECT;
  static std::string ACHIEVEMENT_BIG_BANG_PERFECT;
  static std::string ACHIEVEMENT_SUPERNOVA_PERFECT;
  static std::string ACHIEVEMENT_DAILY_CLEAR_FIRST;
  static std::string ACHIEVEMENT_DAILY_CLAER_5TH;
  static std::string ACHIEVEMENT_DAILY_CLEAR_10TH;
  static std::string ACHIEVEMENT_DAILY_SHARE;
  static std::string ACHIEVEMENT_DAILY_1ST;
  static std::string ACHIEVEMENT_DAILY_5PERCENT;
  static std::string ACHIEVEMENT_DAILY_10PERCENT;
};

}  // namespace jamgrid
