#pragma once
// The gift box: free hint and undo units at most once per gift period. The last opening lives only
// in this device's preference store; the wait is measured on the device clock.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/PreferenceStore.h"
#include "player/DateTimeText.h"

namespace jamgrid {

enum class RewardType { HINT = 0, UNDO = 1 };
const char* RewardTypeName(RewardType type);

struct RewardUnit {
  RewardType type = RewardType::HINT;
  int32_t count = 0;
  // "[HINT] x 5"
  std::string ToString() const;
};

struct RewardSetChance {
  std::vector<RewardUnit> rewards;
  int32_t chance = 0;
  RewardSetChance(const std::vector<RewardUnit>& units, int32_t weight)
      : rewards(units), chance(weight) {}
};

class RewardBox {
 public:
  static constexpr const char* RewardOpenTimeKey = "REWARD_OPEN_TIME";
  static constexpr const char* DateTimePattern = DATE_TIME_PATTERN;
  // JamgridHelper's gift period as a span.
  static std::chrono::milliseconds RewardPeriod();

  // Reads the last opening from `prefs` and builds the reward table. `now` is the device clock and
  // `random` the draw's source; both are kept.
  RewardBox(engine::PreferenceStore& prefs, LocalClock now, RandomRange random);

  LocalTime RewardOpenTime{};
  bool HasRewardOpenTime = false;
  std::vector<RewardSetChance> RewardChances;
  int32_t rewardChanceSum = 0;

  void InitRewards();
  // Time until the box is full again; zero or less means full. Never opened: minus one tick.
  std::chrono::milliseconds RemainRewardTime() const;
  // Opens the box when it is full: stores the time and tells the reminders. False when not full.
  bool OpenReward();
  // One weighted draw from the table; the open time is neither checked nor changed.
  const RewardSetChance& PickReward();
  // The draw for a given value 0 <= r < rewardChanceSum.
  const RewardSetChance& RewardForDraw(int r) const;

 private:
  engine::PreferenceStore& prefs;
  LocalClock now;
  RandomRange random;
};

}  // namespace jamgrid
