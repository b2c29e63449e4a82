#pragma once
// Crediting one draw of the gift box to the player's record, as the gift screen does for the first
// draw of an opening and for the additional one.
#include <string>

#include "player/RewardBox.h"

namespace jamgrid {

class UserData;

struct GiftCredit {
  int hint = 0;
  int undo = 0;
  std::string rewardStr;  // "hint5undo5", "undo3": what analytics is told
};

// Adds the draw's hint and undo units to `record` (each addition saves it) and reports the gift,
// marked as the additional draw when `isOneMore`.
GiftCredit CreditReward(UserData& record, const RewardSetChance& reward, bool isOneMore);

}  // namespace jamgrid
