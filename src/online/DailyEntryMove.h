#pragma once
// The daily leaderboard's user id was once the device's, shared by every account on a computer;
// it is now the person's (engine::PlayerUniqueIdentifier). A player who played today's puzzle
// under the old id before updating keeps that day: their entry on today's board is posted again
// under their own id, once. Only an account whose own play count shows a play today moves the
// entry, so a second account on the same computer starts the day fresh.
#include <string>

#include "engine/platform/PreferenceStore.h"

namespace jamgrid {

class DailyEntryMove {
 public:
  // Set once the move is done or there was nothing to move; a failed request leaves it for the
  // next start.
  static constexpr const char* MovedKey = "DAILY_ENTRY_MOVED";

  // Runs on the first synchronized frame (at once when the clock is already trusted). Does
  // nothing when the two ids are the same or the move was done before.
  static void Start(const std::string& fromId, const std::string& toId, engine::PreferenceStore& prefs);
};

}  // namespace jamgrid
