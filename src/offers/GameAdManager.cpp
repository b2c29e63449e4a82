#include "offers/GameAdManager.h"

#include "engine/core/Engine.h"

namespace jamgrid {

namespace {
GameAdManager* instance = nullptr;
}

GameAdManager* GameAdManager::Instance() { return instance; }

GameAdManager::GameAdManager() { instance = this; }

GameAdManager::~GameAdManager() {
  if (instance == this) instance = nullptr;
}

bool GameAdManager::ShowAdVideo(const std::string& str_place, const std::string& /*str_category*/,
                                const std::string& /*action_hit*/, const std::string& /*label_hit*/,
                                const std::string& /*name_event*/,
                                const std::function<void()>& successDel) {
  if (videoClickNow > 0) return false;
  videoClickNow = RequestGuardSeconds;
  lastPlace = str_place;
  if (successDel) successDel();
  return true;
}

void GameAdManager::Advance(double seconds) {
  if (videoClickNow <= 0 || seconds <= 0) return;
  videoClickNow -= seconds;
  // Frame lengths do not add up to exactly three seconds; a tap three seconds on must count.
  if (videoClickNow < 1e-6) videoClickNow = 0;
}

void GameAdManager::Update() { Advance(GetEngine().GetTime().UnscaledDeltaTime); }

}  // namespace jamgrid
