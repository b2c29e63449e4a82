// The screens through the real GL renderer (Xvfb in CI): the stage top, play, selection and the
// result in English, Korean and Arabic, on a phone, a tablet and a desktop window. Checks that
// the texts are drawn and that nothing but full-screen backdrops leaves the safe area.
// JAMGRID_SHOTS_DIR=<dir> also writes every picture there for a look by eye.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "support/ScreensWorld.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/Screenshot.h"
#include "engine/sdl/SdlWindow.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiWalk.h"
#include "engine/core/Camera.h"
#include "online/DailyPuzzleManager.h"
#include "ui/BackdropWidgets.h"
#include "session/GameManager.h"
#include "ui/CenterButtonsUI.h"
#include "ui/DailyPuzzleUI.h"
#include "ui/DailyResultUI.h"
#include "ui/DailyUnlockPopupUI.h"
#include "ui/OptionUI.h"
#include "ui/GameUI.h"
#include "ui/ResultUI.h"
#include "ui/SelectPuzzleUI.h"
#include "ui/CommonPopupUI.h"
#include "ui/CoinUI.h"
#include "ui/CollectionUI.h"
#include "ui/GiftUI.h"
#include "ui/SkinPurchaseUI.h"
#include "ui/RewardOfferUI.h"
#include "offers/ShowRewardAdUI.h"
#include "ui/RoundedImage.h"
#include "ui/TitleUI.h"
#include "ui/TitleTextUI.h"
#include "ui/SeparatorUI.h"
#include "ui/BasicUI.h"
#include "ui/CommonButtonsUI.h"
#include "ui/IndicatorUI.h"
#include "ui/LeftRightUI.h"
#include "ui/ReviewPopupUI.h"
#include "engine/ui/TextField.h"
#include "services/PlatformDependent.h"
#include "ui/AchievementUI.h"
#include "ui/LeaderboardUI.h"
#include "ui/LinkDeviceUI.h"
#include "ui/UITextLanguage.h"

namespace jamgrid::testing {
namespace {

// A picture size in pixels, the insets that shrink its safe area, and the name that goes into
// trace messages and picture file names.
struct Screen {
  const char* name;
  int width, height;
  // In the order SetInsets takes them; going by the phone entry below, the third figure is the top
  // and the fourth the bottom. Zeroes leave the whole picture as the safe area.
  engine::ScreenInsets insets;
};

// Some tests pick entries by index, 0 for the phone and 2 for the desktop window. A new screen
// belongs at the end, or those tests would quietly run at another size.
const Screen kScreens[] = {
    {"phone", 1080, 2340, {0, 0, 96, 60}},  // a notch at the top, a gesture bar at the bottom
    {"tablet", 1536, 2048, {0, 0, 0, 0}},
    {"desktop", 1920, 1080, {0, 0, 0, 0}},
};

// Owns the hidden window that the GL renderer needs and the renderer of the world made last. A
// world is run with no renderer attached, and one is attached just for the frames whose pixels a
// test wants to look at.
class ScreensRender : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp and keeps the test body from running, so a machine without a
    // display reports skipped tests and not failed ones.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    engine::WindowOptions wo;
    // The window's size does not limit the pictures: Make gives the world a width and height of
    // its own and turns off presenting to the window.
    wo.Width = 64;
    wo.Height = 64;
    wo.Hidden = true;
    wo.VSync = false;
    std::string error;
    window = engine::SdlWindow::Create(wo, &error);
    // A window that cannot be created also skips the test, with the reason that Create reported.
    if (!window) GTEST_SKIP() << error;
  }

  // Builds a world of the given size and language together with a fresh renderer for it. The
  // renderer is not attached here; Draw, TextPixels and ChangedBy attach it when they need pixels.
  // Callers still have to wait for StageTop before they touch the interface.
  std::unique_ptr<ScreensWorld> Make(const Screen& s, const std::string& language) {
    ScreensOptions o;
    o.width = s.width;
    o.height = s.height;
    o.language = language;
    auto w = std::make_unique<ScreensWorld>(o);
    // The insets go in after the world is built and before the test steps it, so a test should let
    // the world run before it measures anything against the safe area.
    w->H().GetEngine().GetScreen().SetInsets(s.insets);
    // Assigning here destroys the renderer of the world before. That is why the engine must not
    // keep a pointer to it between drawings, and why only one world at a time can be drawn through
    // this fixture.
    renderer = std::make_unique<engine::SceneRenderer>();
    renderer->PresentToWindow = false;
    return w;
  }

  // Frames are drawn only for pictures: the software renderer is slow at these sizes.
  engine::Picture Draw(ScreensWorld& w, int frames = 1) {
    // Attach, step, capture, detach. Step is what draws, so the renderer must be in place before
    // it, and Capture has to come before another frame replaces the picture.
    w.H().GetEngine().SetRenderer(renderer.get());
    w.H().Step(frames);
    engine::Picture p = renderer->Capture();
    // Detaching makes the waits that follow cheap, since the steps they take draw nothing, and
    // leaves the engine without a pointer to a renderer that Make may replace.
    w.H().GetEngine().SetRenderer(nullptr);
    return p;
  }

  // Draws and returns the picture whether or not it is written to disk, so the world moves on by
  // two frames in both cases and a test behaves the same with and without the pictures directory.
  engine::Picture Shot(ScreensWorld& w, const std::string& name) {
    // Two frames: the blurred backdrop is made from the frame before.
    engine::Picture p = Draw(w, 2);
    // With the variable unset nothing is written. The directory and its parents are made on
    // demand.
    if (const char* dir = std::getenv("JAMGRID_SHOTS_DIR")) {
      std::filesystem::create_directories(dir);
      // The name is the whole file name apart from the extension, so it has to differ between
      // languages and screens; a repeated name would write over the earlier picture.
      engine::WritePng((std::filesystem::path(dir) / (name + ".png")).string(), p);
    }
    return p;
  }

  // Declared before the renderer on purpose: members are destroyed in reverse order, so the
  // renderer goes first, while the window it draws with still exists.
  std::unique_ptr<engine::SdlWindow> window;
  std::unique_ptr<engine::SceneRenderer> renderer;
};

// Pixels of the label's rectangle that differ from the same frame drawn without its text.
int TextPixels(ScreensWorld& w, engine::SceneRenderer& r, engine::Label* label) {
  // Each call advances the world by one frame, so the two pictures being compared are one step
  // apart and anything that moves by itself can differ between them too.
  auto grab = [&] {
    w.H().GetEngine().SetRenderer(&r);
    w.H().Step();
    engine::Picture p = r.Capture();
    w.H().GetEngine().SetRenderer(nullptr);
    return p;
  };
  engine::Picture with = grab();
  // A copy, because the label's own text is blanked on the next line and has to be put back
  // afterwards.
  const std::string text = label->Text();
  label->SetText("");
  engine::Picture without = grab();
  // The text is back in the label but not yet in a drawn frame; the next step with a renderer
  // shows it again.
  label->SetText(text);
  const engine::Rect rect = label->Rect()->ScreenRect();
  int changed = 0;
  // The rectangle is cut to the picture, so a label partly off the screen counts only its visible
  // part, and one wholly outside gives 0, which ExpectText reports as not drawn.
  for (int y = std::max(0, int(rect.Y)); y < std::min(with.height, int(rect.YMax())); ++y)
    for (int x = std::max(0, int(rect.X)); x < std::min(with.width, int(rect.XMax())); ++x) {
      // Screen rectangles have y growing upwards while the picture's rows run from the top down.
      // In a picture 2340 high, y 0 is row 2339 and y 2339 is row 0.
      const int row = with.height - 1 - y;
      // Widened to signed integers so that the subtraction below can go negative before glm::abs
      // takes its size.
      glm::ivec4 a(with.At(x, row)), b(without.At(x, row));
      // The three channel differences are added up and must exceed 60. A shift of 20 in each
      // channel gives 60 and is ignored, 21 in each gives 63 and counts, so a faint glow or fade
      // between the two frames is not taken for text.
      if (glm::abs(a.r - b.r) + glm::abs(a.g - b.g) + glm::abs(a.b - b.b) > 60) ++changed;
    }
  return changed;
}

