// Game services as a player meets them, through the real screens and the game's own online
// services against the real jamgrid-server: the trophy and medal buttons open the boards and the
// achievements, the options' link panel gives a code on one install and takes it on another (two
// data folders), and the next starts bring both records together. With the server away nothing
// opens and nothing is lost.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <thread>

#include "support/ScreensWorld.h"
#include "app/OnlineServices.h"
#include "app/Settings.h"
#include "engine/ui/Label.h"
#include "engine/ui/TextField.h"
#include "online/GameServiceManager.h"
#include "online/NetworkManager.h"
#include "support/ServerProcesses.h"
#include "ui/AchievementUI.h"
#include "ui/CommonButtonsUI.h"
#include "ui/CommonPopupUI.h"
#include "ui/LeaderboardUI.h"
#include "ui/LinkDeviceUI.h"
#include "ui/OptionUI.h"
#include "ui/TitleUI.h"
#include "ui/UITextLanguage.h"

namespace jamgrid::testing {
namespace {

using G = GameServiceManager;

// What a data folder keeps between two runs of the game.
struct DataFolder {
  std::string secret, record;
};

// One run of the game on a data folder, signed in (or not) to `url`.
struct GameRun {
  std::unique_ptr<OnlineServices> online;
  std::unique_ptr<ScreensWorld> w;

