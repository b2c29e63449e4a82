/*
 * Decides when the gift box may be opened and draws weighted rewards from a fixed table. The
 * constructor restores the last opening from the preference store and fills the table; OpenReward
 * enforces the wait and records the new opening. PickReward is a separate step that ignores the
 * wait, so a caller has to get true from OpenReward before a draw that depends on it.
 */
#include "player/RewardBox.h"

#include "catalog/JamgridHelper.h"
#include "player/PlayerLog.h"
#include "services/LocalPushManager.h"

namespace jamgrid {

const char* RewardTypeName(RewardType type) {
  switch (type) {
    case RewardType::HINT: return "HINT";
    case RewardType::UNDO: return "UNDO";
  }
  return "";
}

std::string RewardUnit::ToString() const {
  return std::string("[") + RewardTypeName(type) + "] x " + std::to_string(count);
}

std::chrono::milliseconds RewardBox::RewardPeriod() {
  return std::chrono::hours{JamgridHelper::RewardPeriodHour} +
         std::chrono::minutes{JamgridHelper::RewardPeriodMinute};
}

RewardBox::RewardBox(engine::PreferenceStore& store, LocalClock clock, RandomRange rng)
    : prefs(store), now(std::move(clock)), random(std::move(rng)) {
  const std::string stored = prefs.GetString(RewardOpenTimeKey, "");
  if (!stored.empty()) {
    if (auto t = ParseDateTime(stored)) {
      HasRewardOpenTime = true;
      RewardOpenTime = *t;
    } else {
      // An unreadable time must not lock the box; treat it as never opened.
      PlayerLog(LogLevel::Error, "gift box open time unreadable : " + stored);
    }
  }
  InitRewards();
}

void RewardBox::InitRewards() {
  using U = RewardUnit;
  const auto H = RewardType::HINT;
  const auto D = RewardType::UNDO;
  RewardChances.emplace_back(std::vector<U>{{H, 10}, {D, 10}}, 2);
  RewardChances.emplace_back(std::vector<U>{{H, 5}, {D, 5}}, 3);
  RewardChances.emplace_back(std::vector<U>{{H, 3}, {D, 3}}, 5);
  RewardChances.emplace_back(std::vector<U>{{H, 2}, {D, 2}}, 10);
  RewardChances.emplace_back(std::vector<U>{{H, 10}}, 5);
  RewardChances.emplace_back(std::vector<U>{{H, 5}}, 10);
  RewardChances.emplace_back(std::vector<U>{{H, 3}}, 15);
  RewardChances.emplace_back(std::vector<U>{{H, 2}}, 10);
  RewardChances.emplace_back(std::vector<U>{{D, 10}}, 5);
  RewardChances.emplace_back(std::vector<U>{{D, 5}}, 10);
  RewardChances.emplace_back(std::vector<U>{{D, 3}}, 15);
  RewardChances.emplace_back(std::vector<U>{{D, 2}}, 10);
  // The weights above add up to 100, so a chance reads as a percentage; computing the sum keeps
  // the draw in proportion when the table is edited.
  rewardChanceSum = 0;
  for (const auto& r : RewardChances) rewardChanceSum += r.chance;
}

std::chrono::milliseconds RewardBox::RemainRewardTime() const {
  if (!HasRewardOpenTime) return std::chrono::milliseconds{-1};
  return (RewardOpenTime - now()) + RewardPeriod();
}

bool RewardBox::OpenReward() {
  const LocalTime t = now();
  // A remainder of exactly zero counts as full. RewardOpenTime keeps milliseconds while the stored
  // text drops them, so after a restart the box can be full up to 999 ms sooner.
  if (HasRewardOpenTime && (RewardOpenTime - t) + RewardPeriod() > std::chrono::milliseconds{0}) {
    return false;
  }
  HasRewardOpenTime = true;
  RewardOpenTime = t;
  prefs.SetString(RewardOpenTimeKey, FormatDateTime(t));
  LocalPushManager::OpenBox();
  return true;
}

const RewardSetChance& RewardBox::PickReward() {
  return RewardForDraw(random(0, rewardChanceSum));
}

const RewardSetChance& RewardBox::RewardForDraw(int r) const {
  int sum = 0;
  // Walks the running sum until it passes r: with weights 2, 3, 5, draws 0-1 take the first set,
  // 2-4 the second and 5-9 the third. Testing with >= would give the first set three values
  // instead of two.
  for (const auto& reward : RewardChances) {
    sum += reward.chance;
    if (sum > r) return reward;
  }
  return RewardChances.back();
}

}  // namespace jamgrid
