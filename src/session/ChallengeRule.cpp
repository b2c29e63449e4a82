/*
 * Reports challenge stages to analytics, opens the mode on first load and records clears by move
 * count. On a clear, Record must run before Report, because it fills in the earlier star count
 * that Report sends beside the new one.
 */
#include "session/ChallengeRule.h"

#include <cstdio>

#include "catalog/StageManager.h"
#include "player/UserData.h"
#include "session/GamePlayer.h"

namespace jamgrid {

void ChallengeRule::Loaded(GamePlayer&, const StageInfo&) {
  // Playing one opens the mode for good.
  if (!UserData::HasInstance()) return;
  UserData& ud = UserData::Instance();
  // Writes only on the first load; later loads find the mode already open.
  if (!ud.ChallengeOpened()) ud.SetChallengeOpened(true);
}

void ChallengeRule::Started(GamePlayer& play, const StageInfo& info, bool fresh) {
  auto& a = AnalyticsManager::Instance();
  UserData* ud = UserData::HasInstance() ? &UserData::Instance() : nullptr;
  const std::string& key = info.stage.name;
  if (fresh) {
    a.StageStartChallengeEvent(play.Report());
    if (ud && ud->GetChallengeClear(key)) a.StageRestartChallengeEvent(play.Report());
    // Must precede PlayStageChallenge at the end, which marks the stage as played. Resumed plays
    // skip this and keep their earlier value.
    play.IsFirstPlay = !(ud && ud->IsStagePlayedChallenge(key));
  }
  char number[16];
  std::snprintf(number, sizeof number, "%03d", info.StageIdx + 1);
  a.ScreenEventAnalytics("stage_play", info.analyticsKey);
  a.ScreenEventHitWithDimension("stage", "/" + info.analyticsKey + "/" + number, 3, play.IsFirstPlay ? "True" : "False");
  // Runs on resumes too, unlike in the basic mode.
  FlowServices::Instance().ReviewCheck();
  if (fresh && ud) ud->PlayStageChallenge(key);
}

void ChallengeRule::ReportReset(GamePlayer& play) {
  AnalyticsManager::Instance().StageResetChallengeEvent(play.Report());
}
void ChallengeRule::ReportUndo(GamePlayer& play) { AnalyticsManager::Instance().StageUndoOkay(false, play.Report()); }
void ChallengeRule::ReportHint(GamePlayer& play) { AnalyticsManager::Instance().StageHintOkay(false, play.Report()); }

void ChallengeRule::Record(GamePlayer&, StageClear& clear) {
  StageManager* sm = StageManager::Instance();
  // Taken before ClearChallenge stores this clear, so the new result cannot leak into the earlier
  // star count. It is 0 when there is no stage manager.
  clear.fromStar = sm ? sm->ChallengeStar(&clear.info) : 0;
  UserData::Instance().ClearChallenge(clear.stageKey, clear.moveCount);
}

void ChallengeRule::Report(GamePlayer&, const StageClear& clear) {
  // Scored from this clear's own moves against the stage's move count, so a replay worse than an
  // earlier one reports its own stars.
  int starsNow = StageManager::ChallengeStar(clear.info.stage.move, clear.moveCount);
  AnalyticsManager::Instance().StageCompleteChallengeEvent(clear.report, clear.fromStar, starsNow, int(clear.clearTime));
}

}  // namespace jamgrid
