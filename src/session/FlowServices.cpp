/*
 * Supplies the offline defaults behind the service calls of the play and game flow. Instance()
 * hands out the installed object or, with none installed, one static default, so callers need no
 * null check. The installed pointer is only borrowed: it must outlive its use or be replaced
 * through SetInstance. Calls for scoring, the player record, quality, review and sound pass
 * straight to their managers.
 */
#include "session/FlowServices.h"

#include <cmath>

#include "offers/ShowRewardAdUI.h"
#include "online/DailyPuzzleManager.h"
#include "player/UserData.h"
#include "session/GameManager.h"
#include "services/AudioManager.h"
#include "services/QualityManager.h"
#include "services/ReviewPopupManager.h"

namespace jamgrid {

namespace {
FlowServices defaultServices;
FlowServices* installedServices = nullptr;
}  // namespace

FlowServices& FlowServices::Instance() { return installedServices ? *installedServices : defaultServices; }
void FlowServices::SetInstance(FlowServices* services) { installedServices = services; }

int FlowServices::TimeToScore(float seconds) { return DailyPuzzleManager::TimeToScore(seconds); }

namespace {
// `callback` is taken by value so that the coroutine keeps its own copy while suspended; a
// reference could dangle by the next frame.
engine::Task CallNextFrame(std::function<void()> callback) {
  co_await engine::NextFrame();
  callback();
}
}  // namespace

// Never calls the success callback. StartTask returning 0 counts as not started, and only then
// does `fail` run inside this call, so it runs by one path, not both.
void FlowServices::SendRankAndUpdateRank(int, int, std::function<void()>, std::function<void()> fail) {
  if (!fail) return;
  if (GameManager::Instance && GameManager::Instance->StartTask(CallNextFrame(fail)) != 0) return;
  fail();  // no game to wait in: there is no finish to interrupt either
}

void FlowServices::ClearDailyPuzzle(const std::string& dateStr) { UserData::Instance().ClearDailyPuzzle(dateStr); }

void FlowServices::PlayMenuBGM(GameMode mode) {
  if (AudioManager* a = AudioManager::Instance()) a->PlayUIBGM(mode);
}
void FlowServices::PlayGameBGM(GameMode mode) {
  if (AudioManager* a = AudioManager::Instance()) a->PlayGameBGM(mode);
}
void FlowServices::StopBGM() {
  if (AudioManager* a = AudioManager::Instance()) a->StopBGM();
}
void FlowServices::PlayGameClear() {
  if (AudioManager* a = AudioManager::Instance()) a->PlayGameClear();
}
void FlowServices::PlayOkButton() {
  if (AudioManager* a = AudioManager::Instance()) a->PlayButtonSound(ButtonSound::OK);
}
void FlowServices::SetBlockSounds(const std::vector<std::string>& names) {
  if (AudioManager* a = AudioManager::Instance()) a->SetBlockSounds(names);
}

// Floors to local midnight, then relabels the day count as sys_days without any zone shift, so the
// weekday stays the local one: 2024-01-31 23:30 is a Wednesday and gives 3.
int DayOfWeek(FlowServices::LocalTime t) {
  auto days = std::chrono::floor<std::chrono::days>(t);
  std::chrono::weekday wd{std::chrono::sys_days{days.time_since_epoch()}};
  return static_cast<int>(wd.c_encoding());
}

void FlowServices::QualityInit() { QualityManager::Init(); }

void FlowServices::ReviewIncreasePlayCount() { ReviewPopupManager::IncreasePlayCount(); }
void FlowServices::ReviewCheck() { ReviewPopupManager::CheckShowPopup(); }

void FlowServices::ShowRewardClearStage() { ++ShowRewardAdUI::ClearStageCount; }

}  // namespace jamgrid
