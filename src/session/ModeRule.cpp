/*
 * Supplies the default answers to a clear and creates the rule object for a mode. ClearShown
 * leaves the wait to the play; ShowResult passes on the stars held before the clear, so the record
 * must have filled them in by then.
 */
#include "session/ModeRule.h"

#include "session/BasicRule.h"
#include "session/ChallengeRule.h"
#include "session/DailyRule.h"
#include "session/GamePlayer.h"
#include "session/GameScreens.h"
#include "session/TutorialRule.h"

namespace jamgrid {

namespace {
// The box clears and the target leaves before the result comes up.
constexpr float ResultDelaySeconds = 2;
}  // namespace

void ModeRule::ClearShown(GamePlayer& play, const StageClear& clear) { play.ShowResultAfter(clear, ResultDelaySeconds); }

void ModeRule::ShowResult(GamePlayer&, MainUI& ui, const StageClear& clear) {
  ui.ShowResult(clear.info, clear.fromStar, clear.moveCount);
}

std::unique_ptr<ModeRule> MakeModeRule(GameMode mode) {
  switch (mode) {
    case GameMode::Tutorial: return std::make_unique<TutorialRule>();
    case GameMode::Challenge: return std::make_unique<ChallengeRule>();
    case GameMode::Daily: return std::make_unique<DailyRule>();
    // Leaving the switch here also gives a value outside the enum a BasicRule, so the result is
    // never null.
    case GameMode::Basic: break;
  }
  return std::make_unique<BasicRule>();
}

}  // namespace jamgrid