// Interface elements drawn now that reach outside the safe area (full-screen backdrops aside).
std::vector<std::string> OutsideSafeArea(ScreensWorld& w) {
  // Measures the laid-out rectangles and draws nothing, so it needs no renderer. The names of the
  // offenders are returned, not a flag, so that comparing with an empty list prints which elements
  // stick out.
  std::vector<engine::UiEntry> entries;
  engine::CollectInterface(w.H().GetScene(), entries);
  const engine::Rect safe = w.H().GetEngine().GetScreen().SafeArea;
  std::vector<std::string> out;
  for (const engine::UiEntry& e : entries) {
    // Elements faded out to almost nothing cannot be seen, so their position does not matter.
    if (e.Alpha <= 0.01f) continue;
    const std::string& n = e.Element->Object().Name();
    // These objects may fill the whole screen. The match is on the object's own name, so what
    // stands inside such a popup is still checked under its own name. A new full-screen backdrop
    // has to be added here or its screens will fail.
    if (n == "Blur" || n == "Tint" || n == "CommonPopupUI" || n == "ReviewPopupUI" || n == "GiftUI" ||
        n == "SkinPurchaseUI" || n == "DailyUnlockPopupUI" || n == "LinkDeviceUI")
      continue;
    engine::Rect r = e.Element->Rect()->ScreenRect();
    // Without this step the scrolled-away rows of a list would be reported, although the list's
    // view cuts them off.
    if (e.Clipped) {
      // Only the part the clip leaves visible counts.
      const float x0 = std::max(r.X, e.Clip.X), y0 = std::max(r.Y, e.Clip.Y);
      const float x1 = std::min(r.XMax(), e.Clip.XMax()), y1 = std::min(r.YMax(), e.Clip.YMax());
      // The clip and the element do not overlap, so nothing of it is visible and there is nothing
      // to check.
      if (x1 <= x0 || y1 <= y0) continue;
      r = {x0, y0, x1 - x0, y1 - y0};
    }
    // Allows for rounding in the layout. If the safe area ends at y 2244, an element reaching 2246
    // passes and one reaching 2247 is reported.
    const float slack = 2;
    // One edge past the limit is enough. The result reads parent/child where there is a parent,
    // because the same child name can occur on several screens.
    if (r.X < safe.X - slack || r.Y < safe.Y - slack || r.XMax() > safe.XMax() + slack || r.YMax() > safe.YMax() + slack)
      out.push_back(e.Element->Object().Parent() ? e.Element->Object().Parent()->Name() + "/" + n : n);
  }
  return out;
}

// True once a stage is loaded, play has not begun, the centre buttons are up, the title has
// stopped moving and buttons accept taps. Loaded comes first, so the other conditions are not
// evaluated while no stage is there. Tests wait on this before a tap and again after closing a
// screen.
bool StageTop(ScreensWorld& w) {
  return w.Loaded() && w.Game().IsBeforePlay() && w.main->CenterButtons->IsShow() && !w.main->Title->nowAnim() &&
         w.main->IsButtonPossible();
}

// Proves that a label is really visible by drawing it with and without its text, so a text hidden
// behind a panel or in the colour of its background fails too. It steps the world by two frames.
void ExpectText(ScreensWorld& w, engine::SceneRenderer& r, engine::Label* label, const std::string& what) {
  // The ASSERT lines return from this helper alone; the calling test records the failure and goes
  // on to its next check.
  ASSERT_NE(label, nullptr) << what;
  // Checked apart from the drawing, since blanking an already empty label would change no pixels
  // and the message would point at the renderer and not at the text.
  ASSERT_FALSE(label->Text().empty()) << what << " has no text";
  EXPECT_GT(TextPixels(w, r, label), 40) << what << " \"" << label->Text() << "\" is not drawn";
}

// One world is walked through the whole course for each language and screen, so the steps depend
// on each other: the result needs the solved stage, and the selection is opened from the result.
TEST_F(ScreensRender, StageTopPlaySelectionAndResultInThreeLanguages) {
  for (const char* lang : {"EN", "KO", "AR_XA"}) {
    for (const Screen& s : kScreens) {
      // Adds the language and screen to the failure messages inside this scope, as the same checks
      // run once for each pair.
      SCOPED_TRACE(std::string(lang) + " " + s.name);
      auto w = Make(s, lang);
      const std::string tag = std::string(lang) + "_" + s.name;
      ASSERT_TRUE(w->WaitFor([&] { return StageTop(*w); }, 10));
      // StageTop can hold while small movements are still running, so the world is given some more
      // time before pixels and rectangles are read.
      w->Settle(1.0);
      Shot(*w, tag + "_stage_top");
      ExpectText(*w, *renderer, w->main->Title->TitleText, "stage title");
      ExpectText(*w, *renderer, w->main->CenterButtons->ChallengeButtonText, "challenge caption");
      // Compared with an empty list and not through empty(), so that a failure prints the names of
      // the elements.
      EXPECT_EQ(OutsideSafeArea(*w), std::vector<std::string>{}) << "stage top";

      // Play.
      ASSERT_TRUE(w->TapWhenReady(w->main->CenterButtons->CenterButton()));
      ASSERT_TRUE(w->WaitFor([&] { return w->Game().IsPlay(); }));
      w->Settle(1.0);
      Shot(*w, tag + "_play");
      ExpectText(*w, *renderer, w->main->Hud->HintDescText, "hint label");
      ExpectText(*w, *renderer, w->main->Hud->UndoDescText, "undo label");
      EXPECT_EQ(OutsideSafeArea(*w), std::vector<std::string>{}) << "play";

      // Result.
      w->Solve();
      // The result comes in step by step; its next button being tappable is taken as the sign that
      // it has fully arrived.
      ASSERT_TRUE(w->WaitFor([&] { return ScreensWorld::Tappable(w->main->Result->NextButton); }, 8));
      w->Settle(0.5);
      Shot(*w, tag + "_result");
      ExpectText(*w, *renderer, w->main->Result->ClearText, "clear title");
      ExpectText(*w, *renderer, w->main->Result->TextNext, "next label");
      EXPECT_EQ(OutsideSafeArea(*w), std::vector<std::string>{}) << "result";

      // Selection, opened from the list button with the stage's theme unfolded.
      ASSERT_TRUE(w->TapWhenReady(w->main->Title->listButton));
      ASSERT_TRUE(w->WaitFor([&] { return w->main->SelectPuzzle->IsShow() && !w->main->SelectPuzzle->IsAnim(); }));
      w->Settle(0.5);
      Shot(*w, tag + "_select");
      ExpectText(*w, *renderer, w->main->SelectPuzzle->TitleText, "selection title");
      ExpectText(*w, *renderer, w->main->SelectPuzzle->ThemeButtons().front()->NameText, "theme name");
      EXPECT_EQ(OutsideSafeArea(*w), std::vector<std::string>{}) << "selection";
      // The world goes before the next call of Make replaces the renderer it was drawn with.
      w.reset();
    }
  }
}

// The pixels of `rect` that `change(true)` alters (defined below).
std::vector<bool> ChangedBy(ScreensWorld& w, engine::SceneRenderer& r, const engine::Rect& rect,
                            const std::function<void(bool)>& change, int threshold = 24);
// Both helpers are declared here because the test below uses them ahead of their definitions. The
// default threshold belongs to this first declaration and may not be repeated at the definition.
int Count(const std::vector<bool>& m);

