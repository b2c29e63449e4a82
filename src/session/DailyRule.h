#pragma once
// The daily puzzle: a clear is scored by time, posted to the weekday's leaderboard, and the
// result waits for the leaderboard's answer.
#include "session/ModeRule.h"

namespace jamgrid {

class DailyRule : public ModeRule {
 public:
  GameMode Mode() const override { return GameMode::Daily; }
  void Started(GamePlayer& play, const StageInfo& info, bool fresh) override;
  void Record(GamePlayer& play, StageClear& clear) override;
  void Report(GamePlayer& play, const StageClear& clear) override;
  void ClearShown(GamePlayer&, const StageClear&) override {}
  void ShowResult(GamePlayer& play, MainUI& ui, const StageClear& clear) override;
};

}  // namespace jamgrid
