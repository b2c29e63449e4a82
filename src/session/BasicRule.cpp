#include "session/BasicRule.h"

#include <cstdio>

#include "player/UserData.h"
#include "session/GamePlayer.h"

namespace jamgrid {

void BasicRule::Started(GamePlayer& play, const StageInfo& info, bool fresh) {
  auto& a = PlayAnalytics::Instance();
  UserData* ud = UserData::HasInstance() ? &UserData::Instance() : nullptr;
  const std::string& key = info.stage.name;
  if (fresh) {
    a.StageStartEvent(GameMode::Basic, info);
    if (ud && ud->GetBasicClear(key)) a.StageRestartEvent(GameMode::Basic, info);
    play.IsFirstPlay = !(ud && ud->IsStagePlayedBasic(key));
  }
  char number[16];
  std::snprintf(number, sizeof number, "%03d", info.StageIdx + 1);
  a.ScreenEvent("stage_play_basic", info.analyticsKey);
  a.ScreenEvent("stage_basic", "/" + info.analyticsKey + "/" + number);
  FlowServices::Instance().ReviewCheck();
  if (fresh && ud) ud->PlayStageBasic(key);
}

void BasicRule::Record(GamePlayer&, StageClear& clear) { UserData::Instance().ClearBasic(clear.stageKey); }

void BasicRule::Report(GamePlayer&, const StageClear& clear) {
  PlayAnalytics::Instance().StageCompleteBasicEvent(clear.report, int(clear.clearTime),
                                                    UserData::Instance().AverageStarTier());
}

}  // namespace jamgrid