// Goes from the options to the languages and back, then through challenge mode up to its
// selection. The phone and the desktop window stand for the narrow and the wide layout; the tablet
// is left out.
TEST_F(ScreensRender, OptionsLanguagesChallengeAndMessageInLongLanguages) {
  for (const char* lang : {"DE", "RU", "AR_XA"}) {
    for (const Screen& s : {kScreens[0], kScreens[2]}) {
      SCOPED_TRACE(std::string(lang) + " " + s.name);
      auto w = Make(s, lang);
      const std::string tag = std::string(lang) + "_" + s.name;
      ASSERT_TRUE(w->WaitFor([&] { return StageTop(*w); }, 10));
      // Options.
      ASSERT_TRUE(w->TapWhenReady(w->main->CommonButtons->OptionButton));
      ASSERT_TRUE(w->WaitFor([&] { return w->main->Option->IsShow() && !w->main->Option->IsAnim(); }));
      w->Settle(0.5);
      Shot(*w, tag + "_options");
      // Looks the label up on each call by its path below the options screen, so renaming an
      // object on that path breaks the test.
      auto rowLabel = [&](const char* row) {
        return LabelIn(w->main->Option->Object().FindChild(std::string("Safe/Column/Panel/") + row), "Label");
      };
      for (const char* row : {"Row0", "Row1", "Row2", "Row3", "Row4"}) ExpectText(*w, *renderer, rowLabel(row), row);
      // Every row's label starts at one line; the link row's ("Anderes Gerät verknüpfen") stays
      // clear of its button.
      auto rectOf = [](engine::Label* l) { return l->Object().GetComponent<engine::RectTransform>()->ScreenRect(); };
      // The left edges are compared with the first row's, with one pixel allowed for rounding.
      for (const char* row : {"Row3", "Row4"}) EXPECT_NEAR(rectOf(rowLabel(row)).X, rectOf(rowLabel("Row0")).X, 1.0f) << row;
      engine::Label* link = rowLabel("Row4");
      // Kept as a copy because the lambda below blanks the label and then needs the old text to
      // restore it.
      const std::string linkText = link->Text();
      const engine::Rect button = w->main->Option->LinkButton->Object().GetComponent<engine::RectTransform>()->ScreenRect();
      // Rectangles alone would not tell, since a label's box may reach under the button while its
      // letters do not. So the text is blanked, and a pixel that changes inside the button's
      // rectangle must have belonged to the text.
      EXPECT_EQ(Count(ChangedBy(*w, *renderer, button, [&](bool blank) { link->SetText(blank ? "" : linkText); })), 0)
          << "the link row's label runs under its button";
      EXPECT_EQ(OutsideSafeArea(*w), std::vector<std::string>{}) << "options";
      // Languages.
      ASSERT_TRUE(w->TapWhenReady(w->main->Option->LanguageButton));
      ASSERT_TRUE(w->WaitFor([&] { return w->main->Language->IsShow() && !w->main->Language->IsAnim(); }));
      w->Settle(0.5);
      Shot(*w, tag + "_languages");
      EXPECT_EQ(OutsideSafeArea(*w), std::vector<std::string>{}) << "languages";
      // The first Escape leads from the languages back to the options, the second from there to
      // the stage top. Each needs its own wait, as the screen below has to finish its animation
      // before it is used again.
      w->Key(engine::Key::Escape);
      ASSERT_TRUE(w->WaitFor([&] { return w->main->Option->IsShow() && !w->main->Option->IsAnim(); }));
      w->Key(engine::Key::Escape);
      // StageTop knows nothing of the options screen, so its object must be seen to be inactive as
      // well before the next tap.
      ASSERT_TRUE(w->WaitFor([&] { return StageTop(*w) && !w->main->Option->Object().ActiveSelf(); }, 6));
      // Challenge mode's stage top, then the quit question.
      ASSERT_TRUE(w->TapWhenReady(w->main->CenterButtons->ChallengeButton));
      // StageTop is tested first, which makes sure a stage is loaded before its mode is read. The
      // mode is needed because the basic stage top would satisfy StageTop as well.
      ASSERT_TRUE(w->WaitFor([&] { return StageTop(*w) && w->Loaded()->mode == GameMode::Challenge; }, 8));
      w->Settle(1.0);
      Shot(*w, tag + "_challenge_top");
      EXPECT_EQ(OutsideSafeArea(*w), std::vector<std::string>{}) << "challenge stage top";
      w->Key(engine::Key::Escape);
      // No wait here: the message box has to be up as soon as the key has been handled.
      ASSERT_TRUE(w->main->Popup->IsShow());
      w->Settle(0.5);
      Shot(*w, tag + "_quit");
      ExpectText(*w, *renderer, w->main->Popup->DescText, "quit question");
      EXPECT_EQ(OutsideSafeArea(*w), std::vector<std::string>{}) << "message box";
      // Cancel answers the quit question with no, so the test stays in challenge mode and can
      // start play from there.
      ASSERT_TRUE(w->Tap(w->main->Popup->CancelButton));
      // Challenge play with its move counter, and the result with its stars.
      ASSERT_TRUE(w->TapWhenReady(w->main->CenterButtons->ChallengeButton));
      ASSERT_TRUE(w->WaitFor([&] { return w->Game().IsPlay(); }));
      w->Settle(1.0);
      w->Solve();
      ASSERT_TRUE(w->WaitFor([&] { return ScreensWorld::Tappable(w->main->Result->NextButton); }, 8));
      w->Settle(0.5);
      Shot(*w, tag + "_challenge_result");
      ExpectText(*w, *renderer, w->main->Result->MoveText, "move count");
      // The solution that Solve plays is expected to earn the full three stars.
      EXPECT_EQ(w->main->Result->StarsShown(), 3);
      EXPECT_EQ(OutsideSafeArea(*w), std::vector<std::string>{}) << "challenge result";
      ASSERT_TRUE(w->TapWhenReady(w->main->Title->listButton));
      ASSERT_TRUE(w->WaitFor([&] { return w->main->SelectPuzzle->IsShow() && !w->main->SelectPuzzle->IsAnim(); }));
      // The selection has to open on the mode of the stage just played, not on the basic list.
      EXPECT_EQ(w->main->SelectPuzzle->Mode(), GameMode::Challenge);
      w->Settle(0.5);
      Shot(*w, tag + "_challenge_select");
      EXPECT_EQ(OutsideSafeArea(*w), std::vector<std::string>{}) << "challenge selection";
      w.reset();
    }
  }
}

TEST_F(ScreensRender, TheDailyResultCardShowsEveryFigure) {
  for (const char* lang : {"EN", "JA"}) {
    SCOPED_TRACE(lang);
    auto w = Make(kScreens[0], lang);
    ASSERT_TRUE(w->WaitFor([&] { return StageTop(*w); }, 10));
    // These figures are static and outlive the world, so they are set after the stage top is
    // reached and put back at the end for the tests that follow.
    DailyPuzzleManager::Rank = 3;
    DailyPuzzleManager::TotalCount = 10;
    DailyPuzzleManager::ClearCount = 4;
    // Counted in hundredths of a second: 4512 is 45.12 seconds, which the card must show as
    // 00:45.12.
    DailyPuzzleManager::WorldAverage = 4512;
    // Zero stands for no earlier score, which makes this clear a record and leads to the new
    // record title checked below.
    DailyPuzzleManager::LastScore = 0;
    w->main->ShowResultDaily(83.456f);
    w->Settle(2.0);
    Shot(*w, std::string(lang) + "_daily_result");
    ui::DailyResultUI* card = w->main->DailyResult;
    ASSERT_TRUE(card->IsShow());
    // Compared with the text looked up in English for both languages of the loop, not with a text
    // in the world's own language.
    EXPECT_EQ(card->TitleText->Text(), w->language->GetText(Language::EN, "DAILY_RESULT_NEWRECORD"))
        << "a first clear is a record; Japanese players read its title in English";
    EXPECT_EQ(card->WorldRankText->Text(), "3");
    // Four clears out of ten players make 40 percent.
    EXPECT_EQ(card->ClearRateText->Text(), "40%");
    EXPECT_EQ(card->RecordText->Text(), "00:45.12");
    // The texts were compared above; this shows that each of them also reaches the picture. The
    // object's name identifies the label in a failure message.
    for (engine::Label* l : {card->TitleText, card->CompleteTimeText, card->PercentageText, card->RecordLabel,
                             card->RecordText, card->WorldRankText, card->ClearRateText})
      ExpectText(*w, *renderer, l, l->Object().Name());
    // Puts the figures back to their idle values. For ClearCount that is -1 and not 0.
    DailyPuzzleManager::Rank = DailyPuzzleManager::TotalCount = DailyPuzzleManager::WorldAverage = 0;
    DailyPuzzleManager::ClearCount = -1;
  }
}

