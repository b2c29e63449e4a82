#pragma once
// The challenge mode: a clear is scored in stars against the stage's best move count.
#include "session/ModeRule.h"

namespace jamgrid {

class ChallengeRule : public ModeRule {
 public:
  GameMode Mode() const override { return GameMode::Challenge; }
  void Loaded(GamePlayer& play, const StageInfo& info) override;
  void Started(GamePlayer& play, const StageInfo& info, bool fresh) override;
  bool Measured() const override { return true; }
  void ReportReset(GamePlayer& play) override;
  void ReportUndo(GamePlayer& play) override;
  void ReportHint(GamePlayer& play) override;
  void Record(GamePlayer& play, StageClear& clear) override;
  void Report(GamePlayer& play, const StageClear& clear) override;
};

}  // namespace jamgrid
