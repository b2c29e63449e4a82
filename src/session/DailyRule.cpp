/*
 * Carries the daily puzzle from its start to its result. A fresh start is logged under the stage's
 * date, a clear is recorded on the player's side, then its time is turned into a score and sent to
 * the leaderboard. GamePlayer::Finish calls Record before Report, and the result popup comes from
 * the leaderboard callbacks.
 */
#include "session/DailyRule.h"

#include "player/UserData.h"
#include "session/GamePlayer.h"
#include "session/GameScreens.h"

namespace jamgrid {

void DailyRule::Started(GamePlayer& play, const StageInfo& info, bool fresh) {
  auto& a = AnalyticsManager::Instance();
  // Resuming from pause passes fresh as false, so it logs no second start and leaves the
  // first-daily state alone.
  if (fresh) {
    a.StageStartDailyEvent(play.Report(), info.dateStr, info.stage.move);
    UserData* ud = UserData::HasInstance() ? &UserData::Instance() : nullptr;
    // A first daily play counts as failed until it is cleared.
    if (ud && (ud->FirstDailyState == FirstDailyState::Not_Shown || ud->FirstDailyState == FirstDailyState::Ignored)) {
      play.IsFirstDaily = true;
      ud->SetDaliyFirstState(FirstDailyState::Failed);
    }
  }
  a.ScreenEventAnalytics("daily_play", info.dateStr);
  a.ScreenEventHit("daily", "/" + info.dateStr);
}

void DailyRule::Record(GamePlayer& play, StageClear& clear) {
  FlowServices::Instance().ClearDailyPuzzle(clear.info.dateStr);
  if (play.IsFirstDaily) {
    UserData::Instance().SetDaliyFirstState(FirstDailyState::Cleared);
    play.IsFirstDaily = false;
  }
}

void DailyRule::Report(GamePlayer& play, const StageClear& clear) {
  FlowServices& services = FlowServices::Instance();
  int score = FlowServices::TimeToScore(clear.clearTime);
  AnalyticsManager::Instance().StageCompleteDailyEvent(clear.report, clear.info.dateStr, clear.info.stage.move,
                                                       int(clear.clearTime));
  // The result comes up once the leaderboard has answered, either way.
  std::function<void()> show = play.ResultShower(clear);
  // Both outcomes run show, which does nothing once another box has been loaded while the answer
  // was on its way.
  services.SendRankAndUpdateRank(
      DayOfWeek(clear.info.dailyPuzzleDateTime), score,
      [show, &services]() {
        show();
        services.CheckRecordAchievement();
      },
      show);
}

void DailyRule::ShowResult(GamePlayer& play, MainUI& ui, const StageClear& clear) {
  play.ZoomOut(0.5f);
  ui.ShowResultDaily(clear.clearTime);
}

}  // namespace jamgrid
