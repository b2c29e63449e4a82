// The installed backends of the service facades, with the silent defaults they fall back to.
#include "services/GameAchievementManager.h"
#include "services/PlatformDependent.h"

namespace jamgrid {

namespace {
// Calls on the two static facades are passed straight to whichever backend object is installed at
// that moment, so game code never holds a backend itself. The platform pointer and the achievement
// pointer are separate, and installing one leaves the other unchanged. Notification calls take a
// detour through Notifier(), which may send them to a different receiver. The second half holds
// the leaderboard and achievement identifiers as changeable strings, and a table pairs each name
// with the address of its string. Install backends before the first call meant for them, because
// nothing is queued or replayed.
PlatformDependent::Backend silentPlatform;
// Never null: it starts at the silent object and SetBackend keeps it that way, so the forwarders
// below call through it without a check.
PlatformDependent::Backend* platform = &silentPlatform;
// Null here is a normal state, meaning that notifications follow the platform backend.
PlatformDependent::Backend* notifier = nullptr;
// The choice is made on every call, so while no notifier is set, a later SetBackend also redirects
// notifications.
PlatformDependent::Backend& Notifier() { return notifier ? *notifier : *platform; }
GameAchievementManager::Backend silentAchievements;
GameAchievementManager::Backend* achievements = &silentAchievements;
}  // namespace

// Only the pointer is stored and nothing here deletes it, so the backend must stay alive until
// another one or nullptr is installed. Init is not called on the new backend; the caller does that
// afterwards through Init().
void PlatformDependent::SetBackend(Backend* backend) {
  platform = backend ? backend : &silentPlatform;
}
void PlatformDependent::Init() { platform->Init(); }
void PlatformDependent::Login() { platform->Login(); }
// True only for a backend that has a sign-in and is not signed in now. One whose SignsIn() is
// false gives false here, so "not signed out" does not prove that a player is signed in.
bool PlatformDependent::SignedOut() { return platform->SignsIn() && !platform->IsSignedIn(); }
// Returns nothing, so a caller cannot learn from this call whether the data was stored.
void PlatformDependent::Save(const std::string& data) { platform->Save(data); }
void PlatformDependent::SendLeaderBoard(int64_t score, const std::string& board) {
  platform->SendLeaderBoard(score, board);
}
void PlatformDependent::ShowLeaderBoard() { platform->ShowLeaderBoard(); }
void PlatformDependent::ShowAchievement() { platform->ShowAchievement(); }
// Replaces the receiver of the two notification calls only; nullptr hands them back to the
// platform backend. Notifications registered earlier are not moved, so cancel them before
// switching, while CancelAllNotification still reaches the old receiver.
void PlatformDependent::SetNotifier(Backend* n) { notifier = n; }
void PlatformDependent::CancelAllNotification() { Notifier().CancelAllNotification(); }
// The delay is relative, in seconds, and is passed on unchecked, including zero or negative
// values.
void PlatformDependent::RegisterLocalNotification(const std::string& title,
                                                  const std::string& body, int64_t delay_sec) {
  Notifier().RegisterLocalNotification(title, body, delay_sec);
}

// Not owned, with the same lifetime rule as the platform backend.
void GameAchievementManager::SetBackend(Backend* backend) {
  achievements = backend ? backend : &silentAchievements;
}
// Neither the key nor the progress is checked or clamped on the way through.
void GameAchievementManager::SendAchievement(const std::string& key, float progress) {
  achievements->SendAchievement(key, progress);
}

// Each identifier starts out equal to its own name and can be reassigned at run time. As these are
// dynamically initialised globals, static initialisers in other source files must not rely on them
// being ready.
std::string PlatformDependent::BASIC_CLEAR_BOARD = "BASIC_CLEAR_BOARD";
std::string PlatformDependent::CHALLENGE_STAR_BOARD = "CHALLENGE_STAR_BOARD";
std::string PlatformDependent::ACHIEVEMENT_TUTORIAL_CLEAR = "ACHIEVEMENT_TUTORIAL_CLEAR";
std::string PlatformDependent::ACHIEVEMENT_THE_EARTH_CLEAR = "ACHIEVEMENT_THE_EARTH_CLEAR";
std::string PlatformDependent::ACHIEVEMENT_MARS_CLEAR = "ACHIEVEMENT_MARS_CLEAR";
std::string PlatformDependent::ACHIEVEMENT_SATURN_CLEAR = "ACHIEVEMENT_SATURN_CLEAR";
std::string PlatformDependent::ACHIEVEMENT_MERCURY_CLEAR = "ACHIEVEMENT_MERCURY_CLEAR";
std::string PlatformDependent::ACHIEVEMENT_PLUTO_CLEAR = "ACHIEVEMENT_PLUTO_CLEAR";
std::string PlatformDependent::ACHIEVEMENT_LUNAR_CLEAR = "ACHIEVEMENT_LUNAR_CLEAR";
std::string PlatformDependent::ACHIEVEMENT_SOLAR_CLEAR = "ACHIEVEMENT_SOLAR_CLEAR";
std::string PlatformDependent::ACHIEVEMENT_ORION_CLEAR = "ACHIEVEMENT_ORION_CLEAR";
std::string PlatformDependent::ACHIEVEMENT_CASSIOPEIA_CLEAR = "ACHIEVEMENT_CASSIOPEIA_CLEAR";
std::string PlatformDependent::ACHIEVEMENT_NEBULA_CLEAR = "ACHIEVEMENT_NEBULA_CLEAR";
std::string PlatformDependent::ACHIEVEMENT_ANDROMEDA_CLEAR = "ACHIEVEMENT_ANDROMEDA_CLEAR";
std::string PlatformDependent::ACHIEVEMENT_BLACK_HOLE_CLEAR = "ACHIEVEMENT_BLACK_HOLE_CLEAR";
std::string PlatformDependent::ACHIEVEMENT_BIG_BANG_CLEAR = "ACHIEVEMENT_BIG_BANG_CLEAR";
std::string PlatformDependent::ACHIEVEMENT_SUPERNOVA_CLEAR = "ACHIEVEMENT_SUPERNOVA_CLEAR";
// The PERFECT group repeats the fourteen names of the CLEAR group above, without the tutorial.
std::string PlatformDependent::ACHIEVEMENT_THE_EARTH_PERFECT = "ACHIEVEMENT_THE_EARTH_PERFECT";
std::string PlatformDependent::ACHIEVEMENT_MARS_PERFECT = "ACHIEVEMENT_MARS_PERFECT";
std::string PlatformDependent::ACHIEVEMENT_SATURN_PERFECT = "ACHIEVEMENT_SATURN_PERFECT";
std::string PlatformDependent::ACHIEVEMENT_MERCURY_PERFECT = "ACHIEVEMENT_MERCURY_PERFECT";
std::string PlatformDependent::ACHIEVEMENT_PLUTO_PERFECT = "ACHIEVEMENT_PLUTO_PERFECT";
std::string PlatformDependent::ACHIEVEMENT_LUNAR_PERFECT = "ACHIEVEMENT_LUNAR_PERFECT";
std::string PlatformDependent::ACHIEVEMENT_SOLAR_PERFECT = "ACHIEVEMENT_SOLAR_PERFECT";
std::string PlatformDependent::ACHIEVEMENT_ORION_PERFECT = "ACHIEVEMENT_ORION_PERFECT";
std::string PlatformDependent::ACHIEVEMENT_CASSIOPEIA_PERFECT = "ACHIEVEMENT_CASSIOPEIA_PERFECT";
std::string PlatformDependent::ACHIEVEMENT_NEBULA_PERFECT = "ACHIEVEMENT_NEBULA_PERFECT";
std::string PlatformDependent::ACHIEVEMENT_ANDROMEDA_PERFECT = "ACHIEVEMENT_ANDROMEDA_PERFECT";
std::string PlatformDependent::ACHIEVEMENT_BLACK_HOLE_PERFECT = "ACHIEVEMENT_BLACK_HOLE_PERFECT";
std::string PlatformDependent::ACHIEVEMENT_BIG_BANG_PERFECT = "ACHIEVEMENT_BIG_BANG_PERFECT";
std::string PlatformDependent::ACHIEVEMENT_SUPERNOVA_PERFECT = "ACHIEVEMENT_SUPERNOVA_PERFECT";
std::string PlatformDependent::ACHIEVEMENT_DAILY_CLEAR_FIRST = "ACHIEVEMENT_DAILY_CLEAR_FIRST";
std::string PlatformDependent::ACHIEVEMENT_DAILY_CLAER_5TH = "ACHIEVEMENT_DAILY_CLAER_5TH";
std::string PlatformDependent::ACHIEVEMENT_DAILY_CLEAR_10TH = "ACHIEVEMENT_DAILY_CLEAR_10TH";
std::string PlatformDependent::ACHIEVEMENT_DAILY_SHARE = "ACHIEVEMENT_DAILY_SHARE";
std::string PlatformDependent::ACHIEVEMENT_DAILY_1ST = "ACHIEVEMENT_DAILY_1ST";
std::string PlatformDependent::ACHIEVEMENT_DAILY_5PERCENT = "ACHIEVEMENT_DAILY_5PERCENT";
std::string PlatformDependent::ACHIEVEMENT_DAILY_10PERCENT = "ACHIEVEMENT_DAILY_10PERCENT";

// The table is built on the first call and holds addresses, not copies, so a value assigned to an
// identifier before or after that call is seen through it. A new identifier needs a row here as
// well as its definition; without the row it still compiles but is absent from both lists.
const std::vector<PlatformDependent::Identifier>& PlatformDependent::Identifiers() {
  using P = PlatformDependent;
  // Order matters: the two leaderboards must stay first, because Achievements() skips them by
  // position.
  static const std::vector<Identifier> all = {
      {"BASIC_CLEAR_BOARD", &P::BASIC_CLEAR_BOARD},
      {"CHALLENGE_STAR_BOARD", &P::CHALLENGE_STAR_BOARD},
      {"ACHIEVEMENT_TUTORIAL_CLEAR", &P::ACHIEVEMENT_TUTORIAL_CLEAR},
      {"ACHIEVEMENT_THE_EARTH_CLEAR", &P::ACHIEVEMENT_THE_EARTH_CLEAR},
      {"ACHIEVEMENT_MARS_CLEAR", &P::ACHIEVEMENT_MARS_CLEAR},
      {"ACHIEVEMENT_SATURN_CLEAR", &P::ACHIEVEMENT_SATURN_CLEAR},
      {"ACHIEVEMENT_MERCURY_CLEAR", &P::ACHIEVEMENT_MERCURY_CLEAR},
      {"ACHIEVEMENT_PLUTO_CLEAR", &P::ACHIEVEMENT_PLUTO_CLEAR},
      {"ACHIEVEMENT_LUNAR_CLEAR", &P::ACHIEVEMENT_LUNAR_CLEAR},
      {"ACHIEVEMENT_SOLAR_CLEAR", &P::ACHIEVEMENT_SOLAR_CLEAR},
      {"ACHIEVEMENT_ORION_CLEAR", &P::ACHIEVEMENT_ORION_CLEAR},
      {"ACHIEVEMENT_CASSIOPEIA_CLEAR", &P::ACHIEVEMENT_CASSIOPEIA_CLEAR},
      {"ACHIEVEMENT_NEBULA_CLEAR", &P::ACHIEVEMENT_NEBULA_CLEAR},
      {"ACHIEVEMENT_ANDROMEDA_CLEAR", &P::ACHIEVEMENT_ANDROMEDA_CLEAR},
      {"ACHIEVEMENT_BLACK_HOLE_CLEAR", &P::ACHIEVEMENT_BLACK_HOLE_CLEAR},
      {"ACHIEVEMENT_BIG_BANG_CLEAR", &P::ACHIEVEMENT_BIG_BANG_CLEAR},
      {"ACHIEVEMENT_SUPERNOVA_CLEAR", &P::ACHIEVEMENT_SUPERNOVA_CLEAR},
      {"ACHIEVEMENT_THE_EARTH_PERFECT", &P::ACHIEVEMENT_THE_EARTH_PERFECT},
      {"ACHIEVEMENT_MARS_PERFECT", &P::ACHIEVEMENT_MARS_PERFECT},
      {"ACHIEVEMENT_SATURN_PERFECT", &P::ACHIEVEMENT_SATURN_PERFECT},
      {"ACHIEVEMENT_MERCURY_PERFECT", &P::ACHIEVEMENT_MERCURY_PERFECT},
      {"ACHIEVEMENT_PLUTO_PERFECT", &P::ACHIEVEMENT_PLUTO_PERFECT},
      {"ACHIEVEMENT_LUNAR_PERFECT", &P::ACHIEVEMENT_LUNAR_PERFECT},
      {"ACHIEVEMENT_SOLAR_PERFECT", &P::ACHIEVEMENT_SOLAR_PERFECT},
      {"ACHIEVEMENT_ORION_PERFECT", &P::ACHIEVEMENT_ORION_PERFECT},
      {"ACHIEVEMENT_CASSIOPEIA_PERFECT", &P::ACHIEVEMENT_CASSIOPEIA_PERFECT},
      {"ACHIEVEMENT_NEBULA_PERFECT", &P::ACHIEVEMENT_NEBULA_PERFECT},
      {"ACHIEVEMENT_ANDROMEDA_PERFECT", &P::ACHIEVEMENT_ANDROMEDA_PERFECT},
      {"ACHIEVEMENT_BLACK_HOLE_PERFECT", &P::ACHIEVEMENT_BLACK_HOLE_PERFECT},
      {"ACHIEVEMENT_BIG_BANG_PERFECT", &P::ACHIEVEMENT_BIG_BANG_PERFECT},
      {"ACHIEVEMENT_SUPERNOVA_PERFECT", &P::ACHIEVEMENT_SUPERNOVA_PERFECT},
      {"ACHIEVEMENT_DAILY_CLEAR_FIRST", &P::ACHIEVEMENT_DAILY_CLEAR_FIRST},
      {"ACHIEVEMENT_DAILY_CLAER_5TH", &P::ACHIEVEMENT_DAILY_CLAER_5TH},
      {"ACHIEVEMENT_DAILY_CLEAR_10TH", &P::ACHIEVEMENT_DAILY_CLEAR_10TH},
      {"ACHIEVEMENT_DAILY_SHARE", &P::ACHIEVEMENT_DAILY_SHARE},
      {"ACHIEVEMENT_DAILY_1ST", &P::ACHIEVEMENT_DAILY_1ST},
      {"ACHIEVEMENT_DAILY_5PERCENT", &P::ACHIEVEMENT_DAILY_5PERCENT},
      {"ACHIEVEMENT_DAILY_10PERCENT", &P::ACHIEVEMENT_DAILY_10PERCENT},
  };
  return all;
}

// Returns a new vector, but its entries still point at the shared identifier strings. With 38 rows
// in the table, skipping the 2 boards leaves 36 achievements.
std::vector<PlatformDependent::Identifier> PlatformDependent::Achievements() {
  // Both iterators must come from the same vector, which holds because Identifiers() returns a
  // reference to one static table. If it returned by value, they would belong to two different
  // temporaries. Adding a leaderboard means raising the 2.
  return {Identifiers().begin() + 2, Identifiers().end()};
}

}  // namespace jamgrid