  GameRun(const std::string& url, const DataFolder& folder, const std::string& language = "EN") {
    Settings s;
    s.timeSourceUrl = s.appServerUrl = s.leaderboardApiUrl = s.gameServicesUrl = url;
    s.httpTimeoutSeconds = 2;
    InstallSettings(s);
    ScreensOptions o;
    o.language = language;
    o.beforeStart = [this, folder](ScreensWorld& world, UserDataEnvironment& env) {
      if (!folder.secret.empty()) world.prefs.SetString(G::SecretKey, folder.secret);
      if (!folder.record.empty()) world.prefs.SetString("USER_DATA", folder.record);
      online = std::make_unique<OnlineServices>(world.H().GetEngine(), world.prefs, true);
      OnlineServices::FillEnvironment(env);
    };
    w = std::make_unique<ScreensWorld>(o);
  }
  ~GameRun() {
    Settle();
    if (NetworkManager* n = NetworkManager::Existing()) n->CloseIdleConnections();
    w.reset();
    online.reset();
    InstallSettings(Settings{});
  }
  DataFolder Folder() { return {w->prefs.GetString(G::SecretKey), w->prefs.GetString("USER_DATA")}; }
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
  void Settle() {
    for (int i = 0; i < 4; ++i) {
      StepUntil([] { return !NetworkManager::Existing() || NetworkManager::Existing()->InFlight() == 0; }, 5);
      w->H().Step(3);
    }
  }
  bool AtStageTop() {
    return StepUntil([&] {
      return w->Game().IsBeforePlay() && ScreensWorld::Tappable(w->main->CommonButtons->RankingButton) &&
             w->main->IsButtonPossible() && !w->main->Title->nowAnim();
    });
  }
  // Back to the stage top from a full screen, by the back key.
  void Back() {
    ui::MainUI& m = *w->main;
    ASSERT_TRUE(StepUntil([&] { return !m.Title->nowAnim() && !m.Leaderboard->IsAnim() && !m.Achievement->IsAnim(); }));
    w->Key(engine::Key::Escape);
    EXPECT_TRUE(AtStageTop());
  }
};

class GameServicesFlowTest : public ::testing::Test {
 protected:
  testsupport::JamgridServerProcess server{{"--rate-limit", "0"}};
};

TEST_F(GameServicesFlowTest, TwoInstallsShowTheBoardsAndAchievementsAndShareTheirProgressOnceLinked) {
  DataFolder a, b;
  std::string code, aliasA;
  {
    // Install A: signed in at start-up; two clears reach the board and the cloud copy.
    GameRun run(server.BaseUrl(), a);
    ASSERT_TRUE(run.StepUntil([] { return G::IsSignedIn(); }));
    aliasA = G::Alias();
    UserData::Instance().ClearBasic("earth_1");
    UserData::Instance().ClearBasic("earth_2");
    run.Settle();
    ASSERT_TRUE(run.AtStageTop());
    ui::MainUI& m = *run.w->main;

    ASSERT_TRUE(run.w->Tap(m.CommonButtons->RankingButton));
    ui::LeaderboardUI& boards = *m.Leaderboard;
    ASSERT_TRUE(run.StepUntil([&] { return boards.Boards[0].Rows[0]->ActiveSelf(); }));
    EXPECT_EQ(TextOf(boards.Boards[0].Names[0]), aliasA);
    EXPECT_EQ(TextOf(boards.Boards[0].Scores[0]), "2");
    EXPECT_EQ(TextOf(boards.Boards[0].Player), ui::Format(ui::Text("LEADERBOARD_YOUR_RANK"), "1", "1") + "   2");
    EXPECT_FALSE(boards.Status->Object().ActiveSelf());
    run.Back();
    EXPECT_FALSE(boards.IsShow());

    // Past the tutorial: sign-in reported the tutorial achievement.
    ASSERT_TRUE(run.w->Tap(m.CommonButtons->StarButton));
    ui::AchievementUI& list = *m.Achievement;
    ASSERT_TRUE(run.StepUntil([&] { return TextOf(list.Summary) == "1 of 36 unlocked"; })) << TextOf(list.Summary);
    ASSERT_EQ(list.Rows.size(), 36u);
    EXPECT_EQ(TextOf(list.Rows[0].Name), "Tutorial finished");
    EXPECT_EQ(TextOf(list.Rows[0].Percent), "100%");
    EXPECT_TRUE(list.Rows[0].Check->ActiveSelf());
    EXPECT_EQ(TextOf(list.Rows[2].Name), "MARS: every stage cleared");
    EXPECT_EQ(TextOf(list.Rows[2].Percent), "0 / 2 \u00b7 0%") << "the services say 0 or 100; the stages done say more";
    EXPECT_EQ(TextOf(list.Rows[1].Percent), "2 / 4 \u00b7 0%") << TextOf(list.Rows[1].Name);
    run.Back();

    // Options, the link row, a code for the other device.
    ASSERT_TRUE(run.w->Tap(m.CommonButtons->OptionButton));
    ASSERT_TRUE(run.StepUntil([&] { return m.Option->IsShow() && !m.Option->IsAnim(); }));
    ASSERT_TRUE(run.w->TapWhenReady(m.Option->LinkButton));
    EXPECT_EQ(TextOf(m.LinkDevice->Code), "----- ----- -----") << "a dash for each character to come";
    ASSERT_TRUE(run.w->TapWhenReady(m.LinkDevice->NewCodeButton));
    // Three groups of five.
    ASSERT_TRUE(run.StepUntil([&] {
      const std::string c = TextOf(m.LinkDevice->Code);
      return c.size() == 17 && c.find('-') == std::string::npos;
    })) << TextOf(m.LinkDevice->Code);
    EXPECT_EQ(TextOf(m.LinkDevice->Status), "") << "the description already says how long it works";
    EXPECT_EQ(TextOf(m.LinkDevice->Code)[5], ' ');
    EXPECT_EQ(TextOf(m.LinkDevice->Code)[11], ' ');
    for (char c : TextOf(m.LinkDevice->Code))
      if (c != ' ') code += c;
    a = run.Folder();
  }
  {
    // Install B: its own account and a clear of its own; the code typed as a player would.
    GameRun run(server.BaseUrl(), b);
    ASSERT_TRUE(run.StepUntil([] { return G::IsSignedIn(); }));
    EXPECT_NE(G::Alias(), aliasA);
    UserData::Instance().ClearBasic("mars_1");
    run.Settle();
    ASSERT_TRUE(run.AtStageTop());
    ui::MainUI& m = *run.w->main;
    ASSERT_TRUE(run.w->Tap(m.CommonButtons->OptionButton));
    ASSERT_TRUE(run.StepUntil([&] { return m.Option->IsShow() && !m.Option->IsAnim(); }));
    ASSERT_TRUE(run.w->TapWhenReady(m.Option->LinkButton));
    ASSERT_TRUE(run.StepUntil([&] { return !m.LinkDevice->IsAnim(); }));
    ASSERT_TRUE(run.w->TapObject(&m.LinkDevice->CodeField->Object()));
    ASSERT_TRUE(m.LinkDevice->CodeField->IsEditing());
    std::string typed = code.substr(0, 5) + "-" + code.substr(5, 5) + " " + code.substr(10);
    for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    run.w->H().Input().Type(typed);
    run.w->H().Step(2);
    EXPECT_EQ(m.LinkDevice->CodeField->Text(), code);
    ASSERT_TRUE(run.w->Tap(m.LinkDevice->JoinButton));
    ASSERT_TRUE(run.StepUntil([] { return G::LinkedThisRun(); }));
    run.Settle();
    EXPECT_EQ(TextOf(m.LinkDevice->Status), ui::Text("LINK_DONE"));
    b = run.Folder();
  }
  {
    // B's next start: A's account, A's cloud copy merged into B's record and written back.
    GameRun run(server.BaseUrl(), b);
    ASSERT_TRUE(run.StepUntil([] { return G::IsSignedIn(); }));
    EXPECT_EQ(G::Alias(), aliasA);
    ASSERT_TRUE(run.StepUntil([] { return UserData::Instance().BasicClear.count("earth_1") == 1; }));
    run.Settle();
    EXPECT_EQ(UserData::Instance().BasicClear, (std::set<std::string>{"earth_1", "earth_2", "mars_1"}));
    b = run.Folder();
  }
  {
    // A's next start receives what B brought.
    GameRun run(server.BaseUrl(), a);
    ASSERT_TRUE(run.StepUntil([] { return UserData::Instance().BasicClear.count("mars_1") == 1; }));
    run.Settle();
    EXPECT_EQ(UserData::Instance().BasicClear, (std::set<std::string>{"earth_1", "earth_2", "mars_1"}));
  }
}

TEST_F(GameServicesFlowTest, TheScreensSpeakThePlayersLanguage) {
  GameRun run(server.BaseUrl(), {}, "DE");
  ASSERT_TRUE(run.StepUntil([] { return G::IsSignedIn(); }));
  ASSERT_TRUE(run.AtStageTop());
  ui::MainUI& m = *run.w->main;
  ASSERT_TRUE(run.w->Tap(m.CommonButtons->StarButton));
  ASSERT_TRUE(run.StepUntil([&] { return TextOf(m.Achievement->Summary) == "1 von 36 freigeschaltet"; }))
      << TextOf(m.Achievement->Summary);
  EXPECT_EQ(TextOf(m.Achievement->Rows[0].Name), "Tutorial abgeschlossen");
}

TEST_F(GameServicesFlowTest, WithTheServerAwayTheButtonsDoNothingAndTheRecordIsKept) {
  const std::string closed = "http://127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort());
  DataFolder folder;
  {
    GameRun run(closed, folder);
    ASSERT_TRUE(run.AtStageTop());
    run.Settle();
    EXPECT_FALSE(G::IsSignedIn());
    ui::MainUI& m = *run.w->main;
    // Signed out, each button says so (and tries to sign in again) instead of opening nothing.
    for (ui::ButtonUI* button : {m.CommonButtons->RankingButton, m.CommonButtons->StarButton}) {
      ASSERT_TRUE(run.w->TapWhenReady(button));
      ASSERT_TRUE(run.StepUntil([&] { return m.Popup->IsShow(); }, 3));
      EXPECT_EQ(m.Popup->Desc(), ui::Text("GAME_SERVICES_SIGNED_OUT"));
      run.w->Settle(0.5);
      ASSERT_TRUE(run.w->TapWhenReady(m.Popup->SingleOKButton));
      ASSERT_TRUE(run.StepUntil([&] { return !m.Popup->IsShow(); }, 3));
      EXPECT_TRUE(run.AtStageTop());
    }
    EXPECT_FALSE(m.Leaderboard->IsShow());
    EXPECT_FALSE(m.Achievement->IsShow());
    // The link panel opens and says why it cannot work now.
    ASSERT_TRUE(run.w->Tap(m.CommonButtons->OptionButton));
    ASSERT_TRUE(run.StepUntil([&] { return m.Option->IsShow() && !m.Option->IsAnim(); }));
    ASSERT_TRUE(run.w->TapWhenReady(m.Option->LinkButton));
    EXPECT_TRUE(run.StepUntil([&] { return TextOf(m.LinkDevice->Status) == ui::Text("LINK_OFFLINE"); }, 3))
        << TextOf(m.LinkDevice->Status);
    UserData::Instance().ClearBasic("earth_1");
    run.Settle();
    folder = run.Folder();
  }
  EXPECT_NE(folder.record.find("earth_1"), std::string::npos);
  // The next start, with the server there, signs in and the cloud gets the record at its next save.
  GameRun run(server.BaseUrl(), folder);
  ASSERT_TRUE(run.StepUntil([] { return G::IsSignedIn(); }));
  UserData::Instance().ClearBasic("earth_2");
  run.Settle();
  EXPECT_EQ(UserData::Instance().BasicClear, (std::set<std::string>{"earth_1", "earth_2"}));
}

}  // namespace
}  // namespace jamgrid::testing
