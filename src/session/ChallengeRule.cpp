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
  if (!ud.ChallengeOpened()) ud.SetChallengeOpened(true);
}

void ChallengeRule::Started(GamePlayer& play, const StageInfo& info, bool fresh) {
  auto& a = PlayAnalytics::Instance();
  UserData* ud = UserData::HasInstance() ? &UserData::Instance() : nullptr;
  const std::string& key = info.stage.name;
  if (fresh) {
    a.StageStartEvent(GameMode::Challenge, info);
    if (ud && ud->GetChallengeClear(key)) a.StageRestartEvent(GameMode::Challenge, info);
    play.IsFirstPlay = !(ud && ud->IsStagePlayedChallenge(key));
  }
  char number[16];
  std::snprintf(number, sizeof number, "%03d", info.StageIdx + 1);
  a.ScreenEvent("stage_play", info.analyticsKey);
  a.ScreenEvent("stage", "/" + info.analyticsKey + "/" + number);
  FlowServices::Instance().ReviewCheck();
  if (fresh && ud) ud->PlayStageChallenge(key);
}

void ChallengeRule::Record(GamePlayer&, StageClear& clear) {
  StageManager* sm = StageManager::Instance();
  clear.fromStar = sm ? sm->ChallengeStar(&clear.info) : 0;
  UserData::Instance().ClearChallenge(clear.stageKey, clear.moveCount);
}

void ChallengeRule::Report(GamePlayer&, const StageClear& clear) {
  int starsNow = StageManager::ChallengeStar(clear.info.stage.move, clear.moveCount);
  PlayAnalytics::Instance().StageCompleteChallengeEvent(clear.report, clear.fromStar, starsNow, int(clear.clearTime),
                                                        UserData::Instance().AverageStarTier());
}

}  // namespace jamgrid
