#pragma once
// The tutorial: guided hints, no coins, the next tutorial step recorded.
#include "session/ModeRule.h"

namespace jamgrid {

class TutorialRule : public ModeRule {
 public:
  GameMode Mode() const override { return GameMode::Tutorial; }
  void Started(GamePlayer& play, const StageInfo& info, bool fresh) override;
  void ZoomedIn(GamePlayer& play, const StageInfo& info) override;
  bool GuidedHints() const override { return true; }
  // The first lesson is the drag alone: the box does not turn.
  bool LocksCamera(const StageInfo& info) const override;
  // While the turning lesson shows, the box turns and the blocks stay.
  bool HoldsBlocks(const GamePlayer& play, const StageInfo& info) const override;
  // Turning far enough ends the turning lesson and the guided hints begin.
  void Turned(GamePlayer& play, const StageInfo& info, float degrees) override;
  bool PaysCoins() const override { return false; }
  void Record(GamePlayer& play, StageClear& clear) override;
  void Report(GamePlayer& play, const StageClear& clear) override;
  void ClearShown(GamePlayer& play, const StageClear& clear) override;
};

}  // namespace jamgrid