// The day as an open daily puzzle sees it with a trusted clock: today may be played.
struct OpenDay : FlowServices {
  bool IsTimeSync() const override { return true; }
  // A fixed moment, so what is worked out from this clock, such as the time left until the next
  // puzzle, comes out the same whenever the test is run.
  LocalTime TrustedNow() const override {
    using namespace std::chrono;
    // The day becomes a duration since the epoch, then nine hours and 41 minutes are added; the
    // sum is taken as local time with no time zone conversion.
    return LocalTime(local_days{year{2026} / 12 / 25}.time_since_epoch() + hours(9) + minutes(41));
  }
  bool IsDailyPuzzleOpen() const override { return true; }
  // Ignores which day is asked about, so the test does not depend on the format of that string.
  bool DailyPuzzlePossible(const std::string&) const override { return true; }
};

TEST_F(ScreensRender, TheDailyTopAndTheUnlockPopupShowTheirTexts) {
  OpenDay day;
  // Installed before a world is made, so that the stage top already sees the daily puzzle as open.
  // The object lives on this test's stack and is declared before the worlds, so it outlasts them.
  FlowServices::SetInstance(&day);
  for (const char* lang : {"EN", "AR_XA"}) {
    for (const Screen& s : {kScreens[0], kScreens[2]}) {
      SCOPED_TRACE(std::string(lang) + " " + s.name);
      const std::string tag = std::string(lang) + "_" + s.name;
      auto w = Make(s, lang);
      ASSERT_TRUE(w->WaitFor([&] { return StageTop(*w); }, 10));
      ui::CenterButtonsUI* row = w->main->CenterButtons;
      ASSERT_TRUE(w->TapWhenReady(row->DailyPuzzleButton));
      ui::DailyPuzzleUI* top = w->main->DailyPuzzle;
      // The button loads another stage, so the wait covers the mode, the daily screen and a stage
      // top that has come to rest again.
      ASSERT_TRUE(w->WaitFor([&] { return w->Loaded()->mode == GameMode::Daily && top->IsShow() && StageTop(*w); }, 8));
      DailyPuzzleManager::Rank = 3;
      DailyPuzzleManager::Score = 8312;
      DailyPuzzleManager::TotalCount = 10;
      DailyPuzzleManager::ClearCount = 4;
      DailyPuzzleManager::WorldAverage = 9512;
      DailyPuzzleManager::FirstScore = 4120;
      // The fields above are plain values that tell nobody of a change. Raising the event is what
      // makes the screen read them, so it must come after the last assignment.
      DailyPuzzleManager::ScoreChanged.Raise();
      // Called directly to unfold the information panel, whose labels are among those checked
      // below.
      top->OnClickedDailyInfoButton();
      w->Settle(1.0);
      Shot(*w, tag + "_daily_top");
      // Covers the figures of the daily screen, those of its information panel, and the captions
      // of the two buttons that lead to the other modes.
      for (engine::Label* l : {top->TimeText, top->WorldRankText, top->PercentageText, top->WorldAverageTimeText,
                               top->NextPuzzleText, top->InfoWorldAverageTimeText, top->InfoFirstRecordText,
                               top->InfoClearRateText, top->InfoDifficultyText, row->ChallengeButtonText,
                               row->BasicButtonText})
        ExpectText(*w, *renderer, l, l->Object().Name());
      // From TotalCount 10 and ClearCount 4 set above.
      EXPECT_EQ(top->InfoClearRateText->Text(), "40%");
      EXPECT_EQ(OutsideSafeArea(*w), std::vector<std::string>{}) << "daily top";
      // The unlock popup over the stage top.
      w->main->DailyUnlockPopup->ShowPopup();
      w->Settle(0.6);
      Shot(*w, tag + "_daily_unlocked");
      for (const char* name : {"Title", "Desc"})
        ExpectText(*w, *renderer, LabelIn(&w->main->DailyUnlockPopup->Object(), name), name);
      EXPECT_EQ(OutsideSafeArea(*w), std::vector<std::string>{}) << "unlock popup";
      DailyPuzzleManager::Rank = DailyPuzzleManager::Score = DailyPuzzleManager::TotalCount = 0;
      DailyPuzzleManager::WorldAverage = DailyPuzzleManager::FirstScore = 0;
      DailyPuzzleManager::ClearCount = -1;
      w.reset();
    }
  }
  // Must happen before the test returns, because the installed object is a local variable and the
  // pointer to it would outlive it.
  FlowServices::SetInstance(nullptr);
}

TEST_F(ScreensRender, TutorialOverlaysShowTheirTexts) {
  for (const char* lang : {"EN", "AR_XA"}) {
    SCOPED_TRACE(lang);
    // Make has no way to set the tutorial step, so the world and its renderer are put together
    // here along the same lines.
    ScreensOptions o;
    o.width = kScreens[0].width;
    o.height = kScreens[0].height;
    o.language = lang;
    // Step 0 starts the player at the beginning of the tutorial.
    o.tutorialStep = 0;
    auto w = std::make_unique<ScreensWorld>(o);
    renderer = std::make_unique<engine::SceneRenderer>();
    renderer->PresentToWindow = false;
    const std::string tag = std::string(lang) + "_phone";
    ASSERT_TRUE(w->WaitFor([&] { return StageTop(*w); }, 10));
    w->Settle(1.0);
    Shot(*w, tag + "_tutorial_top");
    ASSERT_TRUE(w->TapWhenReady(w->main->CenterButtons->CenterButton()));
    ASSERT_TRUE(w->WaitFor([&] { return w->Game().IsPlay(); }));
    // The overlay comes in after play has begun, so the drag step is given time to appear before
    // its text is looked for.
    w->Settle(1.5);
    Shot(*w, tag + "_tutorial_drag");
    ExpectText(*w, *renderer, LabelIn(w->main->Tutorial->StepDrag, "Text"), "drag step");
    EXPECT_EQ(OutsideSafeArea(*w), std::vector<std::string>{}) << "tutorial";
    w.reset();
  }
}

// Pixels (as a mask over the picture) that change when `change` is applied, within `rect`.
std::vector<bool> ChangedBy(ScreensWorld& w, engine::SceneRenderer& r, const engine::Rect& rect,
                            const std::function<void(bool)>& change, int threshold) {
  // As in TextPixels, one step for each picture. What the caller switches should be the only thing
  // that moves inside the rectangle, or the movement is counted as well.
  auto grab = [&] {
    w.H().GetEngine().SetRenderer(&r);
    w.H().Step();
    engine::Picture p = r.Capture();
    w.H().GetEngine().SetRenderer(nullptr);
    return p;
  };
  const engine::Picture before = grab();
  // change(true) makes the alteration and change(false) must undo it fully, as the world is used
  // further. The undoing is not drawn here.
  change(true);
  const engine::Picture after = grab();
  change(false);
  // The mask has one entry for each pixel of the whole picture, not just of the rectangle. Masks
  // from pictures of one size can therefore be compared entry by entry, whatever rectangles they
  // were taken with.
  std::vector<bool> mask(size_t(before.width) * size_t(before.height), false);
  for (int y = std::max(0, int(rect.Y)); y < std::min(before.height, int(rect.YMax())); ++y)
    for (int x = std::max(0, int(rect.X)); x < std::min(before.width, int(rect.XMax())); ++x) {
      // Flipped as in TextPixels: the rectangle counts y from the bottom, the picture its rows
      // from the top.
      const int row = before.height - 1 - y;
      glm::ivec4 a(before.At(x, row)), b(after.At(x, row));
      // The caller picks the sensitivity. The default of 24 suits texts; 3 catches something
      // shining faintly through a panel, as a change of two steps in each of two channels already
      // adds up to 4.
      if (glm::abs(a.r - b.r) + glm::abs(a.g - b.g) + glm::abs(a.b - b.b) > threshold) mask[size_t(row) * before.width + x] = true;
    }
  return mask;
}

int Count(const std::vector<bool>& m) { return int(std::count(m.begin(), m.end(), true)); }

