// The Daily puzzle as a player meets it, with the game's own online services: against the real
// jamgrid-server (45 clears seeded, opened from the stage top or the selection screen, played by
// drags, the result card with rank, place, clear rate and world average, the daily top after it,
// the replay and the way back), with no server at all, and the lock and unlock around the 45th
// clear.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/ScreensWorld.h"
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
#include "ui/CoinUI.h"
#include "ui/CommonButtonsUI.h"
#include "ui/SeparatorUI.h"
#include "engine/ui/Graphic.h"
#include "ui/CommonPopupUI.h"
#include "ui/DailyUnlockPopupUI.h"
#include "ui/ResultUI.h"
#include "ui/SelectPuzzleUI.h"
#include "ui/TitleUI.h"
#include "services/RecordingServices.h"

namespace jamgrid::testing {
namespace {

using D = DailyPuzzleManager;

// A world with the online services installed before start-up, talking to `url`.
struct OnlineWorld {
  // The services are made while the world is being built, because they need its engine and
  // preferences, yet they must be in the environment before the game starts. The beforeStart hook
  // is the one moment that meets both needs.
  std::unique_ptr<OnlineServices> online;
  std::unique_ptr<ScreensWorld> w;

  explicit OnlineWorld(const std::string& url) {
    Settings s;
    // The clock, the app server and the leaderboard share one address, so a single process, or a
    // single dead port, decides how all three behave.
    s.timeSourceUrl = s.appServerUrl = s.leaderboardApiUrl = url;
    // A request without an answer ends after 2 seconds, well inside the 10 that StepUntil waits by
    // default.
    s.httpTimeoutSeconds = 2;
    // The settings are shared by the whole process and have to be in place before the world is
    // built, since the services start with it. The destructor puts the defaults back, so a later
    // test does not inherit this address.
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
    // Idle connections are closed while the server still runs: the tests declare the server before
    // this world, so it is destroyed after it. No manager may exist, hence the check for null.
    if (NetworkManager* n = NetworkManager::Existing()) n->CloseIdleConnections();
    // The world goes first, so its game objects do not outlive the services their environment was
    // filled from.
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
  // Clears `n` Basic stages, leaving `keep` (a stage to clear by play) uncleared.
  void SeedClears(int n, const std::string& keep = "") {
    UserData& ud = UserData::Instance();
    for (const StageSet& set : w->catalog->stageSets)
      for (const StageAsset& a : set.stages) {
        if (ud.TotalClear() >= n) return;
        if (a.name != keep) ud.ClearBasic(a.name);
      }
  }
  // A tap sent while the row, the title or the play lock is still busy could be lost, so every one
  // of these conditions has to hold in the same frame. It is used after start-up and after each
  // return to a stage's top, before the next tap.
  bool AtStageTop() {
    return StepUntil([&] {
      return w->Game().IsBeforePlay() && w->main->CenterButtons->IsShow() &&
             ScreensWorld::Tappable(w->main->CenterButtons->PlayButton) && w->main->PlayLockTime() <= 0 &&
             w->main->IsButtonPossible() && !w->main->Title->nowAnim();
    });
  }
};

bool Shining(ui::ButtonUI* b) { return b && b->effectAnim && b->effectAnim->IsPlaying(ui::ButtonUI::ButtonEffectShineAnimName); }

// Event-analytics records named `name` whose text holds `part` (a date, say).
int Events(const RecordingServices& r, const std::string& name, const std::string& part = "") {
  // The quotes around the name are part of the search, so a longer event name that merely begins
  // with this one is not counted.
  std::vector<std::string> parts{"\"name\":\"" + name + "\""};
  if (!part.empty()) parts.push_back(part);
  return static_cast<int>(r.Records(AnalyticsManager::EventService, parts).size());
}
int Hits(const RecordingServices& r, const std::string& category, const std::string& action) {
  // Both words are looked for as quoted strings anywhere in the record, whatever field they stand
  // in.
  return static_cast<int>(r.Records(AnalyticsManager::HitService, {"\"" + category + "\"", "\"" + action + "\""}).size());
}

// One player's whole day in a single run. The steps build on each other: the clear uses up the
// day's play, which brings the reset button, which allows the replay that is then given up. The
// event counts are totals for the run so far, so a step added in between can change them.
TEST(DailyFlow, OpenedFromTheStageTopPlayedAndRankedOnTheServer) {
  testsupport::JamgridServerProcess server({"--rate-limit", "0"});
  OnlineWorld o(server.BaseUrl());
  ScreensWorld& w = *o.w;
  RecordingServices reports;
  o.SeedClears(D::DailyPuzzleOpenClearCut);
  ASSERT_TRUE(o.StepUntil([] { return TimeManager::Instance().IsSync; })) << "the clock synchronizes at start-up";
  // The button's marker for an unplayed puzzle depends on this answer, so the row is not examined
  // before it has come.
  ASSERT_TRUE(o.StepUntil([] { return D::TodayPlayedYet; })) << "the day-start query answered";
  ASSERT_TRUE(o.AtStageTop());

  ui::CenterButtonsUI* center = w.main->CenterButtons;
  EXPECT_FALSE(center->DailyPuzzleLockButton->IsShow());
  EXPECT_TRUE(center->DailyPuzzleButtonYet->ActiveSelf()) << "today's puzzle is still to be played";
  EXPECT_TRUE(Shining(center->DailyPuzzleButton)) << "never visited: the daily button shines";
  ASSERT_TRUE(w.TapWhenReady(center->DailyPuzzleButton));
  EXPECT_TRUE(center->anim->IsPlaying(ui::CenterButtonsUI::MOVE_DAILY_ANIM)) << "the row turns to the daily arrangement";
  // The mode changes as soon as the puzzle is loaded; the box and the buttons need longer, which
  // is why AtStageTop is waited for as well.
  ASSERT_TRUE(o.StepUntil([&] { return w.Loaded() && w.Loaded()->mode == GameMode::Daily; }))
      << "the daily puzzle opens on the stage top";
  ASSERT_TRUE(o.AtStageTop());
  EXPECT_EQ(center->GetState(), ui::CenterButtonsUI::State::Daily);
  EXPECT_EQ(center->CenterButton(), center->DailyPuzzleButton);
  EXPECT_FALSE(w.main->Title->IsShow()) << "the daily top has no title bar";
  EXPECT_EQ(Events(reports, "daily_screen", w.Loaded()->dateStr), 1);
  ui::DailyPuzzleUI* top = w.main->DailyPuzzle;
  ASSERT_TRUE(o.StepUntil([&] { return top->IsShow(); })) << "the daily top shows today's figures";
  w.Settle(0.6);
  {
    // Without the button row under it, the divider divides nothing and is not drawn.
    auto* line = w.main->Separator->GetComponent<engine::Graphic>();
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(w.main->CommonButtons->IsShow());
    // Either way of hiding the line is accepted: the graphic switched off, or its object inactive
    // somewhere up the tree.
    EXPECT_FALSE(line->Enabled() && w.main->Separator->Object().ActiveInHierarchy());
  }
  EXPECT_TRUE(top->NoRecordObj->ActiveSelf());
  EXPECT_FALSE(top->RecordObj->ActiveSelf());
  EXPECT_EQ(TextOf(top->InfoClearRateText), "-") << "a fresh board: the marker was only just posted";
  EXPECT_EQ(TextOf(top->InfoFirstRecordText), "-");
  EXPECT_EQ(TextOf(top->TimeText), "-");
  // An empty text fails here as well as one made of dashes, because neither holds another
  // character.
  EXPECT_NE(TextOf(top->InfoDifficultyText).find_first_not_of('-'), std::string::npos) << "a grade's name";
  EXPECT_NE(TextOf(top->NextPuzzleText).find(':'), std::string::npos) << "the count-down to the next puzzle";
  // The information panel folds out and back.
  EXPECT_FALSE(top->infoAnim->Object().FindChild("Panel")->ActiveSelf());
  ASSERT_TRUE(w.TapWhenReady(top->InfoButton));
  // The open flag turns with the tap, while the panel object follows the fold animation; hence
  // half a second passes before the panel is looked at.
  EXPECT_TRUE(top->IsInfoOpen());
  w.Settle(0.5);
  EXPECT_TRUE(top->infoAnim->Object().FindChild("Panel")->ActiveSelf());
  ASSERT_TRUE(w.TapWhenReady(top->InfoButton));
  w.Settle(0.5);
  EXPECT_FALSE(top->infoAnim->Object().FindChild("Panel")->ActiveSelf());
  // The button was tapped twice but the event counts once: opening and closing are reported
  // differently, the closing as a "collapse" hit.
  EXPECT_EQ(Events(reports, "daily_info", w.Loaded()->dateStr), 1);
  EXPECT_EQ(Hits(reports, "daily", "collapse"), 1);

  // The same button has two roles: in the row it opens the daily puzzle, and in the centre it
  // starts play.
  ASSERT_TRUE(w.Tap(center->DailyPuzzleButton)) << "the daily button in the centre starts play";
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
  // The score stands for a time, as ScoreToTimeStrSimple shows, and depends on how many frames the
  // play took. So only a range is checked here, and the texts below are compared with the score
  // itself instead of with fixed figures.
  const int score = D::Score;
  EXPECT_GT(score, 100);
  EXPECT_LT(score, D::DailyPuzzleScoreMax);
  EXPECT_TRUE(card->IsNewRecord()) << "a first clear is always a record";
  EXPECT_EQ(TextOf(card->TitleText), w.language->GetText("DAILY_RESULT_NEWRECORD"));
  EXPECT_EQ(TextOf(card->WorldRankText), "1");
  // Only the figure is searched for, since the words around it come from the language in use.
  EXPECT_NE(TextOf(card->PercentageText).find("0.1%"), std::string::npos) << TextOf(card->PercentageText);
  EXPECT_EQ(TextOf(card->RecordLabel), w.language->GetText("DAILY_RESULT_WORLD_AVERAGE"));
  EXPECT_EQ(TextOf(card->RecordText), D::ScoreToTimeStrSimple(score)) << "the only clear is the world's average";
  // The first six characters of the time are enough: the card may write the rest of it, and the
  // text around it, in its own way.
  EXPECT_NE(TextOf(card->CompleteTimeText).find(D::ScoreToTimeStrSimple(score).substr(0, 6)), std::string::npos);
  // The card alone could be filled from local values; the server's own log proves that the score
  // was sent.
  EXPECT_NE(server.AccessLogShowing({"/score"}).find("/score"), std::string::npos);
  EXPECT_TRUE(w.main->Coin->IsShow()) << "the coins earned are shown with the card";

  // Confirm goes back to the daily top, which now shows the player's time and rank; the day's
  // play is used, so the reset button stands in the centre.
  ASSERT_TRUE(w.TapWhenReady(card->ConfirmButton, 4));
  ASSERT_TRUE(o.StepUntil([&] { return !card->IsShow() && center->IsShow() && top->IsShow(); }));
  EXPECT_EQ(Events(reports, "daily_giveup"), 0) << "a cleared play is not given up";
  // The result is not asserted here because the next line reports it. The limit is 120 seconds
  // since the counter stays up far longer than the other waits allow for.
  o.StepUntil([&] { return !w.main->Coin->IsShow(); }, 120);
  EXPECT_FALSE(w.main->Coin->IsShow()) << "the coin counter would cover the daily top's buttons";
  EXPECT_FALSE(D::DailyPuzzlePossible());
  EXPECT_TRUE(top->RecordObj->ActiveSelf());
  EXPECT_FALSE(top->NoRecordObj->ActiveSelf());
  EXPECT_EQ(TextOf(top->WorldRankText), "1");
  EXPECT_NE(TextOf(top->TimeText), "-");
  EXPECT_EQ(TextOf(top->InfoClearRateText), "50%");
  EXPECT_EQ(center->CenterButton(), center->DailyResetButton);
  EXPECT_FALSE(center->DailyPuzzleButton->IsShow());

  // One replay, granted through the reward gate; the daily button is back at once.
  const std::string today = w.Loaded()->dateStr;
  ASSERT_TRUE(o.StepUntil([&] { return ScreensWorld::Tappable(center->DailyResetButton) && w.main->IsButtonPossible(); }));
  ASSERT_TRUE(w.Tap(center->DailyResetButton));
  // The allowance is stored under the date. The tap grants it, and the start of the replay takes
  // it away again, so it cannot serve twice.
  EXPECT_TRUE(UserData::Instance().IsDailyReset(today));
  EXPECT_EQ(Events(reports, "daily_reset", today), 1);
  EXPECT_FALSE(center->DailyResetButton->IsShow());
  EXPECT_TRUE(center->DailyPuzzleButton->IsShow());
  ASSERT_TRUE(o.AtStageTop()) << "the puzzle is set up again";
  ASSERT_TRUE(w.TapWhenReady(center->DailyPuzzleButton));
  ASSERT_TRUE(o.StepUntil([&] { return w.Game().IsPlay(); })) << "the replay starts";
  EXPECT_FALSE(UserData::Instance().IsDailyReset(today)) << "and uses the allowance";

  // Given up halfway: back on the daily top with a report, and the back key leads to Basic.
  w.Settle(1.0);
  // Escape depends on where the player is: during play it asks whether to give up, and on the
  // daily top it leads to Basic with no question. The test presses it once in each place.
  w.Key(engine::Key::Escape);
  ASSERT_TRUE(o.StepUntil([&] { return w.main->Popup->IsShow(); }));
  EXPECT_EQ(w.main->Popup->Desc(), w.language->GetText("MESSAGE_DAILY_GIVEUP"));
  ASSERT_TRUE(w.TapWhenReady(w.main->Popup->OKButton));
  ASSERT_TRUE(o.StepUntil([&] { return top->IsShow() && center->IsShow() && !w.main->Popup->IsShow(); }));
  EXPECT_EQ(Events(reports, "daily_giveup", today), 1);
  w.Settle(1.0);
  w.Key(engine::Key::Escape);
  ASSERT_TRUE(o.StepUntil([&] { return w.Loaded()->mode == GameMode::Basic; })) << "back from the daily top";
  EXPECT_EQ(center->GetState(), ui::CenterButtonsUI::State::Basic);
  EXPECT_FALSE(top->IsShow());
  EXPECT_FALSE(w.main->Popup->IsShow()) << "no quit question on the daily top";
  ASSERT_TRUE(o.AtStageTop());
  EXPECT_TRUE(w.main->Title->IsShow());
}

// The other way in, through the stage list. It must end in the same state as the row's own button,
// with the daily puzzle loaded and the daily button in the centre.
TEST(DailyFlow, OpenedFromTheSelectionScreen) {
  testsupport::JamgridServerProcess server({"--rate-limit", "0"});
  OnlineWorld o(server.BaseUrl());
  ScreensWorld& w = *o.w;
  o.SeedClears(D::DailyPuzzleOpenClearCut);
  ASSERT_TRUE(o.StepUntil([] { return TimeManager::Instance().IsSync && D::TodayPlayedYet; }));
  ASSERT_TRUE(o.AtStageTop());
  ASSERT_TRUE(w.TapWhenReady(w.main->Title->listButton));
  ui::SelectPuzzleUI* select = w.main->SelectPuzzle;
  ASSERT_TRUE(o.StepUntil([&] { return select->IsShow() && !select->IsAnim(); }));
  EXPECT_FALSE(select->DailyLockButton->IsShow());
  EXPECT_TRUE(select->DailyPuzzleButtonYet->ActiveSelf());
  ASSERT_TRUE(w.TapWhenReady(select->DailyPuzzleButton));
  ASSERT_TRUE(o.StepUntil([&] {
    // The selection's object has to be inactive, not merely on its way out, before the buttons
    // under it are tried.
    return w.Loaded()->mode == GameMode::Daily && !select->Object().ActiveSelf() && w.main->DailyPuzzle->IsShow();
  })) << "the daily top replaces the selection";
  ui::CenterButtonsUI* center = w.main->CenterButtons;
  EXPECT_EQ(center->GetState(), ui::CenterButtonsUI::State::Daily);
  ASSERT_TRUE(o.StepUntil([&] { return ScreensWorld::Tappable(center->DailyPuzzleButton); }));
  EXPECT_EQ(center->CenterButton(), center->DailyPuzzleButton);
  // The challenge button turns the row on from the daily arrangement.
  ASSERT_TRUE(w.TapWhenReady(center->ChallengeButton));
  // The arrangement the row comes from chooses the animation, so this name also shows that the row
  // really stood in the daily one.
  EXPECT_TRUE(center->anim->IsPlaying(ui::CenterButtonsUI::MOVE_DAILY_TO_CHALLENGE_ANIM));
  ASSERT_TRUE(o.StepUntil([&] { return w.Loaded()->mode == GameMode::Challenge; }));
  EXPECT_EQ(center->GetState(), ui::CenterButtonsUI::State::Challenge);
  EXPECT_FALSE(w.main->DailyPuzzle->IsShow());
}

// The day changed while the daily top showed the replay button: a tap starts the new day's figures
// and puzzle without using a replay; without the clock it says so and goes back to Basic.
TEST(DailyFlow, ADayChangeSeenOnTheDailyTopGoesThroughTheReplayButton) {
  testsupport::JamgridServerProcess server({"--rate-limit", "0"});
  OnlineWorld o(server.BaseUrl());
  ScreensWorld& w = *o.w;
  o.SeedClears(D::DailyPuzzleOpenClearCut);
  ASSERT_TRUE(o.StepUntil([] { return TimeManager::Instance().IsSync && D::TodayPlayedYet; }));
  ASSERT_TRUE(o.AtStageTop());
  ui::CenterButtonsUI* center = w.main->CenterButtons;
  ui::DailyPuzzleUI* top = w.main->DailyPuzzle;
  // Opens the daily puzzle from the row and waits until the button in the centre takes taps. It
  // asks for CenterButton() and names no button, since the first call finds the daily button there
  // and the second the reset button. An ASSERT that fails in here leaves only the lambda, not the
  // test.
  auto toReplayButton = [&] {
    ASSERT_TRUE(w.TapWhenReady(center->DailyPuzzleButton));
    ASSERT_TRUE(o.StepUntil([&] { return w.Loaded()->mode == GameMode::Daily && top->IsShow(); }));
    ASSERT_TRUE(o.StepUntil([&] {
      return ScreensWorld::Tappable(center->CenterButton()) && w.main->IsButtonPossible() && !center->anim->IsPlaying();
    }));
    w.Settle(1.0);  // the box's own arrival
  };
  // Today's play started and left: the replay button stands in the centre.
  toReplayButton();
  // Starting is enough to use up the day's play; the puzzle need not be cleared for the reset
  // button to appear.
  ASSERT_TRUE(w.Tap(center->DailyPuzzleButton));
  ASSERT_TRUE(o.StepUntil([&] { return w.Game().IsPlay(); }));
  w.Settle(1.0);
  w.Key(engine::Key::Escape);
  ASSERT_TRUE(w.TapWhenReady(w.main->Popup->OKButton));
  ASSERT_TRUE(o.StepUntil([&] { return top->IsShow() && ScreensWorld::Tappable(center->DailyResetButton); }));
  const std::string today = w.Loaded()->dateStr;

  TimeManager& clock = TimeManager::Instance();
  // The flag stands in for midnight, so the test need not touch the real clock. The rank of 99 is
  // a mark that no answer here would give: once it is gone, the old figures have been dropped.
  clock.SetNeedReset(true);
  D::Rank = 99;  // yesterday's figure
  ASSERT_TRUE(w.Tap(center->DailyResetButton));
  EXPECT_FALSE(clock.NeedReset());
  EXPECT_NE(D::Rank, 99) << "the day's figures start over (and are asked for again)";
  EXPECT_FALSE(UserData::Instance().IsDailyReset(today)) << "no replay used for a new day";
  // No frame is stepped between the tap and these checks, so the new day is handled within the tap
  // itself.
  EXPECT_EQ(center->CenterButton(), center->DailyPuzzleButton);
  EXPECT_TRUE(center->DailyPuzzleButton->IsShow());
  EXPECT_EQ(w.Loaded()->mode, GameMode::Daily);

  // Back to Basic once the puzzle stands again, and in again: the replay button; now the day
  // changes without the clock.
  ASSERT_TRUE(o.StepUntil([&] { return w.Game().IsBeforePlay(); }));
  w.Key(engine::Key::Escape);
  ASSERT_TRUE(o.StepUntil([&] { return w.Loaded()->mode == GameMode::Basic; }));
  ASSERT_TRUE(o.AtStageTop());
  toReplayButton();
  // No real day has passed, so once the figures have been asked for again, today's play still
  // counts as used and the reset button is back.
  ASSERT_EQ(center->CenterButton(), center->DailyResetButton);
  clock.SetNeedReset(true);
  // A new day with no synchronized clock cannot be opened, and this pair of flags reaches that
  // branch. The flag is set back at the end of the test because the manager is a shared instance.
  clock.IsSync = false;
  ASSERT_TRUE(w.Tap(center->DailyResetButton));
  EXPECT_TRUE(w.main->Popup->IsShow());
  EXPECT_EQ(w.main->Popup->Desc(), w.language->GetText("ERROR_FAIL_SYNC_TIME"));
  EXPECT_EQ(center->GetState(), ui::CenterButtonsUI::State::Basic) << "the row goes back to Basic";
  ASSERT_TRUE(o.StepUntil([&] { return w.Loaded()->mode == GameMode::Basic; }));
  clock.IsSync = true;
}

TEST(DailyFlow, WithoutAServerTheDailyPuzzleSaysItNeedsTheClockAndBasicPlayGoesOn) {
  // Nothing listens on a free port, so each request fails and the game has to manage alone.
  OnlineWorld o("http://127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort()));
  ScreensWorld& w = *o.w;
  o.SeedClears(D::DailyPuzzleOpenClearCut);
  // This flag says only that no attempt is running, not how it ended; the outcome is read from
  // IsSync on the next line.
  ASSERT_TRUE(o.StepUntil([] { return !TimeManager::Instance().SyncNow; })) << "the failed sync ends";
  EXPECT_FALSE(TimeManager::Instance().IsSync);
  ASSERT_TRUE(o.AtStageTop());
  const GameMode before = w.Loaded()->mode;
  ASSERT_TRUE(w.TapWhenReady(w.main->CenterButtons->DailyPuzzleButton));
  ASSERT_TRUE(o.StepUntil([&] { return w.main->Popup->IsShow(); }));
  EXPECT_EQ(w.main->Popup->Desc(), w.language->GetText("ERROR_FAIL_SYNC_TIME"));
  // The clock is checked before anything changes: neither the stage nor the row may move, or the
  // player would have to find the way back from a puzzle that cannot open.
  EXPECT_EQ(w.Loaded()->mode, before) << "nothing daily is loaded";
  EXPECT_EQ(w.main->CenterButtons->GetState(), ui::CenterButtonsUI::State::Basic) << "the row stays";
  EXPECT_FALSE(w.main->CenterButtons->anim->IsPlaying());
  w.Settle(0.5);
  // A notice has the single button; a question, such as the one about giving up, is answered with
  // OKButton.
  ASSERT_TRUE(w.TapWhenReady(w.main->Popup->SingleOKButton));
  ASSERT_TRUE(o.StepUntil([&] { return !w.main->Popup->IsShow(); }));
  ASSERT_TRUE(o.AtStageTop());
  ASSERT_TRUE(w.Tap(w.main->CenterButtons->PlayButton));
  ASSERT_TRUE(o.StepUntil([&] { return w.Game().IsPlay(); })) << "Basic play goes on";
}

TEST(DailyFlow, ShutUntilFortyFiveClearsThenTheUnlockPopupBringsTheButtonIn) {
  OnlineWorld o("http://127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort()));
  ScreensWorld& w = *o.w;
  RecordingServices reports;
  ASSERT_TRUE(o.AtStageTop());
  // The order matters: the stage has to be loaded before its name can be spared. With 44 clears
  // recorded and this stage left open, playing it brings the 45th.
  o.SeedClears(D::DailyPuzzleOpenClearCut - 1, w.Loaded()->stage.name);

  ui::CenterButtonsUI* center = w.main->CenterButtons;
  // The lock button holds the daily place, with the clears it needs.
  EXPECT_FALSE(center->DailyPuzzleButton->IsShow());
  ASSERT_TRUE(o.StepUntil([&] { return ScreensWorld::Tappable(center->DailyPuzzleLockButton); }));
  // The text gives the total that is needed, not the one clear still missing.
  EXPECT_EQ(TextOf(center->DailyPuzzleOpenConditionText), "45");
  ASSERT_TRUE(w.Tap(center->DailyPuzzleLockButton));
  ASSERT_TRUE(o.StepUntil([&] { return w.main->Popup->IsShow(); }));
  EXPECT_NE(w.main->Popup->Desc().find("45"), std::string::npos) << w.main->Popup->Desc();
  w.Settle(0.5);
  ASSERT_TRUE(w.TapWhenReady(w.main->Popup->SingleOKButton));
  // The selection screen shows the lock too.
  ASSERT_TRUE(o.StepUntil([&] { return !w.main->Popup->IsShow(); }));
  ASSERT_TRUE(o.AtStageTop());
  ASSERT_TRUE(w.TapWhenReady(w.main->Title->listButton));
  ASSERT_TRUE(o.StepUntil([&] { return w.main->SelectPuzzle->IsShow() && !w.main->SelectPuzzle->IsAnim(); }));
  EXPECT_TRUE(w.main->SelectPuzzle->DailyLockButton->IsShow());
  EXPECT_FALSE(w.main->SelectPuzzle->DailyPuzzleButton->IsShow());
  EXPECT_EQ(TextOf(w.main->SelectPuzzle->DailyOpenConditinoText), "45");
  w.Key(engine::Key::Escape);
  ASSERT_TRUE(o.AtStageTop());

  // The 45th clear: the result, then the next stage's top with the unlock popup and no daily button.
  ASSERT_TRUE(w.TapWhenReady(center->PlayButton));
  ASSERT_TRUE(o.StepUntil([&] { return w.Game().IsPlay(); }));
  w.Settle(1.0);
  w.Solve();
  ASSERT_TRUE(o.StepUntil([&] { return ScreensWorld::Tappable(w.main->Result->NextButton); }));
  ASSERT_TRUE(w.Tap(w.main->Result->NextButton));
  ui::DailyUnlockPopupUI* popup = w.main->DailyUnlockPopup;
  ASSERT_TRUE(o.StepUntil([&] { return popup->IsShow() && center->IsShow(); }));
  EXPECT_EQ(Events(reports, "daily_unlocked"), 1);
  w.Settle(1.0);
  // With 45 clears the lock no longer applies, but the daily button is held back until the popup
  // is confirmed, so for now neither of them is shown.
  EXPECT_FALSE(center->DailyPuzzleButton->IsShow()) << "the daily place waits for the popup";
  EXPECT_FALSE(center->DailyPuzzleLockButton->IsShow());
  // The tap itself goes through; the point is that it has no effect. The short wait gives a
  // wrongly started play time to show.
  ASSERT_TRUE(w.Tap(center->PlayButton));
  w.Settle(0.3);
  EXPECT_FALSE(w.Game().IsPlay()) << "no play under the popup";
  w.Key(engine::Key::Escape);
  w.H().Step();
  EXPECT_TRUE(popup->IsShow()) << "nor does the back key close it";
  // Escape must not open the quit question on top of the popup either.
  EXPECT_FALSE(w.main->Popup->IsShow());
  ASSERT_TRUE(w.TapWhenReady(popup->OKButton));
  ASSERT_TRUE(o.StepUntil([&] { return center->DailyPuzzleButton->IsShow(); }));
  EXPECT_TRUE(center->DailyPuzzleButton->buttonAnim->IsPlaying(ui::CenterButtonsUI::DAILY_FIRST_APPEAR_ANIM));
  EXPECT_FALSE(popup->Object().ActiveSelf());
  EXPECT_FALSE(Shining(center->DailyPuzzleButton));
  // The shine starts about a second after the button appears, so it is checked just before and
  // just after that. It belongs to the daily button alone, and the play button stays plain.
  w.Settle(1.1);
  EXPECT_TRUE(Shining(center->DailyPuzzleButton)) << "a second later the daily button shines";
  EXPECT_FALSE(Shining(center->PlayButton));
}

}  // namespace
}  // namespace jamgrid::testing
