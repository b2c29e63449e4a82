#pragma once
// The game-services side of PlatformDependent and GameAchievementManager on the companion
// server: sign-in at start-up with the cloud copy read and merged into the player's record, a
// cloud save after every local save, and the reports, all skipped without a word while signed
// out. A failed sign-in is tried again after a back-off (and at once on Login, which the
// screens call when the player asks for something that needs it). Saves made before the run's
// first cloud read has merged (or failed) are held, and the newest goes up once after it, so a
// save landing first cannot overwrite another device's progress. Installs itself while it
// lives; reminders keep going wherever they went before.
#include <string>

#include "engine/core/Time.h"
#include "online/GameServiceManager.h"
#include "services/GameAchievementManager.h"
#include "services/PlatformDependent.h"

namespace jamgrid {

class GameServicePlatform : public PlatformDependent::Backend, public GameAchievementManager::Backend {
 public:
  // The name of the cloud saved game: the record's own preference key.
  static constexpr const char* SavedGameName = "USER_DATA";

  // `retryClock`: the back-off's clock (monotonic seconds); nullptr: the steady clock.
  explicit GameServicePlatform(engine::DeviceClock* retryClock = nullptr);
  ~GameServicePlatform() override;
  GameServicePlatform(const GameServicePlatform&) = delete;
  GameServicePlatform& operator=(const GameServicePlatform&) = delete;

  void Init() override;
  void Login() override;
  bool SignsIn() const override { return true; }
  bool IsSignedIn() const override { return GameServiceManager::IsSignedIn(); }
  void Save(const std::string& data) override;
  void SendLeaderBoard(int64_t score, const std::string& board) override;
  void ShowLeaderBoard() override;
  void ShowAchievement() override;
  void SendAchievement(const std::string& key, float progress) override;

 private:
  void OnLogin(bool success, const std::string& message);
  // The first cloud read of the run has merged or failed: held saves may go.
  void CloudReadDone();
  void Commit(const std::string& data);
  void SaveDone();
  class RetryTimer* LoginRetry();

  engine::DeviceClock* retryClock = nullptr;
  class RetryTimer* loginRetry = nullptr;
  bool cloudRead = false;
  std::string heldSave;
  int savesSeen = 0;
  // The text of the newest Save call, and the newest version the cloud answered with and the text
  // it holds (empty when a stale commit kept the base there).
  std::string newestSave;
  int64_t latestVersion = 0;
  std::string latestText;
  // The newest text already sent again (each is sent again at most once).
  std::string resentSave;
  int savesInFlight = 0;
};

}  // namespace jamgrid
