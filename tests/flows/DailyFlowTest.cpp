// The Daily puzzle as a player meets it, with the game's own online services: against the real
// jamgrid-server (45 clears seeded, opened from the stage top, played by drags, the result card
// with rank, place, clear rate and world average), and with no server at all.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ScreensWorld.h"
#include "app/OnlineServices.h"
#include "app/Settings.h"
#include "engine/ui/Label.h"
#include "online/DailyPuzzleManager.h"
#include "online/NetworkManager.h"
#include "online/TimeManager.h"
#include "support/ServerProcesses.h"
#include "ui/CenterButtonsUI.h"
#include "ui/DailyPuzzleUI.h"
#include "ui/DailyResultUI.h"
#include "ui/CommonPopupUI.h"
#include "ui/TitleUI.h"

namespace jamgrid::testing {
namespace {

using D = DailyPuzzleManager;

// A world with the online services installed before start-up, talking to `url`.
struct OnlineWorld {
  std::unique_ptr<OnlineServices> online;
  std::unique_ptr<ScreensWorld> w;

  explicit OnlineWorld(const std::string& url) {
    Settings s;
    s.timeSourceUrl = s.appServerUrl = s.leaderboardApiUrl = url;
    s.httpTimeoutSeconds = 2;
    InstallSettings(s);
    ScreensOptions o;
    o.extraSets = 20;  // 46 stages: enough to open the daily puzzle, each board small enough to drag
    o.beforeStart = [this](ScreensWorld& world, UserDataEnvironment& env) {
      online = std::make_unique<OnlineServices>(world.H().GetEngine(), world.prefs);
      OnlineServices::FillEnvironment(env);
    };
    w = std::make_unique<ScreensWorld>(o);
  }
  ~OnlineWorld() {
    if (NetworkManager* n = NetworkManager::Existing()) n->CloseIdleConnections();
    w.reset();
    online.reset();
    InstallSettings(Settings{});
  }
  // Steps frames until `pred` holds, at most `seconds` of real time (the network is real).
  bool StepUntil(const std::function<bool()>& pred, double seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (pred()) return true;
      w->H().Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pred();
  }
  void SeedClears(int n) {
    UserData& ud = UserData::Instance();
    for (const StageSet& set : w->catalog->stageSets)
      for (const StageAsset& a : set.stages) {
        if (ud.TotalClear() >= n) return;
        ud.ClearBasic(a.name);
      }
  }
  bool AtStageTop() {
    return StepUntil([&] {
      return w->Game().IsBeforePlay() && w->main->CenterButtons->IsShow() &&
             ScreensWorld::Tappable(w->main->CenterButtons->PlayButton) && w->main->PlayLockTime() <= 0 &&
             w->main->IsButtonPossible() && !w->main->Title->nowAnim();
    });
  }
};

std::string TextOf(engine::Label* l) { return l ? l->Text() : ""; }

TEST(DailyFlow, OpenedFromTheStageTopPlayedAndRankedOnTheServer) {
  testsupport::JamgridServerProcess server({"--rate-limit", "0"});
  OnlineWorld o(server.BaseUrl());
  ScreensWorld& w = *o.w;
  o.SeedClears(D::DailyPuzzleOpenClearCut);
  ASSERT_TRUE(o.StepUntil([] { return TimeManager::Instance().IsSync; })) << "the clock synchronizes at start-up";
  ASSERT_TRUE(o.StepUntil([] { return D::TodayPlayedYet; })) << "the day-start query answered";
  ASSERT_TRUE(o.AtStageTop());

  ui::CenterButtonsUI* center = w.main->CenterButtons;
  ASSERT_TRUE(w.TapWhenReady(center->DailyButton));
  ASSERT_TRUE(o.StepUntil([&] { return w.Loaded() && w.Loaded()->mode == GameMode::Daily; }))
      << "the daily puzzle opens on the stage top";
  ASSERT_TRUE(o.AtStageTop());
  EXPECT_EQ(center->GetState(), ui::CenterButtonsUI::State::Daily);
  ui::DailyPuzzleUI* top = w.main->DailyPuzzle;
  ASSERT_TRUE(o.StepUntil([&] { return top->IsShow(); })) << "the daily top shows today's figures";
  EXPECT_EQ(TextOf(top->ClearRateText), "-") << "a fresh board: the marker was only just posted";
  EXPECT_EQ(TextOf(top->FirstRecordText), "-");
  EXPECT_EQ(TextOf(top->MyTimeText), w.language->GetText("DAILY_NO_RECORD"));
  EXPECT_NE(TextOf(top->DifficultyText).find(" / 5"), std::string::npos);
  ASSERT_TRUE(w.Tap(center->PlayButton));
  ASSERT_TRUE(o.StepUntil([&] { return w.Game().IsPlay(); }));
  w.H().Step();
  EXPECT_FALSE(top->IsShow()) << "the panel goes when play starts";
  w.Settle(2.0);
  w.Solve();
  ASSERT_TRUE(w.Game().IsFinish());

  ui::DailyResultUI* card = w.main->DailyResult;
  // The clear count and the world average come after the card opens, through their events.
  ASSERT_TRUE(o.StepUntil([&] {
    return card->IsShow() && TextOf(card->ClearRateText) == "50%" && TextOf(card->RecordText) != "-";
  }))
      << "rank " << TextOf(card->WorldRankText) << ", clear rate " << TextOf(card->ClearRateText);
  const int score = D::Score;
  EXPECT_GT(score, 100);
  EXPECT_LT(score, D::DailyPuzzleScoreMax);
  EXPECT_TRUE(card->IsNewRecord()) << "a first clear is always a record";
  EXPECT_EQ(TextOf(card->TitleText), w.language->GetText("DAILY_RESULT_NEWRECORD"));
  EXPECT_EQ(TextOf(card->WorldRankText), "1");
  EXPECT_NE(TextOf(card->PercentageText).find("0.1%"), std::string::npos) << TextOf(card->PercentageText);
  EXPECT_EQ(TextOf(card->RecordLabel), w.language->GetText("DAILY_RESULT_WORLD_AVERAGE"));
  EXPECT_EQ(TextOf(card->RecordText), D::ScoreToTimeStrSimple(score)) << "the only clear is the world's average";
  EXPECT_NE(TextOf(card->CompleteTimeText).find(D::ScoreToTimeStrSimple(score).substr(0, 6)), std::string::npos);
  EXPECT_NE(server.AccessLogShowing({"/score"}).find("/score"), std::string::npos);

  // Confirm goes back to the daily top; the day's play is used.
  ASSERT_TRUE(w.TapWhenReady(card->ConfirmButton, 4));
  ASSERT_TRUE(o.StepUntil([&] { return !card->IsShow() && center->IsShow(); }));
  EXPECT_FALSE(D::DailyPuzzlePossible());

  // The daily button is now the reset button: one replay, granted through the reward gate.
  const std::string today = w.Loaded()->dateStr;
  ASSERT_TRUE(o.StepUntil([&] { return ScreensWorld::Tappable(center->DailyButton) && w.main->IsButtonPossible(); }));
  EXPECT_EQ(center->DailyText->Text(), w.language->GetText("DAILY_RESET"));
  ASSERT_TRUE(w.Tap(center->DailyButton));
  EXPECT_TRUE(UserData::Instance().IsDailyReset(today));
  ASSERT_TRUE(o.AtStageTop()) << "the puzzle is set up again";
  EXPECT_FALSE(center->DailyButton->Object().ActiveSelf()) << "nothing more to reset";
  ASSERT_TRUE(w.Tap(center->PlayButton));
  ASSERT_TRUE(o.StepUntil([&] { return w.Game().IsPlay(); })) << "the replay starts";
  EXPECT_FALSE(UserData::Instance().IsDailyReset(today)) << "and uses the allowance";
}

TEST(DailyFlow, WithoutAServerTheDailyPuzzleSaysItNeedsTheClockAndBasicPlayGoesOn) {
  OnlineWorld o("http://127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort()));
  ScreensWorld& w = *o.w;
  o.SeedClears(D::DailyPuzzleOpenClearCut);
  ASSERT_TRUE(o.StepUntil([] { return !TimeManager::Instance().SyncNow; })) << "the failed sync ends";
  EXPECT_FALSE(TimeManager::Instance().IsSync);
  ASSERT_TRUE(o.AtStageTop());
  const GameMode before = w.Loaded()->mode;
  ASSERT_TRUE(w.TapWhenReady(w.main->CenterButtons->DailyButton));
  ASSERT_TRUE(o.StepUntil([&] { return w.main->Popup->IsShow(); }));
  EXPECT_EQ(w.main->Popup->Desc(), w.language->GetText("ERROR_FAIL_SYNC_TIME"));
  EXPECT_EQ(w.Loaded()->mode, before) << "nothing daily is loaded";
  w.Settle(0.5);
  ASSERT_TRUE(w.TapWhenReady(w.main->Popup->SingleOKButton));
  ASSERT_TRUE(o.StepUntil([&] { return !w.main->Popup->IsShow(); }));
  ASSERT_TRUE(o.AtStageTop());
  ASSERT_TRUE(w.Tap(w.main->CenterButtons->PlayButton));
  ASSERT_TRUE(o.StepUntil([&] { return w.Game().IsPlay(); })) << "Basic play goes on";
}

TEST(DailyFlow, ShutUntilFortyFiveClears) {
  OnlineWorld o("http://127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort()));
  ScreensWorld& w = *o.w;
  o.SeedClears(D::DailyPuzzleOpenClearCut - 1);
  ASSERT_TRUE(o.AtStageTop());
  ASSERT_TRUE(w.TapWhenReady(w.main->CenterButtons->DailyButton));
  ASSERT_TRUE(o.StepUntil([&] { return w.main->Popup->IsShow(); }));
  EXPECT_NE(w.main->Popup->Desc().find("45"), std::string::npos) << w.main->Popup->Desc();
}

}  // namespace
}  // namespace jamgrid::testing