// The Challenge move counter: the count and "/ best" side by side, not one over the other, on a
// panel that hides what lies under it (the stars of the mode mark).
TEST_F(ScreensRender, TheChallengeMoveCounterReadsCleanly) {
  for (const Screen& s : {kScreens[0], kScreens[2]}) {
    SCOPED_TRACE(s.name);
    auto w = Make(s, "EN");
    ASSERT_TRUE(w->WaitFor([&] { return StageTop(*w); }, 10));
    // Two taps on the same button: this one changes to challenge mode, the one after the wait
    // starts play.
    ASSERT_TRUE(w->TapWhenReady(w->main->CenterButtons->ChallengeButton));
    ASSERT_TRUE(w->WaitFor([&] { return StageTop(*w) && w->Loaded()->mode == GameMode::Challenge; }, 8));
    ASSERT_TRUE(w->TapWhenReady(w->main->CenterButtons->ChallengeButton));
    ASSERT_TRUE(w->WaitFor([&] { return w->Game().IsPlay(); }));
    w->Settle(1.5);
    Shot(*w, std::string("EN_") + s.name + "_challenge_play");
    ui::GameUI* hud = w->main->Hud;
    const engine::Rect panel = hud->MoveObj->GetComponent<engine::RectTransform>()->ScreenRect();
    // Makes the change function for a label. The text is copied when blank is called, while it is
    // still in place, so the returned function can put it back after clearing it.
    auto blank = [](engine::Label* l) {
      return [l, text = l->Text()](bool on) { l->SetText(on ? "" : text); };
    };
    // Each text is blanked by itself while the other stays, which gives one mask for the count and
    // one for the best.
    const std::vector<bool> count = ChangedBy(*w, *renderer, panel, blank(hud->MoveCountText));
    const std::vector<bool> best = ChangedBy(*w, *renderer, panel, blank(hud->BestMoveText));
    EXPECT_GT(Count(count), 40) << "the count is drawn";
    EXPECT_GT(Count(best), 40) << "the best is drawn";
    int both = 0;
    // Adds 1 where both masks are set. Both have the size of the same picture, so one index means
    // the same pixel in each.
    for (size_t i = 0; i < count.size(); ++i) both += count[i] && best[i];
    EXPECT_EQ(both, 0) << "pixels where the count and \"" << hud->BestMoveText->Text() << "\" overlap";
    // Hiding the mode mark's stars changes nothing inside the panel.
    engine::SceneObject* mark = &w->main->Challenge->Object();
    // If the stars were already hidden, switching them off would change nothing and the check
    // below would pass without testing anything.
    ASSERT_TRUE(mark->ActiveInHierarchy()) << "the stars stay up during play";
    // The flag is inverted because change(true) has to hide the stars and change(false) bring them
    // back.
    const std::vector<bool> under = ChangedBy(*w, *renderer, panel, [mark](bool on) { mark->SetActive(!on); }, 3);
    EXPECT_EQ(Count(under), 0) << "the stars show through the move panel";
  }
}

// Takes the same margin off each side, so the size shrinks by twice as much: a width of 900 inset
// by 60 becomes 780. It keeps a panel's edges and corners, where the background may rightly be
// seen, out of the comparison.
engine::Rect Inset(engine::Rect r, float by) { return {r.X + by, r.Y + by, r.Width - 2 * by, r.Height - 2 * by}; }

// Pixels inside `rect` that change when the 3D picture under the screen goes dark.
int ThroughPanel(ScreensWorld& w, engine::SceneRenderer& r, const engine::Rect& rect) {
  // Switches the main camera off for one picture and on again after it. An opaque panel hides the
  // difference, so the result is 0; a higher number means that the 3D picture shows through.
  engine::Camera* camera = engine::Camera::Main(w.H().GetScene());
  return Count(ChangedBy(w, r, rect, [camera](bool dark) {
    // The blur is asked for on both calls. Without it the backdrop could keep the old blurred
    // picture, and the comparison would find no change even through a clear panel.
    camera->SetEnabled(!dark);
    ui::UIBlur::NeedUpdate();  // the backdrop is blurred again from the new picture
  }, 3));
}

// The screens over the blurred 3D picture: nothing of it shows through their panels.
TEST_F(ScreensRender, PanelsOverTheBlurredBackdropHideThe3DPicture) {
  // Visits the options, languages, stage list and skins in one world, closing each before the
  // next.
  auto w = Make(kScreens[0], "EN");
  ASSERT_TRUE(w->WaitFor([&] { return StageTop(*w); }, 10));
  auto rectOf = [](engine::SceneObject* o) { return o->GetComponent<engine::RectTransform>()->ScreenRect(); };
  ASSERT_TRUE(w->TapWhenReady(w->main->CommonButtons->OptionButton));
  ASSERT_TRUE(w->WaitFor([&] { return w->main->Option->IsShow() && !w->main->Option->IsAnim(); }));
  w->Settle(0.5);
  Shot(*w, "EN_phone_options_backdrop");
  engine::SceneObject* options = w->main->Option->Object().FindChild("Safe/Column/Panel");
  // Stops here if the path no longer leads to the panel, since its rectangle is read right after.
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(ThroughPanel(*w, *renderer, Inset(rectOf(options), 60)), 0) << "settings";
  ASSERT_TRUE(w->TapWhenReady(w->main->Option->LanguageButton));
  ASSERT_TRUE(w->WaitFor([&] { return w->main->Language->IsShow() && !w->main->Language->IsAnim(); }));
  w->Settle(0.5);
  engine::SceneObject* languages = w->main->Language->Object().FindChild("Safe/Column/Panel");
  ASSERT_NE(languages, nullptr);
  EXPECT_EQ(ThroughPanel(*w, *renderer, Inset(rectOf(languages), 60)), 0) << "languages";
  w->Key(engine::Key::Escape);
  ASSERT_TRUE(w->WaitFor([&] { return w->main->Option->IsShow() && !w->main->Option->IsAnim(); }));
  w->Key(engine::Key::Escape);
  ASSERT_TRUE(w->WaitFor([&] { return StageTop(*w) && !w->main->Option->Object().ActiveSelf(); }, 6));
  ASSERT_TRUE(w->TapWhenReady(w->main->Title->listButton));
  ASSERT_TRUE(w->WaitFor([&] { return w->main->SelectPuzzle->IsShow() && !w->main->SelectPuzzle->IsAnim(); }));
  w->Settle(0.5);
  Shot(*w, "EN_phone_select_backdrop");
  // With no theme unfolded there would be no panel of stages to measure.
  ASSERT_NE(w->main->SelectPuzzle->OpenSet(), nullptr);
  // The open panel of stages, where it lies inside the list's view.
  const engine::Rect stages = w->main->SelectPuzzle->StagesParent->ScreenRect();
  const engine::Rect view = w->main->SelectPuzzle->ViewPort->ScreenRect();
  // The list scrolls, so the panel may run past the view above or below. Just the shared height is
  // tested, since outside the view the backdrop is meant to be seen.
  const float y0 = std::max(stages.Y, view.Y), y1 = std::min(stages.YMax(), view.YMax());
  // The inset of 40 takes 80 off the height, so more than 200 here leaves at least 120 pixels to
  // compare and the check cannot pass on an empty area.
  ASSERT_GT(y1 - y0, 200);
  EXPECT_EQ(ThroughPanel(*w, *renderer, Inset({stages.X, y0, stages.Width, y1 - y0}, 40)), 0) << "stage list";
  w->Key(engine::Key::Escape);
  ASSERT_TRUE(w->WaitFor([&] { return StageTop(*w) && !w->main->SelectPuzzle->Object().ActiveSelf(); }, 6));
  // The skins grid: its gaps and half-clear locked items lie over the blurred box too.
  ui::CollectionUI* skins = w->main->Collection;
  ASSERT_TRUE(w->TapWhenReady(w->main->CommonButtons->CollectionButton));
  ASSERT_TRUE(w->WaitFor([&] { return skins->IsShow() && !skins->IsAnim(); }));
  w->Settle(0.5);
  Shot(*w, "EN_phone_skins_backdrop");
  engine::SceneObject* grid = skins->Object().FindChild("Safe/Column/ViewPort");
  ASSERT_NE(grid, nullptr);
  // A smaller inset than for the panels, so that the gaps between the items stay within the tested
  // area.
  EXPECT_EQ(ThroughPanel(*w, *renderer, Inset(rectOf(grid), 20)), 0) << "skins grid";
}

