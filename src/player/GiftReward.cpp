/*
 * Pays out one drawn reward set: units are summed per type, added to the record, then reported to
 * analytics with the totals.
 */
#include "player/GiftReward.h"

#include "player/UserData.h"
#include "services/AnalyticsManager.h"

namespace jamgrid {

GiftCredit CreditReward(UserData& record, const RewardSetChance& reward, bool isOneMore) {
  GiftCredit credit;
  // Summing first means at most one add, and so one save, per type; a unit that is not HINT counts
  // as undo.
  for (const RewardUnit& unit : reward.rewards) {
    (unit.type == RewardType::HINT ? credit.hint : credit.undo) += unit.count;
  }
  if (credit.hint > 0) record.AddHintCount(credit.hint);
  if (credit.undo > 0) record.AddUndoCount(credit.undo);
  if (credit.hint > 0) credit.rewardStr += "hint" + std::to_string(credit.hint);
  if (credit.undo > 0) credit.rewardStr += "undo" + std::to_string(credit.undo);
  AnalyticsManager::Instance().GiftOpenEvent(isOneMore, credit.hint, credit.undo, credit.rewardStr);
  return credit;
}

}  // namespace jamgrid
