// The rate-the-game dialog in the real screens: asked at a stage start on a milestone, answered by
// taps and keys.
#include <gtest/gtest.h>

#include "support/ScreensWorld.h"
#include "engine/platform/UrlOpener.h"
#include "engine/ui/Label.h"
#include "services/RecordingServices.h"
#include "services/ReviewPopupManager.h"
#include "ui/CenterButtonsUI.h"
#include "ui/ResultUI.h"
#include "ui/ReviewPopupUI.h"

namespace jamgrid::testing {
namespace {

using RPM = ReviewPopupManager;

// Enough stages for nine clears besides the two played.
ScreensOptions WithMoreSets() {
  ScreensOptions o;
  o.extraSets = 4;
  return o;
}

// The review prompt of a game, with the store link a setting gives and a recorder for the
// addresses the game opens in place of a browser.
struct ReviewFlow {
  RecordingServices services;
  // Members are built in this order and destroyed in reverse, so the recorder is in place before
  // the world starts and outlives it.
  ScreensWorld w{WithMoreSets()};
  std::vector<std::string> opened;

  ReviewFlow() {
    RPM::androidAppURL = "https://store.example/details?id=jamgrid";
    // The manager keeps its setup in static state and gets a pointer into this object's world. The
    // clear count is a callback that asks UserData at each call, so clears added later by
    // ClearOthers count without configuring again.
    RPM::Configure(&w.prefs, [] { return UserData::Instance().TotalClear(); },
                   [](const std::string& key) { return LanguageManager::Instance->GetText(key); });
    engine::SetUrlOpener([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
  }
  // The body runs before the members are destroyed, so the opener that captured this object and
  // the pointer to w.prefs are withdrawn while both still exist. Without it the next ReviewFlow
  // would start from leftover static state.
  ~ReviewFlow() {
    engine::SetUrlOpener(nullptr);
    RPM::Configure(nullptr, nullptr, nullptr);
    RPM::androidAppURL.clear();
  }
  ui::ReviewPopupUI& Dialog() { return *w.main->ReviewPopup; }
  bool StageTopReady() {
    // Loaded() comes first, so the game and its buttons are asked only once a stage is there.
    return w.Loaded() && w.Game().IsBeforePlay() && ScreensWorld::Tappable(w.main->CenterButtons->PlayButton) &&
           w.main->PlayLockTime() <= 0 && w.main->IsButtonPossible();
  }
  bool Play() {
    // The steps run in order and stop at the first that fails, so false means the stage top, the
    // tap or the start of play did not come.
    return w.WaitFor([&] { return StageTopReady(); }, 10) && w.TapWhenReady(w.main->CenterButtons->PlayButton) &&
           w.WaitFor([&] { return w.Game().IsPlay(); }, 4);
  }
  // `count` stages cleared in Challenge mode, none of them the loaded one or the one after it.
  void ClearOthers(int count) {
    UserData& u = UserData::Instance();
    int skipped = 0;
    for (const StageSet& set : w.catalog->stageSets)
      for (const StageAsset& stage : set.stages) {
        // The counter rises for every stage, even once the total is reached. From no clears and a
        // count of 8, the stages at indexes 2 to 9 are cleared.
        if (skipped++ < 2 || u.TotalClear() >= count) continue;
        u.ClearChallenge(stage.name, 3);
      }
    // Fails when the catalogue runs out of stages or the total was already higher. A failed ASSERT
    // leaves only this helper; the calling test runs on.
    ASSERT_EQ(u.TotalClear(), count);
  }
};

TEST(ReviewFlow, TheSixthFinishOfARunBringsTheDialogAtTheNinthClearAndRateOpensTheStore) {
  ReviewFlow f;
  ScreensWorld& w = f.w;
  ASSERT_TRUE(w.WaitFor([&] { return f.StageTopReady(); }, 10));
  f.ClearOthers(8);
  // Five counted here and one from the solve below make six, just as 8 clears and this stage make
  // nine. This needs the play count to start at zero.
  for (int i = 0; i < 5; ++i) RPM::IncreasePlayCount();
  ASSERT_TRUE(f.Play());
  EXPECT_FALSE(f.Dialog().IsShow()) << "8 is no milestone";
  w.Settle(0.8);
  w.Solve();
  EXPECT_EQ(RPM::PlayCount(), 6) << "the finish counts";
  ASSERT_EQ(UserData::Instance().TotalClear(), 9);
  ASSERT_TRUE(w.WaitFor([&] { return ScreensWorld::Tappable(w.main->Result->NextButton); }, 8));
  ASSERT_TRUE(w.Tap(w.main->Result->NextButton));
  ASSERT_TRUE(w.WaitFor([&] { return f.Dialog().IsShow(); }, 6)) << "the next stage's start asks";
  const std::string nextStage = w.Loaded()->stage.name;
  EXPECT_EQ(w.prefs.GetInt("REVIEW_POPUP_0", 0), 1);
  EXPECT_EQ(f.Dialog().Shown().title, LanguageManager::Instance->GetText("REVIEW_POPUP_TITLE"));
  EXPECT_EQ(f.Dialog().TitleText->Text(), f.Dialog().Shown().title);
  EXPECT_EQ(f.services.Records("hit", {"\"screen\":\"/review_top\""}).size(), 1u);

  // Drops what was recorded so far, so the counts of one below cover only what follows the tap.
  f.services.calls.clear();
  ASSERT_TRUE(w.TapWhenReady(f.Dialog().OkButton));
  EXPECT_FALSE(f.Dialog().IsShow());
  EXPECT_EQ(f.opened, std::vector<std::string>{"https://store.example/details?id=jamgrid"});
  EXPECT_TRUE(RPM::IsPopupFinish());
  EXPECT_EQ(f.services.Records("event", {"\"review_yes\""}).size(), 1u);
  // The stage under the dialog is the screen again.
  EXPECT_EQ(f.services.Records("hit", {"screenview", "01earth/002\""}).size(), 1u) << nextStage;
}

TEST(ReviewFlow, EachWayOfClosingTheDialogIsItsAnswer) {
  const struct {
    const char* how;
    // An ASSERT inside these lambdas returns from the lambda alone, so the checks after the answer
    // still run.
    std::function<void(ReviewFlow&)> answer;
    bool finished;
    const char* reported;
  } cases[] = {
      {"no", [](ReviewFlow& f) { ASSERT_TRUE(f.w.TapWhenReady(f.Dialog().NoButton)); }, true, "review_no"},
      {"later", [](ReviewFlow& f) { ASSERT_TRUE(f.w.TapWhenReady(f.Dialog().LaterButton)); }, false, "review_later"},
      {"close button", [](ReviewFlow& f) { ASSERT_TRUE(f.w.TapWhenReady(f.Dialog().CloseButton)); }, false, "review_dismiss"},
      {"back key", [](ReviewFlow& f) { f.w.Key(engine::Key::Escape); }, false, "review_dismiss"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    // A new flow for each case, since an answer changes static state that its destructor and
    // constructor set up again.
    ReviewFlow f;
    ASSERT_TRUE(f.w.WaitFor([&] { return f.StageTopReady(); }, 10));
    // Nine clears and six plays are in place before play begins, so the first stage start already
    // asks and nothing has to be solved.
    f.ClearOthers(9);
    for (int i = 0; i < 6; ++i) RPM::IncreasePlayCount();
    ASSERT_TRUE(f.Play());
    ASSERT_TRUE(f.Dialog().IsShow());
    c.answer(f);
    EXPECT_FALSE(f.Dialog().IsShow());
    EXPECT_TRUE(f.w.Game().IsPlay()) << "the back key only closed the dialog";
    EXPECT_EQ(RPM::IsPopupFinish(), c.finished);
    EXPECT_EQ(f.services.Records("event", {std::string("\"") + c.reported + "\""}).size(), 1u);
    EXPECT_TRUE(f.opened.empty());
  }
}

}  // namespace
}  // namespace jamgrid::testing