// The daily result card stands over the 3D box: none of its blocks show through the figures.
TEST_F(ScreensRender, TheDailyResultCardHidesTheBoxBehindIt) {
  auto w = Make(kScreens[0], "EN");
  ASSERT_TRUE(w->WaitFor([&] { return StageTop(*w); }, 10));
  // Shows the card directly over the stage top, without playing a daily puzzle; the figures do not
  // matter for this check.
  w->main->ShowResultDaily(83.456f);
  w->Settle(2.0);
  ui::DailyResultUI* card = w->main->DailyResult;
  ASSERT_TRUE(card->IsShow());
  const engine::Rect rect = card->Object().GetComponent<engine::RectTransform>()->ScreenRect();
  EXPECT_EQ(ThroughPanel(*w, *renderer, Inset(rect, 60)), 0);
}

// Texts stay readable over the lightest skins' backgrounds, on the screens over the 3D picture and
// on the full-screen ones, which take the skin's colours.
TEST_F(ScreensRender, TextsOverLightBackgrounds) {
  for (const char* skinName : {"Marble", "Candy", "Glass"}) {
    SCOPED_TRACE(skinName);
    auto w = Make(kScreens[0], "EN");
    ASSERT_TRUE(w->WaitFor([&] { return StageTop(*w); }, 10));
    const StageSkin* light = nullptr;
    // Found by name; a skin that has been renamed or taken out leaves the pointer null and fails
    // the assert below.
    for (const StageSkin& skin : w->collection->Skins())
      if (skin.name == skinName) light = &skin;
    ASSERT_NE(light, nullptr);
    // Has to be set before ChangeStage, which loads the same stage again and dresses it in this
    // skin.
    w->Game().skinForTest = light;
    w->Game().ChangeStage(*w->Loaded(), nullptr);
    ASSERT_TRUE(w->WaitFor([&] { return StageTop(*w); }, 10));
    w->Settle(1.5);
    const std::string tag = std::string("EN_phone_") + skinName;
    Shot(*w, tag + "_top");
    ExpectText(*w, *renderer, w->main->CenterButtons->ChallengeButtonText, "challenge caption");
    ASSERT_TRUE(w->TapWhenReady(w->main->Title->listButton));
    ASSERT_TRUE(w->WaitFor([&] { return w->main->SelectPuzzle->IsShow() && !w->main->SelectPuzzle->IsAnim(); }));
    w->Settle(0.5);
    Shot(*w, tag + "_select");
    ExpectText(*w, *renderer, w->main->SelectPuzzle->TitleText, "selection title");
    w->Key(engine::Key::Escape);
    ASSERT_TRUE(w->WaitFor([&] { return StageTop(*w) && !w->main->SelectPuzzle->Object().ActiveSelf(); }, 6));
    ASSERT_TRUE(w->TapWhenReady(w->main->CommonButtons->OptionButton));
    ASSERT_TRUE(w->WaitFor([&] { return w->main->Option->IsShow() && !w->main->Option->IsAnim(); }));
    w->Settle(0.5);
    Shot(*w, tag + "_options");
    ExpectText(*w, *renderer, LabelIn(w->main->Option->Object().FindChild("Safe/Column/Panel/Row0"), "Label"), "music");
    w->Key(engine::Key::Escape);
    ASSERT_TRUE(w->WaitFor([&] { return StageTop(*w) && !w->main->Option->Object().ActiveSelf(); }, 6));
    ASSERT_TRUE(w->TapWhenReady(w->main->CenterButtons->CenterButton()));
    ASSERT_TRUE(w->WaitFor([&] { return w->Game().IsPlay(); }));
    w->Settle(1.0);
    Shot(*w, tag + "_play");
    ExpectText(*w, *renderer, w->main->Hud->HintDescText, "hint label");
  }
}

// The colour drawn in an element, at a point given as a fraction of its rectangle.
glm::ivec4 ColourIn(const engine::Picture& p, engine::SceneObject& o, glm::vec2 at = {0.5f, 0.5f}) {
  // The point is given from the lower left corner, as screen rectangles are: at 0.3, 0.3 an
  // element at x 100 with a width of 200 is read at x 160, in its lower third. The default is the
  // centre. The point has to lie inside the picture, as it is not cut to it.
  const engine::Rect r = o.GetComponent<engine::RectTransform>()->ScreenRect();
  const glm::vec2 c(r.X + r.Width * at.x, r.Y + r.Height * at.y);
  // The row is flipped, since the picture is stored from the top down.
  return glm::ivec4(p.At(int(c.x), p.height - 1 - int(c.y)));
}

TEST_F(ScreensRender, GiftPopupAndSkinsScreenFitAndShowTheirArt) {
  for (const char* lang : {"EN", "KO", "AR_XA"}) {
    for (const Screen& s : kScreens) {
      SCOPED_TRACE(std::string(lang) + " " + s.name);
      auto w = Make(s, lang);
      const std::string tag = std::string(lang) + "_" + s.name;
      ASSERT_TRUE(w->WaitFor([&] { return StageTop(*w); }, 10));
      w->Settle(0.5);
      ui::GiftUI* gift = w->main->Gift;
      ASSERT_TRUE(w->TapWhenReady(w->main->CommonButtons->PresentButton));
      ASSERT_TRUE(w->WaitFor([&] { return gift->IsShow() && !gift->IsAnim(); }));
      w->Settle(0.3);
      // Kept for the colour check further down, which must look at the closed box before it is
      // tapped.
      engine::Picture box = Shot(*w, tag + "_gift_box");
      ExpectText(*w, *renderer, gift->BoxDescText, "gift ready text");
      EXPECT_EQ(OutsideSafeArea(*w), std::vector<std::string>{}) << "gift box";
      // The menu under the card does not show through it.
      engine::SceneObject* card = gift->Object().FindChild("Safe/Card");
      ASSERT_NE(card, nullptr);
      engine::SceneObject* menu = &w->main->CenterButtons->Object();
      // Its foot, where the play button lies under it (the box above it moves on its own).
      const engine::Rect cr = card->GetComponent<engine::RectTransform>()->ScreenRect();
      // The lowest 30 percent of the card, drawn in by 80 pixels at the sides and 20 at the foot.
      // Switching the menu off must leave these pixels as they were.
      EXPECT_EQ(Count(ChangedBy(*w, *renderer, {cr.X + 80, cr.Y + 20, cr.Width - 160, cr.Height * 0.3f},
                                [menu](bool off) { menu->SetActive(!off); }, 3)),
                0);
      // The ready box is drawn in gold (left of its ribbon).
      const glm::ivec4 gold = ColourIn(box, *gift->GiftYellow->FindChild("Box"), {0.3f, 0.3f});
      // Limits and not an exact colour, which leaves room for shading: high red and green with low
      // blue is a yellow.
      EXPECT_GT(gold.r, 200);
      EXPECT_GT(gold.g, 150);
      EXPECT_LT(gold.b, 140);

      ASSERT_TRUE(w->TapWhenReady(gift->BoxButton));
      // Opening the box plays an animation; the button for one more gift becoming tappable marks
      // its end.
      ASSERT_TRUE(w->WaitFor([&] { return ScreensWorld::Tappable(gift->RewardMoreFreeButton); }));
      w->Settle(0.3);
      Shot(*w, tag + "_gift_reward");
      // The first draw (value 0) is ten hints and ten undos, side by side.
      ExpectText(*w, *renderer, gift->HintCountText, "hint count");
      ExpectText(*w, *renderer, gift->UndoCountText, "undo count");
      ExpectText(*w, *renderer, LabelIn(&gift->RewardMoreFreeButton->Object(), "Label"), "one more label");
      EXPECT_EQ(OutsideSafeArea(*w), std::vector<std::string>{}) << "gift reward";
      // Uses up the second gift, after which the OK button closes the popup. The menu can be
      // tapped again only when the popup has gone.
      ASSERT_TRUE(w->Tap(gift->RewardMoreFreeButton));
      ASSERT_TRUE(w->TapWhenReady(gift->RewardOKButton));
      ASSERT_TRUE(w->WaitFor([&] { return !gift->Object().ActiveSelf(); }));

      // Set before the skins screen opens, so that its coin counter has an amount to show.
      UserData::Instance().UpdateCoins(600);
      ui::CollectionUI* skins = w->main->Collection;
      ASSERT_TRUE(w->TapWhenReady(w->main->CommonButtons->CollectionButton));
      ASSERT_TRUE(w->WaitFor([&] { return skins->IsShow() && !skins->IsAnim(); }));
      w->Settle(0.5);
      engine::Picture list = Shot(*w, tag + "_skins");
      ExpectText(*w, *renderer, LabelIn(&skins->Object(), "Title"), "skins title");
      ExpectText(*w, *renderer, skins->itemList[1]->skinItemPrice->priceText, "a price");
      ExpectText(*w, *renderer, w->main->Coin->coinText, "coin counter");
      EXPECT_EQ(OutsideSafeArea(*w), std::vector<std::string>{}) << "skins";
      // Each skin's icon is its own: the first two differ at their centres.
      const glm::ivec4 a = ColourIn(list, skins->itemList[0]->skinIcon->Object());
      const glm::ivec4 c = ColourIn(list, skins->itemList[3]->skinIcon->Object());
      // The items compared are those at index 0 and 3. Their channel differences must add up to
      // more than 60, so a placeholder shared by both icons would fail.
      EXPECT_GT(glm::abs(a.r - c.r) + glm::abs(a.g - c.g) + glm::abs(a.b - c.b), 60);

      // The item is tapped on its background image, which opens the purchase dialog for the skin
      // at index 1.
      ASSERT_TRUE(w->TapObject(&skins->itemList[1]->backgroundImage->Object()));
      ui::SkinPurchaseUI* buy = w->main->SkinPurchase;
      ASSERT_TRUE(w->WaitFor([&] { return buy->IsShow() && ScreensWorld::Tappable(buy->purchaseButton); }));
      w->Settle(0.3);
      Shot(*w, tag + "_skin_purchase");
      ExpectText(*w, *renderer, buy->titleText, "buy title");
      ExpectText(*w, *renderer, buy->priceText, "buy price");
      EXPECT_EQ(OutsideSafeArea(*w), std::vector<std::string>{}) << "skin purchase";
      w.reset();
    }
  }
}

