#pragma once
// What the progress rules read of the player's record. The record itself lives above the catalog
// and implements this; the catalog never sees more of it.
#include <string>

namespace jamgrid {

class StageProgress {
 public:
  virtual ~StageProgress() = default;
  // Cleared in any mode.
  virtual bool GetBasicClear(const std::string& key) const = 0;
  // Cleared in Challenge mode (a stored move count above 0).
  virtual bool GetChallengeClear(const std::string& key) const = 0;
  // The fewest Challenge moves, or -1 for a stage never cleared in Challenge mode.
  virtual int GetChallengeMove(const std::string& key) const = 0;
  // Tutorial stages completed.
  virtual int GetTutorialStep() const = 0;
};

}  // namespace jamgrid
