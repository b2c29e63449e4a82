/*
 * Reports the course of a basic stage to analytics and records its start and clear in the player's
 * data. Started handles both fresh starts and resumes, but only a fresh one sends start events,
 * asks for a review or marks the stage as played.
 */
#include "session/BasicRule.h"

#include <cstdio>

#include "player/UserData.h"
#include "session/GamePlayer.h"

namespace jamgrid {

void BasicRule::Started(GamePlayer& play, const StageInfo& info, bool fresh) {
  auto& a = AnalyticsManager::Instance();
  UserData* ud = UserData::HasInstance() ? &UserData::Instance() : nullptr;
  const std::string& key = info.stage.name;
  if (fresh) {
    a.StageStartBasicEvent(play.Report());
    if (ud && ud->GetBasicClear(key)) a.StageRestartBasicEvent(play.Report());
    // Read before PlayStageBasic below marks the stage, or no play would count as the first. A
    // resume keeps the value the play already has. Without user data every fresh start counts as
    // first.
    play.IsFirstPlay = !(ud && ud->IsStagePlayedBasic(key));
  }
  char number[16];
  // The index counts from zero and the reported number from one: index 4 gives "005".
  std::snprintf(number, sizeof number, "%03d", info.StageIdx + 1);
  a.ScreenEventAnalytics("stage_play_basic", info.analyticsKey);
  a.ScreenEventHitWithDimension("stage_basic", "/" + info.analyticsKey + "/" + number, 3,
                                play.IsFirstPlay ? "True" : "False");
  // A Basic stage asks only when it starts, not when it resumes.
  if (fresh) FlowServices::Instance().ReviewCheck();
  if (fresh && ud) ud->PlayStageBasic(key);
}

void BasicRule::ReportReset(GamePlayer& play) { AnalyticsManager::Instance().StageResetBasicEvent(play.Report()); }
void BasicRule::ReportUndo(GamePlayer& play) { AnalyticsManager::Instance().StageUndoOkay(true, play.Report()); }
void BasicRule::ReportHint(GamePlayer& play) { AnalyticsManager::Instance().StageHintOkay(true, play.Report()); }

void BasicRule::Record(GamePlayer&, StageClear& clear) { UserData::Instance().ClearBasic(clear.stageKey); }

void BasicRule::Report(GamePlayer&, const StageClear& clear) {
  // The cast drops any fraction of the clear time.
  AnalyticsManager::Instance().StageCompleteBasicEvent(clear.report, int(clear.clearTime));
}

}  // namespace jamgrid
