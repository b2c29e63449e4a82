// The game against a bad network: the real jamgrid-server behind a fault proxy on loopback that
// delays, cuts, refuses, garbles, floods, hangs or moves the Date of every answer. For each fault
// the frames keep coming, the record is intact, the player reads the text that names the trouble
// on the Daily and the trophy, and once the fault clears the game recovers by itself (the clock
// and the sign-in retry on their back-off, the daily top asks again when it opens) without a
// restart. The back-off runs on a clock the test moves; the network itself is real.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <ostream>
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
  double delaySeconds;  // Delay only
  // What the player sees with the fault on: the Daily's popup ("" when the Daily opens), the
  // daily top's text when it opens, and whether the trophy says the player is signed out; and
  // what the log says about it.
  const char* dailyPopup;
  const char* dailyTop;
  bool signedOut;
  const char* logged;
};

const Case kCases[] = {
    // Slow but within the run's 1 s time-out: all works, later.
    {Fault::Delay, 0.4, "", "DAILY_NO_RECORD", false, "Game Service Login Success"},
    {Fault::Delay, 2.5, "ERROR_FAIL_SYNC_TIME", nullptr, true, "timed out"},
    {Fault::CutMidBody, 0, "ERROR_FAIL_SYNC_TIME", nullptr, true, "get time www error"},
    // A refusal or garbage still carries the server's Date: the clock is trusted, the figures
    // and the sign-in are not.
    {Fault::ServerError, 0, "", "DAILY_TOP_LOAD_FAILED", true, "[Check My Rank] fail : HTTP status 503"},
    {Fault::Garbage, 0, "", "DAILY_TOP_LOAD_FAILED", true, "[Check My Rank] unusable answer"},
    {Fault::HugeBody, 0, "ERROR_FAIL_SYNC_TIME", nullptr, true, "(httpMaxAnswerBytes)"},
    {Fault::Hang, 0, "ERROR_FAIL_SYNC_TIME", nullptr, true, "timed out"},
    {Fault::WrongDate, 0, "ERROR_DEVICE_CLOCK_OFF", nullptr, false, "Time Sync Failed. Check System Time"},
};

// The test's name says which; no byte dump of the case.
void PrintTo(const Case& c, std::ostream* os) { *os << testsupport::FaultName(c.fault) << " " << c.delaySeconds << " s"; }

class OnlineFaultsFlow : public ::testing::TestWithParam<Case> {};

TEST_P(OnlineFaultsFlow, TheFaultIsNamedToThePlayerAndTheGameRecoversWhenItClears) {
  const Case& c = GetParam();
  testsupport::JamgridServerProcess server({"--rate-limit", "0"});
  testsupport::FaultProxy proxy(server.Port());
  proxy.DelaySeconds = c.delaySeconds;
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
  if (c.fault == Fault::Hang || c.delaySeconds > 1) {
    EXPECT_GT(run.framesWaiting, 30);
  }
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
    ASSERT_TRUE(run.LeaveDailyTop());
  } else {
    ASSERT_TRUE(run.AtStageTop());
  }
  EXPECT_TRUE(log.Contains(c.signedOut || *c.dailyPopup ? engine::LogLevel::Error : engine::LogLevel::Info, c.logged))
      << "the reason is in the log";
  if (c.fault == Fault::HugeBody) {
    // The cap (4 MB) and what the loopback socket buffers hold besides.
    EXPECT_LT(proxy.HugeBytesSent.load(), 16LL * 1024 * 1024) << "each transfer stopped long before 100 MB";
  }

  EXPECT_TRUE(recordIntact());

  // The fault clears: the retries come on their back-off, without a tap, and succeed.
  proxy.Set(Fault::None);
  const int timeAsked = proxy.CountedRequests;
  ASSERT_TRUE(run.Quiet());
  run.retryClock.Now += 300;
  ASSERT_TRUE(run.StepUntil([] { return TimeManager::Instance().IsSync && G::IsSignedIn(); }))
      << "synchronized " << TimeManager::Instance().IsSync << ", signed in " << G::IsSignedIn();
  if (*c.dailyPopup) {
    EXPECT_GT(proxy.CountedRequests, timeAsked) << "the time source was asked again";
  }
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

INSTANTIATE_TEST_SUITE_P(Faults, OnlineFaultsFlow, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name = info.param.fault == Fault::ServerError ? "server error" : testsupport::FaultName(info.param.fault);
  if (info.param.fault == Fault::Delay) name += info.param.delaySeconds < 1 ? " short" : " long";
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});


}  // namespace
}  // namespace jamgrid::testing