TEST_F(ScreensRender, TheOptionsScreenIsStillAndTheStageTopIsNot) {
  // A small picture, because this test draws many more frames than the others.
  const Screen small{"small", 360, 640, {0, 0, 0, 0}};
  auto w = Make(small, "EN");
  ASSERT_TRUE(w->WaitFor([&] { return StageTop(*w); }, 10));
  // Set after Make, which creates a new renderer and would lose the setting.
  renderer->SkipUnchangedFrames = true;
  // Steps the given number of frames with the renderer attached and counts those it really drew;
  // DrewLastFrame adds 1 for a drawn frame and 0 for a skipped one.
  auto drawn = [&](int frames) {
    w->H().GetEngine().SetRenderer(renderer.get());
    int n = 0;
    for (int i = 0; i < frames; ++i) {
      w->H().Step();
      n += renderer->DrewLastFrame();
    }
    w->H().GetEngine().SetRenderer(nullptr);
    return n;
  };
  w->Settle(1.0);
  // The counterpart to the still options screen: if the renderer skipped moving frames too, the
  // check for 0 below would mean nothing.
  EXPECT_EQ(drawn(10), 10) << "the goal glows and pulses on the stage top";

  ASSERT_TRUE(w->TapWhenReady(w->main->CommonButtons->OptionButton));
  ASSERT_TRUE(w->WaitFor([&] { return w->main->Option->IsShow() && !w->main->Option->IsAnim(); }));
  w->Settle(0.5);
  drawn(2);  // the backdrop is blurred from the frame before
  // Taken once the blur has settled; it stands for what the player keeps seeing while frames are
  // skipped.
  const engine::Picture still = renderer->Capture();
  EXPECT_EQ(drawn(30), 0) << "half a second of the options screen draws nothing";
  // A quiet screen must also let the engine wait before its next frame. If it does not, the
  // message names what keeps it awake.
  EXPECT_GT(w->H().GetEngine().SecondsUntilNextFrame(), 0) << w->H().GetEngine().AwakeReason();
  // What the player sees is the picture drawn in full.
  renderer->Invalidate();
  // After Invalidate the renderer has to draw this one frame although nothing changed.
  EXPECT_EQ(drawn(1), 1);
  // Compared byte for byte with the earlier picture. A difference would mean that a change was
  // skipped and the player was left with an outdated picture.
  EXPECT_EQ(renderer->Capture().rgba, still.rgba);
}

// The same stage in each skin of the collection: each one draws it in colours of its own.
TEST_F(ScreensRender, EverySkinDressesTheStageItsOwnWay) {
  auto w = Make(kScreens[0], "EN");
  ASSERT_TRUE(w->WaitFor([&] { return StageTop(*w); }, 10));
  UserData& record = UserData::Instance();
  std::vector<glm::vec3> looks;
  // Starts with the skin already selected, so that it can be deselected once another one has taken
  // over.
  std::string previous = record.SelectedSkins.front();
  for (const StageSkin& skin : w->collection->skins) {
    SCOPED_TRACE(skin.name);
    // The order matters: the skin is bought, then selected, and the old one is deselected last, so
    // there is a selected skin throughout.
    record.UpdatePurchasedSkin(skin.name);
    record.UpdateSelectedSkin(skin.name, true);
    // The guard covers a skin that is already the selected one, which would otherwise be switched
    // off right after being switched on.
    if (previous != skin.name) record.UpdateSelectedSkin(previous, false);
    previous = skin.name;
    GameManager::Instance->ReloadStage();
    // The skin's name is part of the wait because the old stage could still satisfy StageTop just
    // after the reload was asked for.
    ASSERT_TRUE(w->WaitFor([&] { return StageTop(*w) && w->Loaded()->skin->name == skin.name; }, 10));
    w->Settle(1.5);
    engine::Picture p = Shot(*w, "skin_" + skin.name);
    // The average colour of the middle of the screen, where the box stands.
    glm::dvec3 sum(0);
    int n = 0;
    // Samples every fourth pixel of the middle third in height and the middle two thirds in width.
    // At 1080 by 2340 that is 195 rows of 180 points, or 35100 samples. The area is centred, so
    // the rows need no flipping.
    for (int y = p.height / 3; y < p.height * 2 / 3; y += 4)
      for (int x = p.width / 6; x < p.width * 5 / 6; x += 4) {
        sum += glm::dvec3(glm::vec3(p.At(x, y)));
        ++n;
      }
    // Stored in the order of the collection, so an index into looks also finds the skin's name in
    // the message below.
    looks.push_back(glm::vec3(sum / double(n)));
  }
  // Compares each pair once, as j starts after i.
  for (size_t i = 0; i < looks.size(); ++i)
    for (size_t j = i + 1; j < looks.size(); ++j) {
      // Averages lie close together, so a small sum is enough: more than 12 over the three
      // channels, for example 5 in each.
      const glm::vec3 d = glm::abs(looks[i] - looks[j]);
      EXPECT_GT(d.r + d.g + d.b, 12.0f) << w->collection->skins[i].name << " and " << w->collection->skins[j].name
                                        << " look alike";
    }
}

// The skin offer over a result fits and reads in every language and on every screen.
TEST_F(ScreensRender, SkinOfferOverTheResultFits) {
  for (const char* lang : {"EN", "KO", "AR_XA"}) {
    for (const Screen& s : kScreens) {
      SCOPED_TRACE(std::string(lang) + " " + s.name);
      auto w = Make(s, lang);
      ASSERT_TRUE(w->WaitFor([&] { return StageTop(*w); }, 10));
      UserData::Instance().UpdateCoins(600);
      // The counter is static and carries over from one world to the next, so it is set again for
      // each round before the stage is played.
      ShowRewardAdUI::ClearStageCount = 2;  // this clear is the third
      ASSERT_TRUE(w->TapWhenReady(w->main->CenterButtons->CenterButton()));
      ASSERT_TRUE(w->WaitFor([&] { return w->Game().IsPlay(); }));
      w->Settle(0.8);
      w->Solve();
      // The world holds the offer through its base type; the cast gives access to the panel and
      // buttons, and the assert stops the test if another kind of offer is installed.
      auto* offer = dynamic_cast<ui::RewardOfferUI*>(w->main->ShowRewardAd);
      ASSERT_NE(offer, nullptr);
      // The offer follows the result, so the wait starts at the solved stage and ends when the
      // refusing button can be tapped.
      ASSERT_TRUE(w->WaitFor([&] { return ScreensWorld::Tappable(offer->NothxButton); }, 10));
      w->Settle(0.4);
      Shot(*w, std::string(lang) + "_" + s.name + "_skin_offer");
      ExpectText(*w, *renderer, LabelIn(offer->Panel, "Text"), "offer text");
      ExpectText(*w, *renderer, LabelIn(&offer->ChangeSkinButton->Object(), "Label"), "change skin label");
      ExpectText(*w, *renderer, LabelIn(&offer->NothxButton->Object(), "Label"), "no thanks label");
      EXPECT_EQ(OutsideSafeArea(*w), std::vector<std::string>{}) << "skin offer";
      w.reset();
    }
  }
}

