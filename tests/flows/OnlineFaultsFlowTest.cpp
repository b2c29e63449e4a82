// The game against a bad network: the real jamgrid-server behind a fault proxy on loopback that
// delays, cuts, refuses, garbles, floods, hangs or moves the Date of every answer. For each fault
// the frames keep coming, the record is intact, the player reads the text that names the trouble
// on the Daily and the trophy, and once the fault clears the game recovers by itself (the clock
// and the sign-in retry on their back-off, the daily top asks again when it opens) without a
// restart. The back-off runs on a clock the test moves; the network itself is real.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "support/ScreensWorld.h"
#include "app/OnlineServices.h"
#include "app/Settings.h"
#include "engine/platform/Log.h"
#include "engine/ui/Label.h"
#include "online/DailyPuzzleManager.h"
#include "online/GameServiceManager.h"
#include "online/NetworkManager.h"
#include "online/TimeManager.h"
#include "support/FaultProxy.h"
#include "support/ServerProcesses.h"
#include "ui/CenterButtonsUI.h"
#include "ui/CommonButtonsUI.h"
#include "ui/CommonPopupUI.h"
#include "ui/DailyPuzzleUI.h"
#include "ui/LeaderboardUI.h"
#include "ui/TitleUI.h"
#include "ui/UITextLanguage.h"

namespace jamgrid::testing {
namespace {

using testsupport::Fault;
using D = DailyPuzzleManager;
using G = GameServiceManager;

// One run of the game with its online services and game services, every address on `url`.
struct FaultRun {
  engine::ManualDeviceClock retryClock;
  std::unique_ptr<OnlineServices> online;
  std::unique_ptr<ScreensWorld> w;
  // Frames stepped while a transfer was in flight.
  int framesWaiting = 0;

