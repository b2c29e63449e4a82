#include "online/GameServicePlatform.h"

#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Log.h"
#include "online/OnlineEngine.h"
#include "online/RetryTimer.h"
#include "player/UserData.h"

namespace jamgrid {

namespace {
// Answers may arrive after the platform went (the end of a run): they are dropped then.
std::shared_ptr<GameServicePlatform*> current;
}  // namespace

GameServicePlatform::GameServicePlatform(engine::DeviceClock* clock) : retryClock(clock) {
  current = std::make_shared<GameServicePlatform*>(this);
  PlatformDependent::SetBackend(this);
  GameAchievementManager::SetBackend(this);
}

GameServicePlatform::~GameServicePlatform() {
  PlatformDependent::SetBackend(nullptr);
  GameAchievementManager::SetBackend(nullptr);
  current.reset();
}

void GameServicePlatform::Init() { GameServiceManager::Init(); }

RetryTimer* GameServicePlatform::LoginRetry() {
  if (loginRetry) return loginRetry;
  engine::Engine* e = OnlineEngine();
  if (!e) return nullptr;
  // Its own object: it answers frames and the return to the foreground. The platform may go
  // before the engine, so the attempt reaches it only while it lives.
  engine::SceneObject* object = e->GetScene().CreateObject("GameServiceLogin");
  object->SetDontDestroyOnLoad(true);
  loginRetry = object->AddComponent<RetryTimer>();
  loginRetry->Backoff.SetClock(retryClock);
  std::weak_ptr<GameServicePlatform*> self = current;
  loginRetry->Attempt = [self] {
    if (auto p = self.lock()) (*p)->Login();
  };
  return loginRetry;
}

void GameServicePlatform::Login() {
  if (GameServiceManager::IsSignedIn()) return;
  // Called while a retry waits: the player asked for it early.
  if (RetryTimer* retry = LoginRetry(); retry && retry->Backoff.Waiting()) retry->Backoff.Started(false);
  engine::Log::Info("Login");
  std::weak_ptr<GameServicePlatform*> self = current;
  GameServiceManager::Login([self](bool success, const std::string& message) {
    if (auto p = self.lock()) (*p)->OnLogin(success, message);
  });
}

void GameServicePlatform::OnLogin(bool success, const std::string& message) {
  engine::Log::Info("Login End");
  RetryTimer* retry = LoginRetry();
  if (!success) {
    engine::Log::Error("Game Service Login Failed : " + message);
    if (retry) retry->Failed();
    return;
  }
  if (retry) retry->Succeeded();
  engine::Log::Info("Game Service Login Success : " + message);
  std::weak_ptr<GameServicePlatform*> self = current;
  GameServiceManager::OpenSavedGame(SavedGameName, [self](SavedGameRequestStatus status, const SavedGameHandle& game) {
    auto p = self.lock();
    if (!p) return;
    if (status != SavedGameRequestStatus::Success) {
      engine::Log::Error(std::string("Open Error : ") + StatusName(status));
      (*p)->CloudReadDone();
      return;
    }
    GameServiceManager::LoadGame(game, [self](SavedGameRequestStatus status, const std::string& bytes) {
      auto p = self.lock();
      if (!p) return;
      if (status != SavedGameRequestStatus::Success) {
        engine::Log::Error(std::string("User Data Load Error : ") + StatusName(status));
        (*p)->CloudReadDone();
        return;
      }
      engine::Log::Info("User Data Loaded : " + bytes);
      GameServicePlatform& me = **p;
      // The merge saves the joined record itself; that save goes out, and the held one (older)
      // only when the merge saved nothing.
      me.cloudRead = true;
      const int before = me.savesSeen;
      UserData::Instance().MergeData(bytes);
      if (me.savesSeen != before) me.heldSave.clear();
      me.CloudReadDone();
    });
  });
  // Also when the tutorial was finished while signed out.
  if (UserData::Instance().TutorialStep > 1)
    GameServiceManager::SendAchievement(PlatformDependent::ACHIEVEMENT_TUTORIAL_CLEAR, 100);
}

void GameServicePlatform::Save(const std::string& data) {
  ++savesSeen;
  if (!cloudRead) {
    // Before the cloud copy has been read and merged, a commit could replace progress made on
    // another device: only the newest record is kept, to go up once the read is done.
    heldSave = data;
    return;
  }
  if (!GameServiceManager::CloudSaveAllowed()) return;
  newestSave = data;
  Commit(data);
}

void GameServicePlatform::CloudReadDone() {
  cloudRead = true;
  if (heldSave.empty()) return;
  std::string held;
  held.swap(heldSave);
  engine::Log::Info("sending the save held until the cloud copy was read");
  Save(held);
}

void GameServicePlatform::Commit(const std::string& data) {
  std::weak_ptr<GameServicePlatform*> self = current;
  ++savesInFlight;
  GameServiceManager::OpenSavedGame(SavedGameName, [self, data](SavedGameRequestStatus status, const SavedGameHandle& game) {
    auto p = self.lock();
    if (!p) return;
    if (status != SavedGameRequestStatus::Success) {
      engine::Log::Error(std::string("Open Error : ") + StatusName(status));
      (*p)->SaveDone();
      return;
    }
    GameServiceManager::SaveGame(game, data, [self, data](SavedGameRequestStatus status, const SavedGameHandle& committed) {
      auto p = self.lock();
      if (!p) return;
      GameServicePlatform& me = **p;
      if (status != SavedGameRequestStatus::Success) {
        engine::Log::Error(std::string("Save Error : ") + StatusName(status));
      } else {
        engine::Log::Info("Save Success : " + data);
        if (committed.Version > me.latestVersion) {
          me.latestVersion = committed.Version;
          // A stale commit stores the base version's data, not ours.
          me.latestText = committed.Conflict ? std::string() : data;
        }
      }
      me.SaveDone();
    });
  });
}

void GameServicePlatform::SaveDone() {
  if (--savesInFlight > 0 || latestVersion == 0 || latestText == newestSave || resentSave == newestSave) return;
  // Saves ran side by side and the cloud's latest version is not the last local save: another
  // commit came first and the base was kept, or an older save landed after a newer one. The
  // newest record goes up once more, so the cloud does not stay behind the player's record.
  engine::Log::Info("the cloud copy is behind the last save; sending the newest record again");
  resentSave = newestSave;
  Commit(newestSave);
}

void GameServicePlatform::SendLeaderBoard(int64_t score, const std::string& board) {
  GameServiceManager::SendLeaderBoard(score, board);
}
void GameServicePlatform::ShowLeaderBoard() { GameServiceManager::ShowLeaderBoard(); }
void GameServicePlatform::ShowAchievement() { GameServiceManager::ShowAchievement(); }
void GameServicePlatform::SendAchievement(const std::string& key, float progress) {
  GameServiceManager::SendAchievement(key, progress);
}

}  // namespace jamgrid