TEST_F(ScreensRender, TheReviewDialogShowsItsTextsAndThreeAnswers) {
  for (const char* lang : {"EN", "AR_XA", "JA"}) {
    for (const Screen& s : {kScreens[0], kScreens[2]}) {
      SCOPED_TRACE(std::string(lang) + " " + s.name);
      auto w = Make(s, lang);
      ASSERT_TRUE(w->WaitFor([&] { return StageTop(*w); }, 10));
      // Read from the language manager of the running world, so the dialog gets its texts in the
      // language of this round.
      auto text = [](const char* key) { return LanguageManager::Instance->GetText(key); };
      ui::ReviewPopupUI& d = *w->main->ReviewPopup;
      // Shown directly with its texts, without going through the conditions under which the game
      // would ask for a review.
      d.Show({text("REVIEW_POPUP_TITLE"), text("REVIEW_POPUP_BODY"), text("REVIEW_POPUP_OK"), text("REVIEW_POPUP_NO"),
              text("REVIEW_POPUP_LATER"), ""},
             nullptr);
      w->Settle(0.6);
      Shot(*w, std::string("review_") + lang + "_" + s.name);
      ExpectText(*w, *renderer, d.TitleText, "title");
      ExpectText(*w, *renderer, d.BodyText, "message");
      // The buttons keep their captions in a child named Label; the button's own name goes into
      // the failure message.
      for (ui::ButtonUI* b : {d.OkButton, d.NoButton, d.LaterButton})
        ExpectText(*w, *renderer, LabelIn(&b->Object(), "Label"), b->Object().Name());
      EXPECT_EQ(OutsideSafeArea(*w), std::vector<std::string>{});
    }
  }
}

}  // namespace
}  // namespace jamgrid::testing

namespace jamgrid::testing {
namespace {

TEST_F(ScreensRender, TheLeaderboardAchievementAndLinkScreensInTwoLanguages) {
  // Made once and shown in both languages, since ids, names and scores do not depend on the
  // language.
  std::vector<LeaderboardView> boards(2);
  boards[0].Id = PlatformDependent::BASIC_CLEAR_BOARD;
  boards[0].Count = 12;
  // The player is also the third entry of the list below, with the same rank, name and score, as a
  // real board would have it.
  boards[0].Player = LeaderboardEntry{3, "Keen Lynx 52", 41, true};
  boards[0].Top = {{1, "Jolly Lemur 96", 60, false}, {2, "Proud Ferret 70", 52, false}, {3, "Keen Lynx 52", 41, true}};
  // This board gets no Player entry, which leads to the notice for a player without a score. Its
  // single entry leaves the second row unused.
  boards[1].Id = PlatformDependent::CHALLENGE_STAR_BOARD;
  boards[1].Count = 4;
  boards[1].Top = {{1, "Merry Badger 96", 90, false}};
  std::vector<AchievementView> progress;
  // The arguments are worked out before the entry is added, so progress is still empty for the
  // first achievement alone: it gets 100 percent and unlocked, the later ones 40 percent and
  // locked.
  for (const PlatformDependent::Identifier& id : PlatformDependent::Achievements())
    progress.push_back({*id.Value, progress.empty() ? 100.0 : 40.0, progress.empty()});
  for (const char* lang : {"JA", "AR_XA"}) {
    SCOPED_TRACE(lang);
    auto w = Make(kScreens[0], lang);
    const std::string tag = std::string(lang) + "_phone";
    ASSERT_TRUE(w->WaitFor([&] { return StageTop(*w); }, 10));
    ui::MainUI& m = *w->main;
    // Opened as the trophy button opens it once signed in; the boards as the server would send them.
    m.ShowLeaderBoard();
    ASSERT_TRUE(w->WaitFor([&] { return m.Leaderboard->IsShow() && !m.Leaderboard->IsAnim(); }));
    // Given to the screen after it has opened, the way an answer from the server arrives later
    // than the tap.
    m.Leaderboard->ShowBoards(boards);
    w->Settle(0.5);
    Shot(*w, tag + "_leaderboard");
    ExpectText(*w, *renderer, m.Leaderboard->Boards[0].Heading, "first board's heading");
    ExpectText(*w, *renderer, m.Leaderboard->Boards[1].Heading, "second board's heading");
    ExpectText(*w, *renderer, m.Leaderboard->Boards[0].Player, "the player's rank");
    ExpectText(*w, *renderer, m.Leaderboard->Boards[1].Player, "no score yet");
    ExpectText(*w, *renderer, m.Leaderboard->Boards[0].Names[2], "an alias");
    // Row 1 is the second row, and this board has one entry.
    EXPECT_FALSE(m.Leaderboard->Boards[1].Rows[1]->ActiveSelf()) << "rows past the board's entries stay hidden";
    EXPECT_EQ(OutsideSafeArea(*w), std::vector<std::string>{}) << "leaderboard";
    w->Key(engine::Key::Escape);
    ASSERT_TRUE(w->WaitFor([&] { return StageTop(*w) && !m.Leaderboard->Object().ActiveSelf(); }, 6));

    m.ShowAchievement();
    ASSERT_TRUE(w->WaitFor([&] { return m.Achievement->IsShow() && !m.Achievement->IsAnim(); }));
    // Row 0 then shows the finished achievement and row 1 one at 40 percent, which is why the
    // percentage is checked on row 1.
    m.Achievement->ShowProgress(progress);
    w->Settle(0.5);
    Shot(*w, tag + "_achievements");
    ExpectText(*w, *renderer, m.Achievement->Summary, "unlocked count");
    ExpectText(*w, *renderer, m.Achievement->Rows[0].Name, "tutorial achievement");
    ExpectText(*w, *renderer, m.Achievement->Rows[1].Name, "a stage set's achievement");
    ExpectText(*w, *renderer, m.Achievement->Rows[1].Percent, "progress");
    EXPECT_EQ(OutsideSafeArea(*w), std::vector<std::string>{}) << "achievements";
    w->Key(engine::Key::Escape);
    ASSERT_TRUE(w->WaitFor([&] { return StageTop(*w) && !m.Achievement->Object().ActiveSelf(); }, 6));

    ASSERT_TRUE(w->TapWhenReady(m.CommonButtons->OptionButton));
    ASSERT_TRUE(w->WaitFor([&] { return m.Option->IsShow() && !m.Option->IsAnim(); }));
    ExpectText(*w, *renderer, LabelIn(m.Option->Object().FindChild("Safe/Column/Panel/Row4"), "Label"), "link row");
    // The link screen is reached through the options, so the row that leads to it is checked on
    // the way.
    ASSERT_TRUE(w->TapWhenReady(m.Option->LinkButton));
    ASSERT_TRUE(w->WaitFor([&] { return m.LinkDevice->IsShow() && !m.LinkDevice->IsAnim(); }));
    w->Settle(0.5);
    Shot(*w, tag + "_link");
    ExpectText(*w, *renderer, m.LinkDevice->Status, "signed-out notice");
    ExpectText(*w, *renderer, LabelIn(m.LinkDevice->Object().FindChild("Safe/Column/Panel"), "EnterDesc"),
               "what the field is for");
    // Nothing has been typed into the field, so its label must show the placeholder in the world's
    // language.
    EXPECT_EQ(m.LinkDevice->CodeField->TextLabel->Text(), ui::Text("LINK_CODE_PLACEHOLDER"));
    EXPECT_EQ(OutsideSafeArea(*w), std::vector<std::string>{}) << "link panel";
    w.reset();
  }
}

}  // namespace
}  // namespace jamgrid::testing