  explicit FaultRun(const std::string& url) {
    Settings s;
    s.timeSourceUrl = s.appServerUrl = s.leaderboardApiUrl = s.gameServicesUrl = url;
    s.httpTimeoutSeconds = 1;
    InstallSettings(s);
    ScreensOptions o;
    o.extraSets = 20;  // enough stages to open the daily puzzle
    o.beforeStart = [this](ScreensWorld& world, UserDataEnvironment& env) {
      online = std::make_unique<OnlineServices>(world.H().GetEngine(), world.prefs, true, &retryClock);
      OnlineServices::FillEnvironment(env);
    };
    w = std::make_unique<ScreensWorld>(o);
  }
  ~FaultRun() {
    Quiet();
    if (NetworkManager* n = NetworkManager::Existing()) n->CloseIdleConnections();
    w.reset();
    online.reset();
    InstallSettings(Settings{});
  }
  bool StepUntil(const std::function<bool()>& pred, double seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (pred()) return true;
      const bool waiting = NetworkManager::Existing() && NetworkManager::Existing()->InFlight() > 0;
      w->H().Step();
      if (waiting) ++framesWaiting;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pred();
  }
  // Until no transfer is in flight.
  bool Quiet(double seconds = 10) {
    return StepUntil([] { return !NetworkManager::Existing() || NetworkManager::Existing()->InFlight() == 0; },
                     seconds);
  }
  void SeedClears(int n) {
    UserData& ud = UserData::Instance();
    for (const StageSet& set : w->catalog->stageSets)
      for (const StageAsset& a : set.stages) {
        if (ud.TotalClear() >= n) return;
        ud.ClearBasic(a.name);
      }
  }
  ui::MainUI& M() { return *w->main; }
  bool AtStageTop() {
    return StepUntil([&] {
      return w->Game().IsBeforePlay() && M().CenterButtons->IsShow() &&
             ScreensWorld::Tappable(M().CenterButtons->PlayButton) &&
             ScreensWorld::Tappable(M().CommonButtons->RankingButton) && M().PlayLockTime() <= 0 &&
             M().IsButtonPossible() && !M().Title->nowAnim();
    });
  }
  // Taps `button` and reads the popup it brings up, closing it again; "" when none came.
  std::string PopupAfter(ui::ButtonUI* button) {
    if (!w->TapWhenReady(button)) return "<button not tappable>";
    if (!StepUntil([&] { return M().Popup->IsShow(); }, 1.5)) return "";
    const std::string text = M().Popup->Desc();
    w->Settle(0.5);
    w->TapWhenReady(M().Popup->SingleOKButton);
    StepUntil([&] { return !M().Popup->IsShow(); }, 3);
    return text;
  }
  std::string DailyTopText() {
    ui::DailyPuzzleUI* top = M().DailyPuzzle;
    return top->NoRecordObj->ActiveSelf() ? TextOf(top->NoRecordText) : "<a time>";
  }
  // From the daily top back to Basic, by the back key.
  bool LeaveDailyTop() {
    w->Settle(1.0);
    w->Key(engine::Key::Escape);
    return StepUntil([&] { return w->Loaded()->mode == GameMode::Basic; }) && AtStageTop();
  }
};

struct Case {
  Fault fault;
  // What the player sees with the fault on: the Daily's popup ("" when the Daily opens), the
  // daily top's text when it opens, and whether the trophy says the player is signed out.
  const char* dailyPopup;
  const char* dailyTop;
  bool signedOut;
};

TEST(OnlineFaultsFlow, EachFaultIsNamedToThePlayerAndTheGameRecoversWhenItClears) {
  testsupport::JamgridServerProcess server({"--rate-limit", "0"});
  testsupport::FaultProxy proxy(server.Port());
  proxy.DelaySeconds = 2.5;  // past the run's 1 s time-out
  const Case cases[] = {
      {Fault::Delay, "ERROR_FAIL_SYNC_TIME", nullptr, true},
      {Fault::CutMidBody, "ERROR_FAIL_SYNC_TIME", nullptr, true},
      // A refusal or garbage still carries the server's Date: the clock is trusted, the figures
      // and the sign-in are not.
      {Fault::ServerError, "", "DAILY_TOP_LOAD_FAILED", true},
      {Fault::Garbage, "", "DAILY_TOP_LOAD_FAILED", true},
      {Fault::HugeBody, "ERROR_FAIL_SYNC_TIME", nullptr, true},
      {Fault::Hang, "ERROR_FAIL_SYNC_TIME", nullptr, true},
      {Fault::WrongDate, "ERROR_DEVICE_CLOCK_OFF", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testsupport::FaultName(c.fault));
    proxy.Set(c.fault);
    engine::LogCapture log;
    FaultRun run(proxy.Url());
    ui::MainUI& m = run.M();
    run.SeedClears(D::DailyPuzzleOpenClearCut);
    const std::set<std::string> cleared = UserData::Instance().BasicClear;
    // Every clear is in memory and in the store.
    auto recordIntact = [&] {
      const std::string stored = run.w->prefs.GetString("USER_DATA");
      for (const std::string& key : cleared)
        if (stored.find("\"" + key + "\"") == std::string::npos) return false;
      return UserData::Instance().BasicClear == cleared;
    };
    ASSERT_TRUE(run.Quiet()) << "every transfer ends";
    EXPECT_GT(run.framesWaiting, 0) << "frames kept coming while the answers were awaited";
    // A second of waiting is many frames, even on a slow checked build.
    if (c.fault == Fault::Hang || c.fault == Fault::Delay) EXPECT_GT(run.framesWaiting, 30);
    ASSERT_TRUE(run.AtStageTop());

    // The trophy, then the Daily, as the player meets them.
    const std::string trophy = run.PopupAfter(m.CommonButtons->RankingButton);
    if (c.signedOut) {
      EXPECT_EQ(trophy, ui::Text("GAME_SERVICES_SIGNED_OUT"));
      EXPECT_FALSE(m.Leaderboard->IsShow());
    } else {
      EXPECT_EQ(trophy, "");
      EXPECT_TRUE(run.StepUntil([&] { return m.Leaderboard->IsShow(); }, 3));
      run.w->Settle(1.0);
      run.w->Key(engine::Key::Escape);
    }
    ASSERT_TRUE(run.AtStageTop());
    const std::string daily = run.PopupAfter(m.CenterButtons->DailyPuzzleButton);
    EXPECT_EQ(daily, *c.dailyPopup ? ui::Text(c.dailyPopup) : "");
    if (c.dailyTop) {
      ASSERT_TRUE(run.StepUntil([&] { return m.DailyPuzzle->IsShow(); }));
      ASSERT_TRUE(run.Quiet());
      run.w->H().Step(2);
      EXPECT_EQ(run.DailyTopText(), ui::Text(c.dailyTop));
      EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.fault == Fault::Garbage ? "unusable answer" : "HTTP status 503"))
          << "the reason is in the log";
      ASSERT_TRUE(run.LeaveDailyTop());
    } else {
      ASSERT_TRUE(run.AtStageTop());
    }
    if (c.fault == Fault::HugeBody) {
      EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "httpMaxAnswerBytes"));
      // The cap (4 MB) and what the loopback socket buffers hold besides.
      EXPECT_LT(proxy.HugeBytesSent.load(), 16LL * 1024 * 1024) << "each transfer stopped long before 100 MB";
    }
    if (c.fault == Fault::WrongDate) EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Time Sync Failed. Check System Time"));

    EXPECT_TRUE(recordIntact());

    // The fault clears: the retries come on their back-off, without a tap, and succeed.
    proxy.Set(Fault::None);
    const int timeAsked = proxy.CountedRequests;
    ASSERT_TRUE(run.Quiet());
    run.retryClock.Now += 300;
    ASSERT_TRUE(run.StepUntil([] { return TimeManager::Instance().IsSync && G::IsSignedIn(); }))
        << "synchronized " << TimeManager::Instance().IsSync << ", signed in " << G::IsSignedIn();
    if (*c.dailyPopup) EXPECT_GT(proxy.CountedRequests, timeAsked) << "the time source was asked again";
    ASSERT_TRUE(run.Quiet());
    ASSERT_TRUE(run.AtStageTop());
    EXPECT_EQ(run.PopupAfter(m.CommonButtons->RankingButton), "");
    EXPECT_TRUE(run.StepUntil([&] { return m.Leaderboard->IsShow(); }, 3)) << "the trophy opens the boards";
    run.w->Settle(1.0);
    run.w->Key(engine::Key::Escape);
    ASSERT_TRUE(run.AtStageTop());
    EXPECT_EQ(run.PopupAfter(m.CenterButtons->DailyPuzzleButton), "");
    ASSERT_TRUE(run.StepUntil([&] { return m.DailyPuzzle->IsShow() && run.w->Loaded()->mode == GameMode::Daily; }));
    ASSERT_TRUE(run.Quiet());
    run.w->H().Step(2);
    EXPECT_EQ(run.DailyTopText(), ui::Text("DAILY_NO_RECORD")) << "today's figures loaded";
    EXPECT_FALSE(D::BoardLoadFailed);
    EXPECT_TRUE(recordIntact());
  }
}

}  // namespace
}  // namespace jamgrid::testing
