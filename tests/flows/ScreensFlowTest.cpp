// Whole-game flows through the real screens, by taps on their buttons and by keys.
#include <gtest/gtest.h>

#include "support/ScreensWorld.h"
#include "engine/core/Input.h"
#include "ui/CenterButtonsUI.h"
#include "ui/GameUI.h"
#include "ui/OptionUI.h"
#include "ui/ResultUI.h"
#include "ui/SelectPuzzleUI.h"
#include "ui/LeftRightUI.h"
#include "scene/Wall.h"
#include "scene/Block.h"
#include "engine/core/Camera.h"
#include "scene/BoxSession.h"
#include "ui/RoundedImage.h"
#include "i18n/Language.h"
#include "model/StageSolver.h"
#include "services/AudioManager.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "ui/TitleUI.h"
#include "ui/TitleTextUI.h"
#include "ui/SeparatorUI.h"
#include "ui/BasicUI.h"
#include "ui/CommonButtonsUI.h"
#include "ui/CommonPopupUI.h"
#include "player/UserData.h"
#include "session/FlowServices.h"
#include "ui/ThemeItem.h"
#include "ui/CoinUI.h"
#include "ui/IndicatorUI.h"

#include <functional>

namespace jamgrid::testing {
namespace {

using ui::ButtonUI;

// The ASSERT_ macros return from the function they stand in, so the helpers built on them return
// void. A failure here is recorded and ends this helper, but does not by itself end the test that
// called it.
void StartAtStageTop(ScreensWorld& w) {
  ASSERT_TRUE(w.WaitForStageTop()) << "stage top never came up";
}

// Takes CenterButton() rather than PlayButton because the middle of the row changes with the mode:
// on the Basic home it is the play button, on the Challenge home the Challenge button stands there
// and PlayButton moves to the side. The same helper so serves both. It needs a stage top that is
// already up.
void PlayFromStageTop(ScreensWorld& w) {
  ASSERT_TRUE(w.TapWhenReady(w.main->CenterButtons->CenterButton()));
  ASSERT_TRUE(w.WaitFor([&] { return w.Game().IsPlay(); }, 4)) << "the play button did not start play";
}

// Finds a theme's header by its scene object's name, which carries the set's shown name, such as
// "MARS". Gives null for a name that is not in the list, so a caller that uses the result at once
// relies on the theme being there.
ui::ThemeItem* Theme(ScreensWorld& w, const std::string& shownName) {
  for (ui::ThemeItem* t : w.main->SelectPuzzle->ThemeButtons())
    if (t->Object().Name() == shownName) return t;
  return nullptr;
}

// Looks up a stage button of the open panel by its zero-based index. Rows and items that are
// switched off are passed over whatever index they hold, so with a set of two stages open, index 1
// gives a button and index 2 gives null.
ui::StageItem* StageButton(ScreensWorld& w, int idx) {
  for (ui::StageItemRowUI* row : w.main->SelectPuzzle->Rows())
    if (row->Object().ActiveSelf())
      for (ui::StageItem* item : row->stageItems)
        if (item->Object().ActiveSelf() && item->Idx == idx) return item;
  return nullptr;
}

// Gives an empty string while no stage is loaded, so that waits can poll it during a stage change
// without touching a null stage.
std::string LoadedName(ScreensWorld& w) { return w.Loaded() ? w.Loaded()->stage.name : ""; }

// Waits until `name` is loaded and shown before play.
bool AtStage(ScreensWorld& w, const std::string& name) {
  // The name alone could match while the stage is still being brought in or is already in play, so
  // the state is asked too. The buttons may still be on their way when this returns; a test that
  // needs them waits for StageTopReady() or uses TapWhenReady().
  return w.WaitFor([&] { return LoadedName(w) == name && w.Game().IsBeforePlay(); }, 6);
}

// Shown is not enough for a tap or a look at the rows: the list also has to be at rest, both after
// it comes in and after a theme's panel opens or closes. The callers that care which panel is open
// ask OpenSet() besides.
bool SelectionIdle(ScreensWorld& w) { return w.main->SelectPuzzle->IsShow() && !w.main->SelectPuzzle->IsAnim(); }

// Opens a theme's panel in the shown selection and taps one of its stages.
void PickStage(ScreensWorld& w, const std::string& theme, int idx) {
  ASSERT_TRUE(w.WaitFor([&] { return SelectionIdle(w); }));
  ui::ThemeItem* t = Theme(w, theme);
  ASSERT_NE(t, nullptr) << theme;
  // A tap on the header of the open theme would close its panel, so the header is tapped just when
  // no panel or another theme's is open. With THE EARTH open, asking for "THE EARTH" goes straight
  // to the stage button, while asking for "MARS" taps first.
  if (w.main->SelectPuzzle->OpenSet() == nullptr || w.main->SelectPuzzle->OpenSet()->shownName != theme) {
    ASSERT_TRUE(w.TapObject(&t->BackgroundImage->Object()));
    ASSERT_TRUE(w.WaitFor([&] { return SelectionIdle(w) && w.main->SelectPuzzle->OpenSet(); }));
  }
  // The wait above is content with whichever set is open. The index means nothing without the
  // right set, since both THE EARTH and MARS have a stage 1, so the theme is pinned down before a
  // button is looked up.
  ASSERT_EQ(w.main->SelectPuzzle->OpenSet()->shownName, theme);
  w.Settle(0.3);
  ui::StageItem* s = StageButton(w, idx);
  ASSERT_NE(s, nullptr) << "no stage button " << idx;
  // Returns once the tap is taken. The list closing and the stage loading come later, and the
  // caller has to wait for them, usually by LoadedName() together with StageTopReady().
  ASSERT_TRUE(w.TapObject(&s->ButtonBackground->Object()));
}

// The stage top and the play screen share the title bar and swap the rest: the common buttons, the
// arrows and the centre row go, the HUD and the restart button come, and the title bar trades its
// role for the back button.
TEST(ScreensFlow, PlayButtonStartsPlayAndShowsTheHud) {
  ScreensWorld w;
  StartAtStageTop(w);
  EXPECT_EQ(w.Loaded()->stage.name, "earth_0");
  EXPECT_TRUE(w.main->Title->IsShow());
  EXPECT_TRUE(w.main->CommonButtons->IsShow());
  EXPECT_TRUE(w.main->LeftRightArrows->IsShow());
  PlayFromStageTop(w);
  w.Settle(1.0);
  EXPECT_TRUE(w.main->Hud->IsShow());
  EXPECT_TRUE(w.main->RestartButton->IsShow());
  EXPECT_FALSE(w.main->CommonButtons->IsShow());
  EXPECT_FALSE(w.main->LeftRightArrows->IsShow());
  EXPECT_FALSE(w.main->CenterButtons->IsShow());
  EXPECT_TRUE(w.main->Title->isShowBackButton());
}

TEST(ScreensFlow, ATapOnThePlayButtonAsSoonAsItIsDrawnStartsPlayOnceTheStageTopIsIn) {
  // A first launch (the tutorial: no title bar) and a later one (the title bar comes in after the
  // button, and play waits for it).
  for (int tutorialStep : {0, 3}) {
    SCOPED_TRACE("tutorial step " + std::to_string(tutorialStep));
    ScreensOptions options;
    // Step 0 starts at the first of the three tutorial stages. Step 3 is the value the record
    // holds once the three are done, so that world starts on an ordinary stage with its title bar.
    options.tutorialStep = tutorialStep;
    ScreensWorld w(options);
    ui::ButtonUI* play = w.main->CenterButtons->PlayButton;
    ASSERT_NE(play, nullptr);
    // The first frame the button shows: its show clip has just begun.
    ASSERT_TRUE(w.WaitFor([&] { return play->IsShow() && play->IsAnimating(); }, 10));
    ASSERT_TRUE(w.TapObject(play->ControlObject()));
    // Guards the test's own premise. Had the show clip ended before the tap landed, this would be
    // an ordinary tap and the checks below would say nothing about a held one.
    ASSERT_TRUE(play->IsAnimating()) << "the tap should land while the button comes in";
    EXPECT_FALSE(w.Game().IsPlay()) << "nothing starts while the button is still coming in";
    // The held tap may act only when both gates are open: the button's clip is over and the
    // screens accept buttons. With the title bar coming in late, the second gate can open after
    // the first.
    ASSERT_TRUE(w.WaitFor([&] { return !play->IsAnimating() && w.main->IsButtonPossible(); }, 1));
    // The limit is kept to 0.1 because no further tap is sent: play has to follow from the held
    // one almost as soon as the gates open.
    EXPECT_TRUE(w.WaitFor([&] { return w.Game().IsPlay(); }, 0.1)) << "the held tap was lost";
  }
}

TEST(ScreensFlow, ATapHeldWhileThePlayButtonComesInIsDroppedWhenTheRowHides) {
  ScreensWorld w;
  ui::ButtonUI* play = w.main->CenterButtons->PlayButton;
  ASSERT_TRUE(w.WaitFor([&] { return play->IsShow() && play->IsAnimating(); }, 10));
  ASSERT_TRUE(w.TapObject(play->ControlObject()));
  // Hides the row while the tap is still waiting for the clip to end. The settle after it is as
  // long as the other test allows for the clip and the gates, so a tap that outlived the row would
  // have had time to start play.
  w.main->CenterButtons->HideImmediatly();
  w.Settle(1.0);
  EXPECT_FALSE(w.Game().IsPlay());
}

TEST(ScreensFlow, ATapRightAfterTheStageTopAppearsDoesNotStartPlay) {
  ScreensWorld w;
  StartAtStageTop(w);
  w.main->ShowUIs(*w.Loaded(), 0.0f, false);
  // Showing the stage top again starts a short lock during which Play() is refused. The lock has
  // to be running here, otherwise the refusal below could have another cause.
  ASSERT_GT(w.main->PlayLockTime(), 0);
  w.main->Play();
  EXPECT_FALSE(w.Game().IsPlay());
}

TEST(ScreensFlow, ResultNextButtonGoesToTheNextStageAndRestartReplays) {
  ScreensWorld w;
  StartAtStageTop(w);
  PlayFromStageTop(w);
  w.Settle(0.8);
  w.Solve();
  ASSERT_TRUE(w.WaitFor([&] { return w.main->Result->IsShow() && ScreensWorld::Tappable(w.main->Result->NextButton); }, 8));
  // A search backwards from position 0 can match nowhere but at the start, so this is a test for
  // the prefix. What follows "RESULT_GENIUS_" in the key is left open.
  EXPECT_EQ(w.main->Result->ClearTitleKey().rfind("RESULT_GENIUS_", 0), 0u);
  EXPECT_FALSE(w.main->Hud->IsShow());
  // Restart: the same stage, straight into play.
  ASSERT_TRUE(w.Tap(w.main->Result->RestartButton));
  ASSERT_TRUE(w.WaitFor([&] { return w.Game().IsPlay(); }, 6));
  EXPECT_EQ(w.Loaded()->stage.name, "earth_0");
  EXPECT_EQ(w.Game().MoveCount(), 0);
  w.Settle(0.8);
  w.Solve();
  ASSERT_TRUE(w.WaitFor([&] { return ScreensWorld::Tappable(w.main->Result->NextButton); }, 8));
  ASSERT_TRUE(w.Tap(w.main->Result->NextButton));
  // The next button leads straight into play, unlike the arrows, which stop at the stage top.
  // AtStage() would therefore wait in vain here, as it asks for the state before play.
  ASSERT_TRUE(w.WaitFor([&] { return LoadedName(w) == "earth_1" && w.Game().IsPlay(); }, 6));
  // Three states pass: the result is gone, its clear part is switched off, or that part is still
  // playing its clip. What fails is a clear part left standing still over the new stage.
  EXPECT_FALSE(w.main->Result->IsShow() && w.main->Result->ClearUI->Object().ActiveSelf() &&
               !w.main->Result->ClearUI->IsPlaying());
}

TEST(ScreensFlow, LastStageOfASetOffersTheNextTheme) {
  ScreensWorld w;
  StartAtStageTop(w);
  // Three steps right from earth_0 reach earth_3, the last of the set's four stages. None of the
  // stages passed is cleared on the way, so the next theme is offered for the place in the set and
  // not for a finished set.
  for (const char* next : {"earth_1", "earth_2", "earth_3"}) {
    ASSERT_TRUE(w.TapWhenReady(w.main->LeftRightArrows->RightObj));
    ASSERT_TRUE(AtStage(w, next));
  }
  // AtStage() returned as soon as earth_3 was loaded, so the stage top is waited for once more
  // before its play button is used.
  StartAtStageTop(w);
  PlayFromStageTop(w);
  w.Settle(0.8);
  w.Solve();
  ASSERT_TRUE(w.WaitFor([&] { return ScreensWorld::Tappable(w.main->Result->NextButton); }, 8));
  EXPECT_TRUE(w.main->Result->NextTheme());
  EXPECT_EQ(w.main->Result->TextNext->Text(), w.language->GetText("RESULT_NEXT_THEME"));
}

// A stage top that has just come up takes the arrow key the moment its arrow shows: the first press
// is not lost, neither at start-up nor after a step, a play or the list.
TEST(ScreensFlow, TheFirstArrowKeyOnANewStageTopSteps) {
  ScreensWorld w;
  ui::LeftRightUI* lr = w.main->LeftRightArrows;
  // Asks just for what the player sees, the right arrow on a loaded stage before play.
  // StageTopReady() is left out on purpose: waiting for it would send the key later than the first
  // moment the arrow shows.
  auto arrowUp = [&] { return w.Loaded() && w.Game().IsBeforePlay() && lr->IsShow() && lr->RightShown(); };
  auto pressWhenShown = [&](const std::string& from, const std::string& to) {
    ASSERT_TRUE(w.WaitFor([&] { return LoadedName(w) == from && arrowUp(); }, 10)) << from;
    w.Key(engine::Key::Right);
    EXPECT_TRUE(AtStage(w, to)) << "the first press on " << from << " went nowhere: at " << LoadedName(w);
  };
  pressWhenShown("earth_0", "earth_1");
  pressWhenShown("earth_1", "earth_2");
  // Two quick presses: two stages on, and the stage top settles on the last one.
  w.Key(engine::Key::Left);
  // Sent without a wait, so it falls into the change that the first press began. From earth_2 the
  // two lead to earth_0; were the second press dropped, the walk would end on earth_1.
  w.Key(engine::Key::Left);
  EXPECT_TRUE(AtStage(w, "earth_0")) << LoadedName(w);
  // Time for a late stage change to show itself: after the quick presses the game must still rest
  // before play, and its buttons must come in as after a single step.
  w.Settle(1.0);
  EXPECT_TRUE(w.Game().IsBeforePlay());
  EXPECT_TRUE(w.WaitFor([&] { return w.StageTopReady(); }, 4));
}

TEST(ScreensFlow, ArrowsStopAtTheEndsOfASet) {
  ScreensWorld w;
  StartAtStageTop(w);
  ui::LeftRightUI* lr = w.main->LeftRightArrows;
  EXPECT_FALSE(lr->LeftShown()) << "no left arrow on the first stage";
  EXPECT_TRUE(lr->RightShown());
  // The key follows the arrow's rule: where the arrow is not shown, the key has no effect. The
  // settle gives a wrong step time to load another stage before the name is compared.
  w.Key(engine::Key::Left);
  w.Settle(0.5);
  EXPECT_EQ(LoadedName(w), "earth_0") << "the left key does nothing without a left arrow";
  w.Key(engine::Key::Right);
  ASSERT_TRUE(AtStage(w, "earth_1")) << "one key press, one stage on";
  EXPECT_TRUE(lr->LeftShown());
  ASSERT_TRUE(w.TapWhenReady(lr->RightObj));
  ASSERT_TRUE(AtStage(w, "earth_2"));
  ASSERT_TRUE(w.TapWhenReady(lr->RightObj));
  ASSERT_TRUE(AtStage(w, "earth_3"));
  EXPECT_FALSE(lr->RightShown()) << "no right arrow on the last stage";
  EXPECT_TRUE(lr->LeftShown());
  w.Key(engine::Key::Right);
  w.Settle(1.0);
  EXPECT_EQ(LoadedName(w), "earth_3");
  ASSERT_TRUE(w.TapWhenReady(lr->LeftObj));
  ASSERT_TRUE(AtStage(w, "earth_2"));
  // A held arrow walks on with the key's repeats and stops at the end of the set.
  ASSERT_TRUE(w.WaitFor([&] { return w.StageTopReady() && lr->IsShow(); }, 6));
  // Only two steps lie between earth_2 and earth_0, so the hold asks for more than the set has.
  // The name is checked again after a settle to show that the surplus neither wraps round to the
  // last stage nor leaves the set.
  w.H().Input().KeyHold(engine::Key::Left, 4);
  EXPECT_TRUE(AtStage(w, "earth_0")) << LoadedName(w);
  w.Settle(1.0);
  EXPECT_EQ(LoadedName(w), "earth_0");
}

TEST(ScreensFlow, APopupHidesTheArrowsAndClosingItBringsThemBack) {
  ScreensWorld w;
  StartAtStageTop(w);
  ASSERT_TRUE(w.main->LeftRightArrows->IsShow());
  w.main->ShowCommonPopup("ERROR_DAILY_PLAYED");
  EXPECT_FALSE(w.main->LeftRightArrows->IsShow());
  // A second box while the first is open keeps the arrows' state.
  w.main->Popup->ShowPopup("again", [] {}, [] {});
  // The popup remembers that it was the one to hide the arrows. When the second box opens they are
  // already hidden; taking their state afresh then would record them as absent, and closing the
  // box would leave the stage top without arrows.
  EXPECT_TRUE(w.main->Popup->LeftRightHidden());
  w.Settle(0.5);
  ASSERT_TRUE(w.Tap(w.main->Popup->CancelButton));
  EXPECT_FALSE(w.main->Popup->IsShow());
  EXPECT_TRUE(w.main->LeftRightArrows->IsShow());
}

// A store that keeps nothing this run is said once, with its file, as soon as the first stage top
// is up; after OK it does not come back.
TEST(ScreensFlow, AStoreThatKeepsNothingIsSaidOnceWithItsFile) {
  struct Case {
    ui::StoreNotice::Kind kind;
    const char* key;
  } cases[] = {{ui::StoreNotice::Kind::Unusable, "ERROR_STORE_UNUSABLE"},
               {ui::StoreNotice::Kind::ReadOnly, "ERROR_STORE_READ_ONLY"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ScreensOptions o;
    // Each case gets a world of its own, because the notice is given once per start and a second
    // one in the same world would not be shown.
    o.storeNotice = {c.kind, "/home/p/.local/share/jamgrid/preferences.sqlite3"};
    ScreensWorld w(o);
    ASSERT_TRUE(w.WaitFor([&] { return w.main->Popup->IsShow(); }, 5)) << "said at start-up";
    EXPECT_TRUE(w.Loaded()) << "over the first stage top, not under it";
    const std::string text = w.main->Popup->Desc();
    EXPECT_NE(text.find("/home/p/.local/share/jamgrid/preferences.sqlite3"), std::string::npos) << text;
    const std::string table = w.language->GetText(c.key);
    // The table's text holds "{0}" where the file goes, so the part before it is compared and the
    // path is looked for separately. For a text like "Cannot use {0} now" the first 11 characters
    // must agree. Without a placeholder, find gives npos and the whole texts are compared.
    EXPECT_EQ(text.substr(0, table.find("{0}")), table.substr(0, table.find("{0}"))) << text;
    EXPECT_FALSE(w.main->Popup->HasCancelDel()) << "a message, not a question";
    ASSERT_TRUE(w.TapWhenReady(w.main->Popup->SingleOKButton));
    w.Settle(3.0);
    EXPECT_FALSE(w.main->Popup->IsShow()) << "once per start";
    EXPECT_FALSE(w.main->StoreNoticePending());
  }
  // The counterpart: a world with default options carries no notice, so the popup has to stay away
  // for a settled stage top.
  ScreensWorld plain;
  StartAtStageTop(plain);
  plain.Settle(2.0);
  EXPECT_FALSE(plain.main->Popup->IsShow()) << "a store that keeps everything says nothing";
}

TEST(ScreensFlow, StageSelectionByThemeAndStageInBothModes) {
  ScreensWorld w;
  StartAtStageTop(w);
  ASSERT_TRUE(w.TapWhenReady(w.main->Title->listButton));
  ASSERT_TRUE(w.WaitFor([&] { return SelectionIdle(w); }));
  EXPECT_EQ(w.main->SelectPuzzle->OpenSet()->shownName, "THE EARTH") << "the loaded stage's theme opens";
  EXPECT_TRUE(w.main->Title->isShowBackButton());
  PickStage(w, "MARS", 1);
  ASSERT_TRUE(w.WaitFor([&] { return w.StageTopReady() && LoadedName(w) == "mars_1"; }, 8))
      << LoadedName(w) << " select shown " << w.main->SelectPuzzle->IsShow() << " before play "
      << w.Game().IsBeforePlay() << " center " << w.main->CenterButtons->IsShow();
  EXPECT_EQ(w.Loaded()->mode, GameMode::Basic);
  EXPECT_FALSE(w.main->SelectPuzzle->IsShow());
  EXPECT_TRUE(w.main->Title->isShowListButton);

  // Challenge mode through the toggle. Its theme header counts the stages with stars, not the
  // Basic clears: every Earth stage cleared in Basic, one with stars.
  for (const char* key : {"earth_0", "earth_1", "earth_2", "earth_3"}) UserData::Instance().ClearBasic(key);
  UserData::Instance().ClearChallenge("earth_0", 99);
  ASSERT_TRUE(w.TapWhenReady(w.main->Title->listButton));
  ASSERT_TRUE(w.WaitFor([&] { return SelectionIdle(w); }));
  // The same header object is read before and after the mode is switched, so its count has to be
  // redrawn in place. Its pointer stays in use across the toggle.
  ui::ThemeItem* earth = Theme(w, "THE EARTH");
  ASSERT_NE(earth, nullptr);
  EXPECT_EQ(earth->ProgressText->Text(), "4 / 4") << "Basic: the clears";
  ASSERT_TRUE(w.Tap(w.main->SelectPuzzle->ModeToggleButton));
  EXPECT_EQ(w.main->SelectPuzzle->Mode(), GameMode::Challenge);
  EXPECT_EQ(earth->ProgressText->Text(), "1 / 4") << "Challenge: the stages with stars";
  // One stage of four should fill about a quarter of the bar, and the Basic count of four would
  // fill it. Half the full width separates the two without fixing the exact length.
  EXPECT_LT(earth->BasicProgress->SizeDelta.x, earth->basicBarWidthMax * 0.5f);
  PickStage(w, "THE EARTH", 2);
  ASSERT_TRUE(w.WaitFor([&] { return w.StageTopReady() && LoadedName(w) == "earth_2"; }, 8));
  EXPECT_EQ(w.Loaded()->mode, GameMode::Challenge);
  w.Settle(0.5);
  EXPECT_TRUE(w.main->Challenge->IsShow());
  EXPECT_FALSE(w.main->Basic->IsShow());
}

TEST(ScreensFlow, TappingTheOpenThemeClosesItAndAnotherSwapsPanels) {
  ScreensWorld w;
  StartAtStageTop(w);
  ASSERT_TRUE(w.TapWhenReady(w.main->Title->listButton));
  ASSERT_TRUE(w.WaitFor([&] { return SelectionIdle(w); }));
  ui::SelectPuzzleUI* s = w.main->SelectPuzzle;
  ASSERT_NE(s->OpenSet(), nullptr);
  ASSERT_TRUE(w.TapObject(&Theme(w, "MARS")->BackgroundImage->Object()));
  ASSERT_TRUE(w.WaitFor([&] { return SelectionIdle(w); }));
  ASSERT_NE(s->OpenSet(), nullptr);
  EXPECT_EQ(s->OpenSet()->shownName, "MARS");
  int rows = 0;
  // Rows() also returns rows that are switched off, so just the active ones are counted; each true
  // adds one. A row left over from THE EARTH's panel would make the sum too large.
  for (auto* r : s->Rows()) rows += r->Object().ActiveSelf();
  EXPECT_EQ(rows, 1) << "two stages fill one row";
  ASSERT_TRUE(w.TapObject(&Theme(w, "MARS")->BackgroundImage->Object()));
  ASSERT_TRUE(w.WaitFor([&] { return SelectionIdle(w) && !s->OpenSet(); }));
  // A closed panel must also give its space back, or a gap would stay between the headers.
  EXPECT_FLOAT_EQ(s->PanelHeight(), 0);
}

TEST(ScreensFlow, BackKeyFromEachScreen) {
  ScreensWorld w;
  StartAtStageTop(w);
  // Selection: closes and the stage top returns.
  ASSERT_TRUE(w.TapWhenReady(w.main->Title->listButton));
  ASSERT_TRUE(w.WaitFor([&] { return SelectionIdle(w); }));
  w.Key(engine::Key::Escape);
  ASSERT_TRUE(w.WaitFor([&] { return !w.main->SelectPuzzle->IsShow() && w.StageTopReady(); }, 6));
  // Options, then languages: the back key from the language screen returns to the options.
  // A coin counter left up by a clear goes with the options and the languages, whose rows it covers.
  w.main->ShowCoinUI();
  ASSERT_TRUE(w.TapWhenReady(w.main->CommonButtons->OptionButton));
  ASSERT_TRUE(w.WaitFor([&] { return w.main->Option->IsShow() && !w.main->Option->IsAnim(); }));
  EXPECT_TRUE(w.WaitFor([&] { return !w.main->Coin->IsShow(); }, 2));
  w.main->ShowCoinUI();
  ASSERT_TRUE(w.TapWhenReady(w.main->Option->LanguageButton));
  ASSERT_TRUE(w.WaitFor([&] { return w.main->Language->IsShow() && !w.main->Language->IsAnim(); }));
  EXPECT_TRUE(w.WaitFor([&] { return !w.main->Coin->IsShow(); }, 2));
  w.Key(engine::Key::Escape);
  ASSERT_TRUE(w.WaitFor([&] { return w.main->Option->IsShow() && !w.main->Option->IsAnim(); }));
  EXPECT_FALSE(w.main->Language->IsShow());
  w.Key(engine::Key::Escape);
  // Asks whether the object is switched off rather than IsShow(), so the options' closing clip has
  // to be over as well before play is started.
  ASSERT_TRUE(w.WaitFor([&] { return !w.main->Option->Object().ActiveSelf() && w.StageTopReady(); }, 6));
  // Play: the back key pauses and shows the stage top.
  PlayFromStageTop(w);
  w.Settle(1.0);
  w.Key(engine::Key::Escape);
  // Checked right after the key, with no wait: the pause takes effect at once, while the HUD and
  // the centre row change places over the following frames.
  EXPECT_TRUE(w.Game().IsPause());
  ASSERT_TRUE(w.WaitFor([&] { return w.main->CenterButtons->IsShow() && !w.main->Hud->IsShow(); }));
  w.Settle(0.6);
  // Paused at the stage top: the back key asks to quit; again, it closes the question.
  w.Key(engine::Key::Escape);
  ASSERT_TRUE(w.main->Popup->IsShow());
  EXPECT_EQ(w.main->Popup->Desc(), w.language->GetText("MESSAGE_QUIT"));
  w.Key(engine::Key::Escape);
  EXPECT_FALSE(w.main->Popup->IsShow());
  // The world notes the wish to quit in this flag and the test runs on, so it can tell a closed
  // question from an accepted one.
  EXPECT_FALSE(w.quitAsked);
  // OK on the question ends the game.
  w.Key(engine::Key::Escape);
  w.Settle(0.4);
  ASSERT_TRUE(w.Tap(w.main->Popup->OKButton));
  EXPECT_TRUE(w.quitAsked);
}

TEST(ScreensFlow, BackKeyWithAMessageWithoutCancelOnlyClosesIt) {
  ScreensWorld w;
  StartAtStageTop(w);
  w.main->ShowCommonPopup("ERROR_DAILY_PLAYED");
  w.Key(engine::Key::Escape);
  // Also rules out that the one key press both closed the message and went on to the stage top
  // beneath, where Escape would have put the quit question in its place.
  EXPECT_FALSE(w.main->Popup->IsShow());
  EXPECT_TRUE(w.Game().IsBeforePlay());
  EXPECT_FALSE(w.main->SelectPuzzle->IsShow());
}

TEST(ScreensFlow, EnterAndEscapeAnswerAMessageAsItsButtonsDo) {
  ScreensWorld w;
  StartAtStageTop(w);
  int oks = 0, cancels = 0;
  // Both answers are counted, so each press shows that its own action ran once and the other's did
  // not: Enter makes it 1 and 0, Escape then 1 and 1.
  auto ask = [&] { w.main->Popup->ShowPopup("?", [&] { ++oks; }, [&] { ++cancels; }); };
  ask();
  w.Key(engine::Key::Enter);
  EXPECT_EQ(oks, 1);
  EXPECT_EQ(cancels, 0);
  EXPECT_FALSE(w.main->Popup->IsShow());
  ask();
  w.Key(engine::Key::Escape);
  EXPECT_EQ(oks, 1);
  EXPECT_EQ(cancels, 1) << "Escape is the Cancel button, its action included";
  EXPECT_FALSE(w.main->Popup->IsShow());
  EXPECT_TRUE(w.Game().IsBeforePlay()) << "and nothing under the box walked back";
  EXPECT_FALSE(w.main->SelectPuzzle->IsShow());
  // A message with its single OK: Enter closes it.
  w.main->ShowCommonPopup("ERROR_DAILY_PLAYED");
  ASSERT_TRUE(w.main->Popup->IsShow());
  w.Key(engine::Key::Enter);
  EXPECT_FALSE(w.main->Popup->IsShow());
  // The quit question: Enter is its OK.
  w.Key(engine::Key::Escape);
  ASSERT_TRUE(w.main->Popup->IsShow());
  EXPECT_EQ(w.main->Popup->Desc(), w.language->GetText("MESSAGE_QUIT"));
  w.Key(engine::Key::Enter);
  EXPECT_TRUE(w.quitAsked);
}

// The daily puzzle opens with the clear that reaches the count: the list shows it open at once.
struct JustOpened : FlowServices {
  // Open and playable whatever the date. Together with the DailyPuzzleOpenNow flag that the test
  // sets, this is the moment just after the clear that reached the count.
  bool IsDailyPuzzleOpen() const override { return true; }
  bool DailyPuzzlePossible(const std::string&) const override { return true; }
};

TEST(ScreensFlow, TheStageListShowsTheDailyOpenRightAfterTheClearThatOpensIt) {
  ScreensWorld w;
  StartAtStageTop(w);
  JustOpened open;
  // Put in place before the list is opened, because the list chooses between the lock and the open
  // button from these answers when it comes up.
  FlowServices::SetInstance(&open);
  open.DailyPuzzleOpenNow = true;
  ASSERT_TRUE(w.TapWhenReady(w.main->Title->listButton));
  ASSERT_TRUE(w.WaitFor([&] { return SelectionIdle(w); }));
  EXPECT_TRUE(w.main->SelectPuzzle->DailyPuzzleButton->IsShow());
  EXPECT_FALSE(w.main->SelectPuzzle->DailyLockButton->IsShow()) << "no lock reading the count just reached";
  FlowServices::SetInstance(nullptr);
}

TEST(ScreensFlow, ALanguageChangeRedrawsTheTitleAndTheLabels) {
  ScreensWorld w;
  StartAtStageTop(w);
  // The title shows the stage's number counted from one, so earth_0, at index 0, reads as the
  // theme's name and " 1".
  EXPECT_EQ(w.main->Title->Title(), w.language->GetText("THEME_THE_EARTH") + " 1");
  w.language->ChangeLanguage(Language::DE);
  // No frame is stepped after the change: the texts have to be redrawn within ChangeLanguage()
  // itself. The expected text is fetched with the language named, so it does not depend on the
  // switch having worked.
  EXPECT_EQ(w.main->Title->Title(), w.language->GetText(Language::DE, "THEME_THE_EARTH") + " 1");
  EXPECT_EQ(w.main->CenterButtons->ChallengeButtonText->Text(), w.language->GetText(Language::DE, "MODE_CHALLENGE"));
  EXPECT_EQ(w.main->CenterButtons->ChallengeButtonText->LanguageCode, "de");
}

TEST(ScreensFlow, BackKeyInADailyPlayAsksToGiveUpAndKeepsTheBoard) {
  ScreensWorld w;
  StartAtStageTop(w);
  std::optional<StageInfo> daily = StageInfo::CreateDailyStageInfo(*w.catalog, "20261223", {});
  ASSERT_TRUE(daily);
  // Loads the daily stage directly, since the test is about leaving it and not about the way in.
  // The same day string is later the key under which the kept board is looked up.
  w.Game().ChangeStage(*daily, nullptr);
  ASSERT_TRUE(w.WaitFor([&] { return w.Game().IsBeforePlay() && LoadedName(w) == daily->stage.name; }));
  w.Settle(0.5);
  ASSERT_TRUE(w.Game().Play());
  w.Settle(1.0);
  w.Key(engine::Key::Escape);
  ASSERT_TRUE(w.main->Popup->IsShow());
  EXPECT_EQ(w.main->Popup->Desc(), w.language->GetText("MESSAGE_DAILY_GIVEUP"));
  EXPECT_TRUE(w.Game().IsPlay()) << "nothing happens before the answer";
  // but the clock stops while the question is open, and Cancel lets it run on.
  const float asked = w.Game().ElapsedTime;
  w.Settle(2.0);
  EXPECT_FLOAT_EQ(w.Game().ElapsedTime, asked);
  w.Key(engine::Key::Escape);
  EXPECT_FALSE(w.main->Popup->IsShow());
  w.Settle(1.0);
  // A second has passed since Cancel. Asking for more than half of it proves that the clock runs
  // again and leaves some room for the moment at which it restarted.
  EXPECT_GT(w.Game().ElapsedTime, asked + 0.5f);
  w.Key(engine::Key::Escape);
  ASSERT_TRUE(w.main->Popup->IsShow());
  w.Settle(0.4);
  ASSERT_TRUE(w.Tap(w.main->Popup->OKButton));
  // OK here means leaving and not quitting: the play is paused, the board is stored under its day,
  // and the stage top comes back.
  EXPECT_TRUE(w.Game().IsPause());
  EXPECT_FALSE(w.catalog->DailyPuzzleRemainStage("20261223").empty()) << "the board is kept for later";
  ASSERT_TRUE(w.WaitFor([&] { return w.main->CenterButtons->IsShow() && !w.main->Hud->IsShow(); }));
}

TEST(ScreensFlow, ALeftDailyBoardComesBackTheSameAndHintsJoinEvenAfterTheFinish) {
  ScreensWorld w;
  StartAtStageTop(w);
  std::optional<StageInfo> daily = StageInfo::CreateDailyStageInfo(*w.catalog, "20261223", {});
  ASSERT_TRUE(daily);
  const std::vector<Move>& solution = daily->stage.solution;
  // One move is played before leaving and at least one must remain, otherwise the board would be
  // finished instead of halfway.
  ASSERT_GE(solution.size(), 2u);
  w.Game().ChangeStage(*daily, nullptr);
  ASSERT_TRUE(w.WaitFor([&] { return w.Game().IsBeforePlay() && LoadedName(w) == daily->stage.name; }));
  w.Settle(0.5);
  ASSERT_TRUE(w.Game().Play());
  w.DragBlock(solution[0].index, float(solution[0].delta));
  // The board is kept in its saved text form, so that the stored board and the one brought back
  // can be compared as plain strings.
  const std::string halfway = w.Game().CurrentStateStageData(true).Save();
  w.main->BackToDailyMain();
  // The start layout of the stage goes along with the day when a kept board is loaded, so it is
  // parsed once here and used for both loads.
  StageData start;
  start.Load(daily->stage.stage);
  std::optional<StageData> back = w.catalog->LoadDailyPuzzleRemainStage("20261223", start);
  ASSERT_TRUE(back) << "the half-played board loads back";
  EXPECT_EQ(back->Save(), halfway);

  // Coming back: the same board, and a hint joins the stage's stored solution from it.
  w.Game().LoadDailyRemain(*daily, *back, nullptr);
  ASSERT_TRUE(w.WaitFor([&] { return w.Game().IsBeforePlay(); }));
  EXPECT_EQ(w.Game().CurrentStateStageData(true).Save(), halfway);
  w.Settle(0.5);
  ASSERT_TRUE(w.Game().Play());
  w.Game().Hint();
  // The hint is worked out over several frames. The search has to end first, and only then does
  // IsHintNow() tell whether a way on from this board was found.
  ASSERT_TRUE(w.WaitFor([&] { return !w.Game().IsHintSearching(); }));
  EXPECT_TRUE(w.Game().IsHintNow());

  // Finished and left: the board still loads, target and all.
  for (size_t i = 1; i < solution.size(); ++i) w.DragBlock(solution[i].index, float(solution[i].delta));
  ASSERT_TRUE(w.Game().IsFinish());
  w.main->BackToDailyMain();
  back = w.catalog->LoadDailyPuzzleRemainStage("20261223", start);
  ASSERT_TRUE(back) << "a finished board is a stage too";
  // The count includes the target, which must still be among the blocks although the finish has
  // taken it to the goal.
  EXPECT_EQ(back->blocks.size(), start.blocks.size());
}

TEST(ScreensFlow, TheDailyButtonKeepsItsSideOnTheBasicAndTheChallengeHome) {
  ScreensWorld w;
  StartAtStageTop(w);
  ui::CenterButtonsUI* row = w.main->CenterButtons;
  // Reads the centre's x from the screen at every call, so the same helper measures the row before
  // and after it is rearranged. `middle` is a number taken on the Basic home and serves as the
  // fixed mark for both.
  auto x = [](ButtonUI* b) { return b->Object().GetComponent<engine::RectTransform>()->ScreenRect().Center().x; };
  const float middle = x(row->PlayButton);
  // Either the lock or the open button stands for the daily puzzle, depending on the record. The
  // one that is shown is picked here and followed through the change of mode.
  ButtonUI* daily = row->DailyPuzzleLockButton->IsShow() ? row->DailyPuzzleLockButton : row->DailyPuzzleButton;
  EXPECT_LT(x(daily), middle - 100) << "Basic home: daily on the left";
  EXPECT_GT(x(row->ChallengeButton), middle + 100);
  ASSERT_TRUE(w.TapWhenReady(row->ChallengeButton));
  ASSERT_TRUE(w.WaitFor([&] { return w.StageTopReady() && w.Loaded()->mode == GameMode::Challenge; }, 8));
  w.Settle(0.6);
  EXPECT_LT(x(daily), middle - 100) << "Challenge home: daily still on the left";
  EXPECT_NEAR(x(row->ChallengeButton), middle, 2);
  EXPECT_GT(x(row->PlayButton), middle + 100) << "Basic takes the other side";
}

TEST(ScreensFlow, HudUndoHintAndMoveCounter) {
  ScreensWorld w;
  StartAtStageTop(w);
  ASSERT_TRUE(w.TapWhenReady(w.main->CenterButtons->ChallengeButton));
  ASSERT_TRUE(w.WaitFor([&] { return w.StageTopReady() && w.Loaded()->mode == GameMode::Challenge; }, 8));
  PlayFromStageTop(w);
  w.Settle(1.0);
  ui::GameUI* hud = w.main->Hud;
  EXPECT_TRUE(hud->MoveObj->ActiveSelf());
  EXPECT_TRUE(hud->UndoAttach->ActiveSelf()) << "Challenge shows the unlimited undo badge";
  EXPECT_EQ(hud->BestMoveText->Text(), "/ " + std::to_string(w.Loaded()->stage.move));
  StageData d;
  d.Load(w.Loaded()->stage.stage);
  // Solves the stage from its start layout and takes the first move, which is sure to be possible
  // on the untouched board and to count as a move.
  const Move first = StageSolver::SolveStage(d).solution.front();
  w.DragBlock(first.index, static_cast<float>(first.delta));
  ASSERT_EQ(w.Game().MoveCount(), 1);
  // The game has counted the move already; the HUD's label takes it over in its next frame.
  w.H().Step();
  EXPECT_EQ(hud->MoveCountText->Text(), "1");
  ASSERT_TRUE(w.Tap(hud->UndoButton));
  w.Settle(0.5);
  EXPECT_EQ(w.Game().MoveCount(), 0);
  EXPECT_EQ(hud->MoveCountText->Text(), "0");
  ASSERT_TRUE(w.Tap(hud->HintButton));
  ASSERT_TRUE(w.WaitFor([&] { return w.Game().IsHintNow(); }, 6));
  EXPECT_FALSE(w.main->Indicator->IsShow()) << "the busy indicator is gone once the hint is found";
  // A second tap while the hint runs does nothing.
  const auto* hint = w.Game().CurrentHint();
  ASSERT_TRUE(w.Tap(hud->HintButton));
  // The same hint object as before the tap, so the running hint was neither replaced nor started
  // again.
  EXPECT_EQ(w.Game().CurrentHint(), hint);
  // Undo waits for the hint, and its button looks it: disabled, in the disabled tint.
  w.H().Step();
  EXPECT_FALSE(hud->UndoButton->button->IsInteractable());
  ASSERT_NE(hud->UndoButton->button->TargetGraphic, nullptr);
  EXPECT_EQ(hud->UndoButton->button->TargetGraphic->Tint, hud->UndoButton->button->DisabledTint);
}

TEST(ScreensFlow, AResetDropsTheOldBlocksAboveTheHintAndUndoButtons) {
  ScreensWorld w;
  StartAtStageTop(w);
  PlayFromStageTop(w);
  w.Settle(1.0);
  std::vector<engine::SceneObject*> old;
  // Collected before the restart, so that the loop below follows the falling blocks and not those
  // of the new box.
  for (Block* b : w.Game().Blocks()) old.push_back(&b->Object());
  ASSERT_TRUE(w.TapWhenReady(w.main->RestartButton));
  ui::GameUI* hud = w.main->Hud;
  // The higher of the two buttons' upper edges. Screen y grows upwards, so a block's centre above
  // this line is clear of both.
  const float top = std::max(hud->HintButton->Object().GetComponent<engine::RectTransform>()->ScreenRect().YMax(),
                             hud->UndoButton->Object().GetComponent<engine::RectTransform>()->ScreenRect().YMax());
  // Through the fall and the landing (the old box goes after 1.2 s), each old block stays above
  // the buttons.
  for (int frame = 0; frame < 60; ++frame) {
    w.H().Step();
    for (engine::SceneObject* o : old) {
      if (!o->ActiveInHierarchy()) continue;
      const glm::vec2 at = w.ScreenOf(o->GetTransform().Position());
      EXPECT_GT(at.y, top) << "frame " << frame << ": a falling block crosses the hint and undo buttons";
    }
  }
}

TEST(ScreensFlow, BackKeyOnTheResultAsksToQuit) {
  ScreensWorld w;
  StartAtStageTop(w);
  PlayFromStageTop(w);
  w.Settle(0.8);
  w.Solve();
  ASSERT_TRUE(w.WaitFor([&] { return ScreensWorld::Tappable(w.main->Result->NextButton); }, 8));
  // In play the first press pauses. A finished stage has nothing to pause, so here the same key
  // goes straight to the question.
  w.Key(engine::Key::Escape);
  EXPECT_TRUE(w.main->Popup->IsShow());
  EXPECT_EQ(w.main->Popup->Desc(), w.language->GetText("MESSAGE_QUIT"));
}

TEST(ScreensFlow, TutorialPlayBackKeyAsksToQuitAndSelectionCannotBeLeft) {
  ScreensOptions o;
  o.tutorialStep = 0;
  ScreensWorld w(o);
  ASSERT_TRUE(w.WaitFor([&] { return w.StageTopReady(); }, 10));
  EXPECT_FALSE(w.main->Title->IsShow()) << "no title bar in the tutorial";
  PlayFromStageTop(w);
  w.Settle(0.8);
  w.Key(engine::Key::Escape);
  ASSERT_TRUE(w.main->Popup->IsShow());
  EXPECT_TRUE(w.Game().IsPlay()) << "the tutorial does not pause";
  w.Key(engine::Key::Escape);
  EXPECT_FALSE(w.main->Popup->IsShow());
  // Selection opened over a tutorial stage: the back key leaves it open.
  w.main->ShowSelectPuzzleUI(true);
  ASSERT_TRUE(w.WaitFor([&] { return SelectionIdle(w); }));
  w.Key(engine::Key::Escape);
  w.Settle(0.5);
  EXPECT_TRUE(w.main->SelectPuzzle->IsShow());
}

TEST(ScreensFlow, ClosingAScreenOpenedFromTheResultBringsTheResultBack) {
  ScreensWorld w;
  StartAtStageTop(w);
  PlayFromStageTop(w);
  w.Settle(0.8);
  w.Solve();
  ASSERT_TRUE(w.WaitFor([&] { return ScreensWorld::Tappable(w.main->Result->NextButton); }, 8));
  ASSERT_TRUE(w.TapWhenReady(w.main->CommonButtons->OptionButton));
  ASSERT_TRUE(w.WaitFor([&] { return w.main->Option->IsShow() && !w.main->Option->IsAnim(); }));
  EXPECT_FALSE(w.main->Result->IsShow()) << "the result steps aside for the options";
  ASSERT_TRUE(w.TapWhenReady(w.main->Title->backButton));
  ASSERT_TRUE(w.WaitFor([&] { return ScreensWorld::Tappable(w.main->Result->NextButton) && w.main->Result->IsShow(); }, 6));
  // The same through the stage list.
  ASSERT_TRUE(w.TapWhenReady(w.main->Title->listButton));
  ASSERT_TRUE(w.WaitFor([&] { return SelectionIdle(w); }));
  EXPECT_FALSE(ScreensWorld::Tappable(w.main->Result->NextButton));
  // The options were left by the title's back button, the list is left by the key, so both ways of
  // closing have to restore the result.
  w.Key(engine::Key::Escape);
  ASSERT_TRUE(w.WaitFor([&] { return ScreensWorld::Tappable(w.main->Result->NextButton) && w.main->Result->IsShow(); }, 6));
  // The result that came back must still work: its next button leads on from earth_0 although two
  // screens were opened over it.
  ASSERT_TRUE(w.Tap(w.main->Result->NextButton));
  ASSERT_TRUE(w.WaitFor([&] { return LoadedName(w) == "earth_1" && w.Game().IsPlay(); }, 6));
}

TEST(ScreensFlow, ALongThemeListScrollsByDragAndTheLastThemeOpensInView) {
  ScreensOptions o;
  o.extraSets = 10;
  ScreensWorld w(o);
  StartAtStageTop(w);
  ASSERT_TRUE(w.TapWhenReady(w.main->Title->listButton));
  ASSERT_TRUE(w.WaitFor([&] { return SelectionIdle(w); }));
  ui::SelectPuzzleUI* s = w.main->SelectPuzzle;
  // Ten extra sets join THE EARTH and MARS, which makes the list longer than its view.
  ASSERT_EQ(s->ThemeButtons().size(), 12u);
  // Close THE EARTH, then drag the list up.
  ASSERT_TRUE(w.TapObject(&Theme(w, "THE EARTH")->BackgroundImage->Object()));
  ASSERT_TRUE(w.WaitFor([&] { return SelectionIdle(w) && !s->OpenSet(); }));
  const float before = s->Content->AnchoredPosition.y;
  const engine::Rect view = s->ViewPort->ScreenRect();
  // Starts in the lower part of the view, 30 percent up, so the drag has room to go upwards. The
  // 900 pixels are spread over 12 steps, as a finger would move.
  const glm::vec2 from(view.Center().x, view.Y + view.Height * 0.3f);
  w.H().Input().Drag(from, from + glm::vec2(0, 900), 12);
  w.Settle(1.5);
  // Upward scrolling raises the content's y. A third of the dragged way is asked for, so the end
  // of the list may stop the rest.
  EXPECT_GT(s->Content->AnchoredPosition.y, before + 300) << "the list follows the finger";
  // The last theme: it opens and its stages show inside the view.
  ui::ThemeItem* last = s->ThemeButtons().back();
  const std::string name = last->Object().Name();
  // PickStage() does not scroll by itself. The drag has to have brought the last header into view,
  // and the opened panel must then show its stages without further help.
  PickStage(w, name, 1);
  // The tap reached the stage button, so it lay inside the list's clipped view.
  ASSERT_TRUE(w.WaitFor([&] { return w.StageTopReady() && LoadedName(w) == "Set12_1"; }, 8)) << LoadedName(w);
}

// Turns the mouse wheel over the stage list until the rectangle lies inside the list's view.
bool WheelIntoView(ScreensWorld& w, const std::function<engine::Rect()>& rect) {
  // Takes a function and not a rectangle because the item moves with the list at each turn. Just
  // the vertical edges are compared. After 300 turns it gives up with false, as it would for an
  // item taller than the view.
  ui::SelectPuzzleUI* s = w.main->SelectPuzzle;
  for (int i = 0; i < 300; ++i) {
    const engine::Rect view = s->ViewPort->ScreenRect();
    const engine::Rect r = rect();
    if (r.Y >= view.Y && r.YMax() <= view.YMax()) return true;
    engine::InputEvent e;
    e.EventType = engine::InputEvent::Type::Wheel;
    e.WheelDelta = r.Y < view.Y ? -1.0f : 1.0f;  // below the view: towards the player, down the list
    e.Position = view.Center();
    w.H().Input().Push(e);
    w.H().Step();
  }
  return false;
}

bool Inside(const engine::SceneObject* o, const engine::SceneObject* ancestor) {
  // Climbs from the object itself, so the ancestor counts as inside itself, and a null object
  // gives false. A ray often meets a child of the button, such as its text, and that is still a
  // hit on the button.
  for (; o; o = o->Parent())
    if (o == ancestor) return true;
  return false;
}

// Every theme of the shipped list, in both modes: its panel opens and every stage of it can be
// brought into the list's view with the wheel and is what a tap there would hit.
TEST(ScreensFlow, EveryShippedThemeShowsAllItsStagesInBothModes) {
  ScreensOptions o;
  o.shippedStages = true;
  ScreensWorld w(o);
  StartAtStageTop(w);
  ASSERT_TRUE(w.TapWhenReady(w.main->Title->listButton));
  ASSERT_TRUE(w.WaitFor([&] { return SelectionIdle(w); }));
  ui::SelectPuzzleUI* s = w.main->SelectPuzzle;
  ASSERT_EQ(s->ThemeButtons().size(), w.catalog->Sets().size());
  for (GameMode mode : {GameMode::Basic, GameMode::Challenge}) {
    // The button flips between the two modes, so it is pressed only if the wanted mode is not
    // already on.
    if (s->Mode() != mode) {
      ASSERT_TRUE(w.TapWhenReady(s->ModeToggleButton));
    }
    ASSERT_EQ(s->Mode(), mode);
    for (const StageSet& set : w.catalog->Sets()) {
      SCOPED_TRACE(set.shownName + (mode == GameMode::Challenge ? " in Challenge" : " in Basic"));
      ASSERT_TRUE(w.WaitFor([&] { return SelectionIdle(w); }));
      ui::ThemeItem* theme = Theme(w, set.shownName);
      ASSERT_NE(theme, nullptr);
      // Compared by address: the list points at the catalog's own sets, so `set` has to be a
      // reference to them and not a copy. The set already open is not tapped, as that would close
      // it.
      if (s->OpenSet() != &set) {
        ASSERT_TRUE(WheelIntoView(w, [&] { return theme->BackgroundImage->Rect()->ScreenRect(); }));
        ASSERT_TRUE(w.TapObject(&theme->BackgroundImage->Object()));
        ASSERT_TRUE(w.WaitFor([&] { return SelectionIdle(w) && s->OpenSet() == &set; }));
      }
      for (int idx = 0; idx < int(set.stages.size()); ++idx) {
        ui::StageItem* item = StageButton(w, idx);
        ASSERT_NE(item, nullptr) << "stage " << idx + 1 << " of " << set.stages.size() << " is not in the panel";
        ASSERT_TRUE(WheelIntoView(w, [&] { return item->ButtonBackground->Rect()->ScreenRect(); }))
            << "stage " << idx + 1 << " never comes into view";
        const glm::vec2 centre = item->ButtonBackground->Rect()->ScreenRect().Center();
        // Asks what a tap would meet instead of tapping, since a real tap would load the stage and
        // close the list after the first item.
        engine::Graphic* hit = w.H().GetEngine().GetEventSystem().RaycastAt(centre);
        ASSERT_NE(hit, nullptr) << "stage " << idx + 1;
        EXPECT_TRUE(Inside(&hit->Object(), &item->Object())) << "stage " << idx + 1 << " is covered by " << hit->Object().Name();
      }
    }
  }
}

// The last tutorial stage guides from its first move, and the camera shows its whole box and the
// goal at every window shape, from a narrow phone to a wide desktop.
TEST(ScreensFlow, TheLastTutorialStageIsGuidedAndItsBoxAndGoalStayInView) {
  const glm::ivec2 sizes[] = {{720, 1280}, {1080, 2340}, {480, 800}, {300, 1000}, {600, 600},
                              {1280, 720}, {1920, 1080}, {2400, 600}, {64, 64}};
  for (glm::ivec2 size : sizes) {
    SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
    ScreensOptions o;
    o.width = size.x;
    o.height = size.y;
    o.shippedStages = true;
    o.tutorialStep = 2;
    ScreensWorld w(o);
    ASSERT_TRUE(w.WaitFor([&] { return w.Loaded() && w.Game().IsBeforePlay(); }, 10));
    ASSERT_EQ(w.Loaded()->mode, GameMode::Tutorial);
    ASSERT_EQ(w.Loaded()->StageIdx, 2);
    w.Settle(1.0);
    // Started by a direct call, because at shapes such as 64 x 64 the place of the play button is
    // not what is being tested.
    ASSERT_TRUE(w.Game().Play());
    ASSERT_TRUE(w.WaitFor([&] { return w.Game().IsPlay(); }));
    w.Settle(1.5);
    EXPECT_TRUE(w.Game().IsHintNow()) << "the stage starts with a hint";
    EXPECT_TRUE(w.main->Tutorial->StepBlockMove->ActiveSelf()) << "and says which block to move";

    engine::SceneObject* box = w.Game().StageParent();
    auto* wall = box ? box->GetComponentInChildren<Wall>(true) : nullptr;
    ASSERT_NE(wall, nullptr);
    const glm::mat4 toWorld = box->GetTransform().WorldMatrix();
    const Int3 s = w.Game().Size();
    // Half the box along each axis, measured from its centre: a side of 3 cells gives 1.5 times
    // BlockScale.
    const glm::vec3 half = glm::vec3(float(s.x), float(s.y), float(s.z)) * (BoxSession::BlockScale / 2);
    // The order matters for the messages below: the goal is point 0, the corners follow as 1 to 8,
    // and the ends of the glow come last as 9 to 12.
    std::vector<glm::vec3> points{wall->GoalCenter()};
    for (int i = 0; i < 8; ++i)
      points.push_back({(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z});
    std::vector<glm::vec3> world;
    // The points are in the box's own space. The fourth component of 1 makes the matrix apply the
    // box's position as well as its turn and scale.
    for (const glm::vec3& p : points) world.push_back(glm::vec3(toWorld * glm::vec4(p, 1)));
    // The goal's glow and its sparks reach about three quarters of a cell around its centre.
    const auto& camera = engine::Camera::Main(w.H().GetScene())->Object().GetTransform();
    const float reach = 0.75f * BoxSession::BlockScale * box->GetTransform().LocalScale().x;
    // The offsets follow the camera's right and up, so they appear at full length in the picture
    // however the box is turned.
    for (glm::vec3 d : {camera.Right(), -camera.Right(), camera.Up(), -camera.Up()}) world.push_back(world[0] + d * reach);
    for (size_t i = 0; i < world.size(); ++i) {
      const glm::vec2 p = w.ScreenOf(world[i]);
      const std::string what = i == 0 ? "the goal" : i < 9 ? "box corner " + std::to_string(i) : "the goal's glow";
      EXPECT_TRUE(p.x >= 0 && p.y >= 0 && p.x <= size.x && p.y <= size.y) << what << " at " << p.x << ", " << p.y;
    }
    if (size != glm::ivec2(720, 1280)) continue;
    // Played along the stored way: once only the pink block is left to move, the text says so.
    engine::Label* text = LabelIn(w.main->Tutorial->StepBlockMove, "Text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text(), w.language->GetText("TUTORIAL_BLOCK_MOVE"));
    const std::vector<Move> way = w.Loaded()->stage.solution;
    ASSERT_GE(way.size(), 2u);
    // Leaves out the last move: of four moves the first three are played. The condition adds to m
    // instead of subtracting from the unsigned size.
    for (size_t m = 0; m + 1 < way.size(); ++m) {
      w.DragBlock(way[m].index, float(way[m].delta));
      w.Settle(0.5);
    }
    // Confirms that each drag counted as one move. A drag that missed would leave another block to
    // move, and the changed text would then be tested on the wrong board.
    ASSERT_EQ(w.Game().MoveCount(), int(way.size()) - 1);
    EXPECT_EQ(text->Text(), w.language->GetText("TUTORIAL_DRAG")) << "the pink block is the one to move now";
  }
}

TEST(ScreensFlow, ButtonsSoundAndTheSoundSwitchSilencesThem) {
  ScreensOptions o;
  o.withAudio = true;
  ScreensWorld w(o);
  StartAtStageTop(w);
  ASSERT_NE(AudioManager::Instance(), nullptr);
  w.Settle(0.5);
  // Music may be playing already, so the button's sound is recognised by the count rising above
  // this value and not by the count being above zero.
  const int before = w.audio->PlayingCount();
  ASSERT_TRUE(w.TapWhenReady(w.main->CommonButtons->OptionButton));
  EXPECT_GT(w.audio->PlayingCount(), before) << "the button's sound plays";
  ASSERT_TRUE(w.WaitFor([&] { return w.main->Option->IsShow() && !w.main->Option->IsAnim(); }));
  EXPECT_TRUE(w.main->Option->SEToggle->Value);
  ASSERT_TRUE(w.TapObject(&w.main->Option->SEToggle->Object()));
  EXPECT_FALSE(AudioManager::Instance()->IsSFXOn());
  // The fallback is 1, so reading 0 proves that the switch wrote its new state to the store; a
  // missing entry would read as on.
  EXPECT_EQ(w.prefs.GetInt("SFX_ON", 1), 0);
  ASSERT_TRUE(w.TapObject(&w.main->Option->BGMToggle->Object()));
  EXPECT_FALSE(AudioManager::Instance()->IsBGMOn());
  EXPECT_EQ(w.prefs.GetInt("BGM_ON", 1), 0);
}

TEST(ScreensFlow, TheTitleBackButtonPausesAndPlayResumes) {
  ScreensWorld w;
  StartAtStageTop(w);
  PlayFromStageTop(w);
  w.Settle(1.0);
  const float clock = w.Game().ElapsedTime;
  ASSERT_TRUE(w.TapWhenReady(w.main->Title->backButton));
  EXPECT_TRUE(w.Game().IsPause());
  // A paused play may not count as a ready stage top, so the wait also accepts the pause with the
  // centre row shown and its play button tappable.
  ASSERT_TRUE(w.WaitFor([&] { return w.StageTopReady() || (w.Game().IsPause() && w.main->CenterButtons->IsShow() &&
                                                          ScreensWorld::Tappable(w.main->CenterButtons->PlayButton)); }));
  w.Settle(1.0);
  // The clock was read before the tap and could run for a few frames until the pause, hence the
  // small tolerance. A clock that ran on through the settle would be off by about a second.
  EXPECT_NEAR(w.Game().ElapsedTime, clock, 0.05) << "the clock stands while paused";
  EXPECT_FALSE(w.main->Hud->IsShow());
  EXPECT_TRUE(w.main->Title->isShowListButton);
  ASSERT_TRUE(w.TapWhenReady(w.main->CenterButtons->CenterButton()));
  ASSERT_TRUE(w.WaitFor([&] { return w.Game().IsPlay(); }));
  w.Settle(0.6);
  EXPECT_TRUE(w.main->Hud->IsShow());
  EXPECT_TRUE(w.main->RestartButton->IsShow());
}

TEST(ScreensFlow, FirstStartThroughTheTutorialIntoTheEarthOne) {
  ScreensOptions o;
  o.tutorialStep = 0;
  ScreensWorld w(o);
  for (int stage = 0; stage < 3; ++stage) {
    SCOPED_TRACE("tutorial stage " + std::to_string(stage));
    // The first tutorial stage waits at its stage top, while one reached by the next button may
    // already be in play, so both states are accepted and the play button is used only where
    // needed.
    ASSERT_TRUE(w.WaitFor([&] { return w.Loaded() && w.Loaded()->mode == GameMode::Tutorial &&
                                       w.Loaded()->StageIdx == stage && (w.Game().IsBeforePlay() || w.Game().IsPlay()); }, 10));
    if (w.Game().IsBeforePlay()) {
      ASSERT_TRUE(w.WaitFor([&] { return w.StageTopReady(); }, 6));
      PlayFromStageTop(w);
    }
    w.Settle(1.0);
    EXPECT_FALSE(w.main->RestartButton->IsShow()) << "no restart in the tutorial";
    if (stage == ui::TutorialManager::StepCamearStageIdx) {
      EXPECT_TRUE(w.main->Tutorial->IsStepCamera());
      // A sideways turn of the view is what this stage asks for; its camera step has to end by it,
      // before a block is moved.
      w.TurnView({500, 0});
      w.Settle(0.8);
      EXPECT_FALSE(w.main->Tutorial->IsStepCamera());
    }
    w.Solve();
    // The tutorial's result has a next button of its own, and the ordinary one must stay out of
    // reach beside it.
    ASSERT_TRUE(w.WaitFor([&] { return ScreensWorld::Tappable(w.main->Result->TutoNextButton); }, 8));
    EXPECT_FALSE(ScreensWorld::Tappable(w.main->Result->NextButton));
    ASSERT_TRUE(w.Tap(w.main->Result->TutoNextButton));
  }
  // After the tutorial the first stage of THE EARTH follows straight into play, with the title bar.
  ASSERT_TRUE(w.WaitFor([&] { return LoadedName(w) == "earth_0" && w.Game().IsPlay(); }, 10));
  EXPECT_EQ(w.Loaded()->mode, GameMode::Basic);
  // Three stages done make step 3, the value with which a later start goes past the tutorial.
  EXPECT_EQ(UserData::Instance().GetTutorialStep(), 3);
  w.Settle(1.0);
  EXPECT_TRUE(w.main->Title->IsShow());
  EXPECT_EQ(w.main->Title->Title(), w.language->GetText("THEME_THE_EARTH") + " 1");
  EXPECT_TRUE(w.main->RestartButton->IsShow());
  EXPECT_TRUE(w.main->Hud->IsShow());
}

}  // namespace
}  // namespace jamgrid::testing
