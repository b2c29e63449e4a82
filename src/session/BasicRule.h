#pragma once
// The basic mode: any clear counts, coins are paid, the play is measured.
#include "session/ModeRule.h"

namespace jamgrid {

class BasicRule : public ModeRule {
 public:
  GameMode Mode() const override { return GameMode::Basic; }
  void Started(GamePlayer& play, const StageInfo& info, bool fresh) override;
  bool Measured() const override { return true; }
  void ReportReset(GamePlayer& play) override;
  void ReportUndo(GamePlayer& play) override;
  void ReportHint(GamePlayer& play) override;
  void Record(GamePlayer& play, StageClear& clear) override;
  void Report(GamePlayer& play, const StageClear& clear) override;
};

}  // namespace jamgrid
