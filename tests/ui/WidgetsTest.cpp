// The shared widgets, the scheduler of the main screen, the switches and the clips.
#include <gtest/gtest.h>

#include "UiWorld.h"
#include "engine/platform/Log.h"
#include "engine/render/Texture.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "scene/Background.h"
#include "ui/BackdropWidgets.h"
#include "ui/GameUI.h"
#include "ui/OptionUI.h"
#include "ui/RoundedImage.h"
#include "ui/SelectPuzzleUI.h"
#include "ui/TitleUI.h"
#include "ui/TitleTextUI.h"
#include "engine/anim/Animation.h"
#include "engine/ui/Canvas.h"
#include "ui/SeparatorUI.h"
#include "ui/BasicUI.h"
#include "ui/CommonButtonsUI.h"
#include "ui/CommonPopupUI.h"
#include "ui/IndicatorUI.h"
#include "ui/LeftRightUI.h"

namespace jamgrid::ui::testing {
namespace {

// A widget that only counts what the scheduler does to it.
struct CountingWidget : UiWidget {
  // Each show or hide call sets this flag, and a test may also set it directly to pose as a
  // visible widget without leaving a trace in calls.
  bool shown = false;
  // Holds the method names in call order, so a test can tell an animated call from an immediate
  // one as well as a show from a hide.
  std::vector<std::string> calls;
  bool IsShow() const override { return shown; }
  void ShowAnim() override { shown = true; calls.push_back("ShowAnim"); }
  void ShowImmediatly() override { shown = true; calls.push_back("ShowImmediatly"); }
  void HideAnim() override { shown = false; calls.push_back("HideAnim"); }
  void HideImmediatly() override { shown = false; calls.push_back("HideImmediatly"); }
};

// Two show requests for one widget are merged into a single entry, and "later" means the one asked
// for last, not the longer delay.
TEST(MainUIScheduler, SameDirectionKeepsOneEntryWithTheLaterDelay) {
  UiWorld w;
  CountingWidget c;
  w.main->AddUIAnimation(&c, 0.5f, true, true);
  // The second request wins on both counts: its 0.1 s replaces 0.5 s, and the false last argument
  // turns the animated show into ShowImmediatly.
  w.main->AddUIAnimation(&c, 0.1f, true, false);
  ASSERT_EQ(w.main->PendingAnimations().size(), 1u);
  EXPECT_FLOAT_EQ(w.main->PendingAnimations()[0].delay, 0.1f);
  // 0.2 s lies between the two delays, so an entry that had kept the old 0.5 s would still be
  // pending here and calls would be empty.
  w.h.StepSeconds(0.2);
  EXPECT_EQ(c.calls, (std::vector<std::string>{"ShowImmediatly"}));
  EXPECT_TRUE(w.main->PendingAnimations().empty());
}

// Covers requests that would change nothing. A request is compared with what the widget shows now:
// hiding a hidden widget cancels a pending show without queuing a hide, and showing a visible one
// is not queued even with no delay.
TEST(MainUIScheduler, OppositeDirectionReplacesTheEntryAndAVisibleWidgetIsNotShownAgain) {
  UiWorld w;
  CountingWidget c;
  w.main->AddUIAnimation(&c, 0.3f, true, true);
  w.main->AddUIAnimation(&c, 0.3f, false, true);  // hidden already: the show is dropped and nothing added
  EXPECT_TRUE(w.main->PendingAnimations().empty());
  // Set by hand so that no call is logged; the later check that calls is empty depends on this.
  c.shown = true;
  w.main->AddUIAnimation(&c, 0.0f, true, true);
  EXPECT_TRUE(w.main->PendingAnimations().empty());
  w.main->AddUIAnimation(&c, 0.2f, false, true);
  EXPECT_EQ(w.main->PendingAnimations().size(), 1u);
  // Half of the 0.2 s delay. The next step brings the total to 0.3 s, past the delay, and the hide
  // runs exactly once.
  w.h.StepSeconds(0.1);
  EXPECT_TRUE(c.calls.empty()) << "not before its delay";
  w.h.StepSeconds(0.2);
  EXPECT_EQ(c.calls, (std::vector<std::string>{"HideAnim"}));
}

// While a change to the title bar is waiting in the scheduler, buttons are refused, so a press
// cannot land between the request and the change. The block ends once the entry has run: pending
// at 0 s, done by 0.6 s with a 0.5 s delay.
TEST(MainUIScheduler, TitleBarChangesPendingBlockButtons) {
  UiWorld w;
  EXPECT_TRUE(w.main->IsButtonPossible());
  w.main->AddUIAnimation(w.main->Title, 0.5f, true, true);
  EXPECT_FALSE(w.main->IsButtonPossible());
  w.h.StepSeconds(0.6);
  EXPECT_TRUE(w.main->IsButtonPossible());
  EXPECT_TRUE(w.main->Title->IsShow());
}

// ShowAnim occupies the player with Title_Show, so both ChangeButton1 requests have to queue. The
// second equals the last queued clip and is dropped, which leaves one entry.
TEST(TitleUIQueue, TwoIdenticalClipsInARowPlayOnce) {
  UiWorld w;
  TitleUI* t = w.main->Title;
  t->ShowAnim();  // plays Title_Show now
  t->PlayAnimation(TitleUI::ChangeButton1);
  t->PlayAnimation(TitleUI::ChangeButton1);
  EXPECT_EQ(t->Queue().size(), 1u) << "the same clip queued twice in a row is dropped";
  EXPECT_TRUE(t->nowAnim());
  // Long enough for the running clip and the queued one to end, after which nowAnim turns false.
  // Played then lists the clips in the order they ran.
  w.h.StepSeconds(2.0);
  EXPECT_FALSE(t->nowAnim());
  EXPECT_EQ(t->Played(), (std::vector<std::string>{TitleUI::ShowName, TitleUI::ChangeButton1}));
  // While a clip plays with nothing queued, asking for that same clip again drops it.
  t->PlayAnimation(TitleUI::ChangeButton2);
  t->PlayAnimation(TitleUI::ChangeButton2);
  w.h.StepSeconds(1.0);
  // Two clips from the first part plus one ChangeButton2; a repeat that got through would make
  // four.
  EXPECT_EQ(t->Played().size(), 3u);
}

// The button flags and the clips run on different clocks: the flags change as soon as ToGame or
// FromGame is called, while the clips wait their turn behind Title_Show.
TEST(TitleUIQueue, ButtonSwapsFollowTheShownButton) {
  UiWorld w;
  TitleUI* t = w.main->Title;
  t->ShowAnim();
  t->ToGame();
  // Checked with no frame stepped since ToGame, so the flag must change at the request and not
  // when its clip plays. This is what lets the second ToGame see that there is nothing to do.
  EXPECT_TRUE(t->isShowBackButton());
  t->ToGame();  // already in game: nothing more queued
  t->FromGame();
  EXPECT_TRUE(t->isShowListButton);
  w.h.StepSeconds(2.0);
  // Exactly one clip per real change: the repeated ToGame leaves no second entry between the two
  // swaps.
  EXPECT_EQ(t->Played(), (std::vector<std::string>{TitleUI::ShowName, TitleUI::ToGameName, TitleUI::FromGameName}));
  // The objects are checked only after the queue has run out; it is then that their active state
  // has to agree with the flags.
  EXPECT_TRUE(t->listButton->Object().ActiveSelf());
  EXPECT_FALSE(t->backButton->Object().ActiveSelf());
  t->HideBackButton();  // the list button shows: nothing to hide
  EXPECT_TRUE(t->IsShow());
}

// A widget with a hide clip must stay active until the clip ends, because an inactive object would
// show nothing of it. Without such a clip there is nothing to wait for, and the object goes
// inactive inside HideAnim itself.
TEST(BaseUIClips, HideWithoutAHideClipDeactivatesAtOnceAndWithOneAfterIt) {
  UiWorld w;
  engine::SceneObject* plain = w.h.GetScene().CreateObject("Plain");
  plain->AddComponent<engine::RectTransform>();
  // There is no Animation component on this object, so the hide below is expected to take effect
  // without a single frame being stepped.
  auto* b = plain->AddComponent<BaseUI>();
  b->HideAnim();
  EXPECT_FALSE(plain->ActiveSelf());
  b->ShowAnim();
  EXPECT_TRUE(plain->ActiveSelf());

  engine::SceneObject* clipped = w.h.GetScene().CreateObject("Clipped");
  clipped->AddComponent<engine::RectTransform>();
  // The hide clip is found among the names listed here: HideAnimName picks Mark_Hide out of the
  // two.
  clipped->AddComponent<engine::Animation>()->Clips = {"Mark_Show", "Mark_Hide"};
  auto* c = clipped->AddComponent<BaseUI>();
  EXPECT_EQ(c->HideAnimName(), "Mark_Hide");
  c->HideAnim();
  EXPECT_TRUE(clipped->ActiveSelf()) << "the hide clip plays first";
  // Gives the hide clip time to finish; the object is expected to be inactive only then.
  w.h.StepSeconds(0.5);
  EXPECT_FALSE(clipped->ActiveSelf());
}

TEST(TitleTextUI, ShownOnlyOncePerRun) {
  // The count is static and outlives a UiWorld, so shows made by earlier tests in the same process
  // would otherwise carry over and make the first ShowAnim below fail. It is reset before the
  // screens are built.
  TitleTextUI::showCount = 0;
  UiWorld w;
  TitleTextUI* t = w.main->TitleText;
  t->ShowAnim();
  EXPECT_TRUE(t->IsShow());
  t->HideAnim();
  w.h.StepSeconds(1.0);
  EXPECT_FALSE(t->IsShow());
  // The second request is ignored although the artwork is fully hidden by now, so it is the count
  // and not the visible state that refuses it.
  t->ShowAnim();
  EXPECT_FALSE(t->IsShow()) << "the title artwork comes back no more";
}

// One popup object serves all these boxes, so actions and text of an earlier box must not leak
// into the next. The second ShowPopup comes without closing the first, and the click then closes
// the box and empties it.
TEST(SharedPopup, ClearsItsActionsAndTextWhenClosed) {
  UiWorld w;
  int ok = 0;
  // A null cancel action makes a box without a cancel answer, which HasCancelDel reports.
  w.main->Popup->ShowPopup("text", [&] { ++ok; }, nullptr);
  EXPECT_FALSE(w.main->Popup->HasCancelDel());
  // Adds 10 where the first action adds 1, so the final count tells which ran: 10 for the second
  // alone, 1 for the first alone, 11 for both.
  w.main->Popup->ShowPopup("other", [&] { ok += 10; }, [] {});
  EXPECT_TRUE(w.main->Popup->HasCancelDel());
  EXPECT_EQ(w.main->Popup->Desc(), "other");
  w.main->Popup->OKButton->OnButtonClicked();
  EXPECT_EQ(ok, 10) << "the second box's action replaced the first";
  EXPECT_FALSE(w.main->Popup->IsShow());
  EXPECT_FALSE(w.main->Popup->HasCancelDel());
  EXPECT_TRUE(w.main->Popup->Desc().empty());
}

TEST(SharedPopup, AnswersSwapSidesForRightToLeftText) {
  UiWorld w;
  // Reads the position anew at each call, since showing the popup may move the button.
  auto okX = [&] { return w.main->Popup->OKButton->Object().GetComponent<engine::RectTransform>()->AnchoredPosition.x; };
  w.main->Popup->ShowPopup("q", [] {}, [] {});
  EXPECT_GT(okX(), 0);
  // The popup is shown again after the switch to Arabic and its OK button is then expected on the
  // other side of the centre: x above 0 before, below 0 after.
  w.language->ChangeLanguage(Language::AR_XA);
  w.main->Popup->ShowPopup("q", [] {}, [] {});
  EXPECT_LT(okX(), 0);
}

// Covers the two moments at which a switch can report its new value. Value itself flips inside
// Toggle in both modes; only the callback is early or late.
TEST(Switches, ToggleSliderStoresAtOnceOrAfterTheSlide) {
  UiWorld w;
  w.main->Option->ShowImmediatly();  // switches slide only on a showing screen
  ToggleSlider* t = w.main->Option->BGMToggle;
  std::vector<bool> seen;
  t->Init(true);
  // On is the LeftX end and off the RightX end, as the check after the first slide confirms.
  EXPECT_FLOAT_EQ(t->Handle->AnchoredPosition.x, static_cast<float>(t->LeftX));
  // Attached after Init, so seen holds only what the toggles report.
  t->SetDel([&](bool v) { seen.push_back(v); });
  t->Toggle();
  EXPECT_FALSE(t->Value);
  EXPECT_EQ(seen, (std::vector<bool>{false})) << "reported at once";
  w.h.StepSeconds(0.2);
  EXPECT_FLOAT_EQ(t->Handle->AnchoredPosition.x, static_cast<float>(t->RightX)) << "slid to the off end";
  // With this set, the callback waits for the slide and then about a second more: nothing new
  // after 0.5 s, the second value after 1.2 s in total.
  t->delegateAfterSlide = true;
  t->Toggle();
  w.h.StepSeconds(0.5);
  EXPECT_EQ(seen.size(), 1u);
  w.h.StepSeconds(0.7);
  EXPECT_EQ(seen, (std::vector<bool>{false, true})) << "reported a second after the slide";
}

// Positions are spread evenly from RightX for step 0 to LeftX for the last one. With three steps
// from -60 to 60 they are 60 apart: -60, 0 and 60. After the last step a move wraps back to step
// 0.
TEST(Switches, StepSliderCyclesThroughItsSteps) {
  UiWorld w;
  engine::SceneObject* o = w.h.GetScene().CreateObject("Step");
  o->AddComponent<engine::RectTransform>();
  engine::SceneObject* handle = w.h.GetScene().CreateObject("Handle", o);
  auto* s = o->AddComponent<StepSlider>();
  s->Handle = handle->AddComponent<engine::RectTransform>();
  s->Step = 3;
  s->LeftX = 60;
  s->RightX = -60;
  std::vector<int> seen;
  s->SetDel([&](int v) { seen.push_back(v); });
  s->Init(0);
  EXPECT_FLOAT_EQ(s->Handle->AnchoredPosition.x, -60);
  for (int i = 0; i < 4; ++i) {
    s->Move();
    // Lets each slide run before the next move is asked for.
    w.h.StepSeconds(0.25);
  }
  // Four moves from step 0 with three steps: 1, 2, wrap to 0, then 1 again.
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 1}));
  s->Init(2);
  EXPECT_FLOAT_EQ(s->Handle->AnchoredPosition.x, 60);
  // HandleX answers for any step without moving the handle, which still stands at step 2 here.
  EXPECT_FLOAT_EQ(s->HandleX(1), 0);
}

// Drives the switch through real input instead of calling Move, and checks that Init clamps: 7
// becomes Step - 1 = 2, and -1 becomes 0.
TEST(Switches, StepSliderMovesOnATapAndKeepsAStoredValueInRange) {
  UiWorld w;
  // A three-position switch on the screen, with its own control.
  engine::SceneObject* o = w.h.GetScene().CreateObject("Step", w.main->Object().FindChild("SafeArea"));
  auto* rt = o->AddComponent<engine::RectTransform>();
  rt->SizeDelta = {300, 120};
  // The graphic has to take raycasts, or a tap on the switch would find nothing to hit.
  o->AddComponent<RoundedImage>()->RaycastTarget = true;
  // Nothing in the test connects this button to the switch; the StepSlider on the same object is
  // expected to pick it up itself.
  o->AddComponent<engine::Button>();
  engine::SceneObject* handle = w.h.GetScene().CreateObject("Handle", o);
  auto* s = o->AddComponent<StepSlider>();
  s->Handle = handle->AddComponent<engine::RectTransform>();
  // The range and both ends have to be set before Init, which uses them to clamp the value and
  // place the handle.
  s->Step = 3;
  s->LeftX = 90;
  s->RightX = -90;
  std::vector<int> seen;
  s->SetDel([&](int v) { seen.push_back(v); });
  s->Init(7);  // a value stored by an older build with more positions
  EXPECT_EQ(s->Value, 2);
  EXPECT_FLOAT_EQ(s->Handle->AnchoredPosition.x, 90) << "the last position";
  s->Init(-1);
  EXPECT_EQ(s->Value, 0);
  w.h.Step();
  const glm::vec2 centre = rt->ScreenRect().Center();
  std::vector<float> handleAt;
  for (int i = 0; i < 3; ++i) {
    w.h.Input().Tap(centre);
    w.h.StepSeconds(0.3);
    handleAt.push_back(s->Handle->AnchoredPosition.x);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 0}));
  // The handle follows the values 1, 2, 0 with positions 90 apart, starting from -90 for 0.
  EXPECT_EQ(handleAt, (std::vector<float>{0, 90, -90}));
}

// What counts is where the finger is lifted: a drag that begins and ends on the switch acts as one
// tap, and a drag that ends elsewhere is no tap at all.
TEST(Switches, ASwipeAlongASwitchFlipsItAndOneThatLeavesItDoesNot) {
  UiWorld w;
  OptionUI* o = w.main->Option;
  o->ShowAnim();
  w.h.StepSeconds(1.0);
  // The opening animation must be over, both for the switch to respond and for the rectangle read
  // below to be its resting place.
  ASSERT_FALSE(o->IsAnim());
  ToggleSlider* t = o->NotificationToggle;
  const bool before = t->Value;
  const engine::Rect r = t->Object().GetComponent<engine::RectTransform>()->ScreenRect();
  // Both points lie inside the switch, 20% and 80% along its width at mid height, so the swipe
  // does not leave it.
  const glm::vec2 left{r.X + r.Width * 0.2f, r.Center().y}, right{r.X + r.Width * 0.8f, r.Center().y};
  w.h.Input().Drag(before ? right : left, before ? left : right, 6);
  w.h.StepSeconds(0.3);
  EXPECT_EQ(t->Value, !before) << "a swipe across the switch is a tap on it";
  // The setting is stored as 1 or 0 and has to match the switch, whichever way it flipped.
  EXPECT_EQ(w.prefs.GetInt(OptionUI::PUSH_ON_KEY, 1), t->Value ? 1 : 0);
  // Starts on the switch but ends 400 pixels from its centre, vertically, well off it.
  w.h.Input().Drag(r.Center(), {r.Center().x, r.Center().y + 400}, 6);
  w.h.StepSeconds(0.3);
  // The value is still the one the first swipe left, so this drag neither flipped it nor flipped
  // it twice.
  EXPECT_EQ(t->Value, !before) << "released away from the switch: nothing changes";
}

// Checks the timing of the rows frame by frame first and only then the switches, because the
// screen must have stopped animating before a toggle is tried.
TEST(OptionScreen, SwitchesWriteTheirSettingsAndRowsComeInTurn) {
  UiWorld w;
  w.prefs.SetInt("SFX_ON", 1);
  w.prefs.SetInt("PUSH_ON", 1);
  OptionUI* o = w.main->Option;
  o->ShowAnim();
  // Music, sound, reminders, language and the link to another device.
  const size_t rows = o->OptionItems.size();
  ASSERT_EQ(rows, 5u);
  // Just short of the 0.4 s the rows wait, so a row that starts early is caught.
  w.h.StepSeconds(0.38);
  for (engine::Animation* row : o->OptionItems) EXPECT_FALSE(row->IsPlaying()) << "rows wait 0.4 s";
  // One row every 0.3 s / 5 = 0.06 s from the top.
  std::vector<double> started(rows, -1);
  // Notes for each row the first frame in which it plays. A row that has not started keeps -1, and
  // the gap check below then fails: two such rows give a gap of 0 instead of 0.06.
  for (int f = 0; f < 60; ++f) {
    w.h.Step();
    for (size_t i = 0; i < rows; ++i)
      if (started[i] < 0 && o->OptionItems[i]->IsPlaying()) started[i] = w.h.GetEngine().GetTime().Time;
  }
  // The tolerance leaves room for starts that can fall only on whole frames.
  for (size_t i = 1; i < rows; ++i) EXPECT_NEAR(started[i] - started[i - 1], 0.3 / rows, 0.02) << "row " << i;
  ASSERT_FALSE(o->IsAnim());
  o->NotificationToggle->Toggle();
  EXPECT_EQ(w.prefs.GetInt("PUSH_ON", 1), 0);
  o->SEToggle->Toggle();
  EXPECT_EQ(w.prefs.GetInt("SFX_ON", 1), 0) << "stored at once without a sound service";
}

TEST(LanguageScreen, PickingALanguageStoresItAndReturnsToTheOptions) {
  UiWorld w;
  OptionUI* o = w.main->Option;
  o->ShowAnim();
  w.h.StepSeconds(1.0);
  o->OnClickedLanguageButton();
  // Covers the options leaving and the language screen arriving, one after the other.
  w.h.StepSeconds(1.5);
  LanguageUI* l = w.main->Language;
  ASSERT_TRUE(l->IsShow());
  EXPECT_FALSE(o->Object().ActiveSelf()) << "one of the two screens at a time";
  LanguageButtonUI* de = nullptr;
  // True takes in inactive children too, so a button that is not active at the moment is still
  // found.
  for (auto* b : l->Object().GetComponentsInChildren<LanguageButtonUI>(true))
    if (b->lan == Language::DE) de = b;
  ASSERT_NE(de, nullptr);
  ASSERT_FALSE(l->IsAnim());
  de->OnClickedButton();
  // Both the current language and the stored code are checked before any frame runs, so the choice
  // takes effect on the click and not at the end of the screen change.
  EXPECT_EQ(w.language->Language(), Language::DE);
  EXPECT_EQ(w.prefs.GetString("SELECTED_LANGUAGE", ""), "DE");
  w.h.StepSeconds(1.5);
  EXPECT_FALSE(l->IsShow());
  EXPECT_TRUE(o->IsShow());
}

TEST(HudClock, MinutesAndSecondsOfWholeSeconds) {
  // Seconds are cut and not rounded, so 59.9 stays at 00:59. Minutes do not roll over into hours,
  // so 6000 s gives 100:00, and a negative time reads as zero.
  const std::pair<float, const char*> cases[] = {
      {0.0f, "00:00"}, {59.9f, "00:59"}, {60.0f, "01:00"}, {5999.0f, "99:59"}, {6000.0f, "100:00"}, {-3.0f, "00:00"}};
  for (auto [seconds, text] : cases) EXPECT_EQ(GameUI::TimeText(seconds), text) << seconds;
}

TEST(StagePanel, RowsAndSpacersOfASet) {
  struct Case {
    int stages, skinRepeat, rows;
    // Rows are counted from 0, and an entry means a gap below that row.
    std::vector<int> spacers;
  };
  // A row holds three stages, so 13 stages need five rows. The repeat counts stages as well: 6
  // stages fill two rows, which puts spacers after rows 1 and 3. With 12 stages row 3 is the last
  // one and gets none.
  const Case cases[] = {
      {13, 6, 5, {1, 3}},     // five rows, the last with one stage; a spacer after every two rows
      {12, 6, 4, {1}},        // no spacer after the last row
      {3, 1, 1, {}},
      {9, 3, 3, {0, 1}},
  };
  for (const Case& c : cases) {
    auto plan = SelectPuzzleUI::PlanPanel(c.stages, c.skinRepeat);
    EXPECT_EQ(plan.rowCount, c.rows) << c.stages << " stages";
    EXPECT_EQ(plan.spacerAfterRow, c.spacers) << c.stages << " stages";
  }
}

TEST(StagePanel, TooManyRowsOrSpacersAreCutAndLogged) {
  engine::LogCapture log;
  // 70 stages would need 24 rows and are cut to 20. A repeat of 60 stages covers 20 rows, so the
  // limit on spacers plays no part here.
  auto many = SelectPuzzleUI::PlanPanel(70, 60);
  EXPECT_EQ(many.rowCount, 20);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "invalid row count"));
  // Seven rows would want six spacers and only four are allowed. The plan stops where the fifth
  // would go, after row 4, which leaves rows 0 to 4.
  auto spaced = SelectPuzzleUI::PlanPanel(21, 3);  // seven rows, a spacer after each but the last
  EXPECT_EQ(spaced.spacerAfterRow.size(), 4u);
  EXPECT_EQ(spaced.rowCount, 5) << "rows after a fifth spacer are not laid out";
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "invalid space idx"));
}

TEST(Clips, EveryClipAWidgetNamesExists) {
  UiWorld w;
  std::vector<std::string> missing;
  // Hidden screens are searched too, since a wrong clip name there would otherwise show up only
  // when the screen opens.
  for (engine::Animation* p : w.h.GetScene().FindObjectsOfType<engine::Animation>(true))
    for (const std::string& name : p->Clips)
      if (!engine::ClipLibrary::Shared().FindClip(name)) missing.push_back(p->Object().Name() + ": " + name);
  // Compared with an empty list instead of checking a count, so a failure prints every object and
  // clip name that did not match.
  EXPECT_EQ(missing, std::vector<std::string>{});
  // These are looked up directly, whether or not an Animation component lists them.
  for (const char* name : {"Button_Show", "Title_Togame", "Clear_Change", "Wedge_Rotate", "Option_ToLanguage",
                           "Challenge_Star_GetFinal", "Hint_Glow_Disappear", "Tutorial2_Hide", "Theme_ButtonEffect_Shine"})
    EXPECT_NE(engine::ClipLibrary::Shared().FindClip(name), nullptr) << name;
}

TEST(Clips, PlayForwardsBackwardsAndLooping) {
  engine::ClipLibrary lib;
  std::string error;
  // Each key is a time and a value, so this clip takes x from 0 to 10 in one second. The local
  // library keeps the test clips out of the shared one.
  ASSERT_TRUE(lib.LoadText(R"({"clips":[{"name":"A","tracks":[{"prop":"x","keys":[[0,0],[1,10]]}]}]})", "clips.json", &error)) << error;
  EXPECT_FALSE(lib.LoadText(R"({"clips":[{"name":"B","tracks":[{"prop":"wobble","keys":[[0,0]]}]}]})", "clips.json", &error));
  EXPECT_NE(error.find("wobble"), std::string::npos);
  // Key times must not run backwards; here the second key, at 0 s, comes after one at 1 s.
  EXPECT_FALSE(lib.LoadText(R"({"clips":[{"name":"C","tracks":[{"prop":"x","keys":[[1,0],[0,1]]}]}]})", "clips.json", &error));
  EXPECT_FALSE(lib.LoadText("{", "clips.json", &error));
  EXPECT_NE(lib.FindClip("A"), nullptr) << "a bad text changes nothing";
  EXPECT_EQ(lib.FindClip("B"), nullptr);

  UiWorld w;
  engine::SceneObject* o = w.h.GetScene().CreateObject("Moving");
  auto* p = o->AddComponent<engine::Animation>();
  // No clip names were given to this component, so Play has to find the clip by name in the
  // library.
  ASSERT_TRUE(p->Play("Theme_Button_Show"));
  // Read before any frame is stepped: Play itself must apply the first pose, or the object would
  // be seen for a frame where it stood before.
  EXPECT_FLOAT_EQ(o->GetTransform().LocalPosition().x, -120) << "first pose at once";
  w.h.StepSeconds(0.5);
  EXPECT_FALSE(p->IsPlaying());
  EXPECT_FLOAT_EQ(o->GetTransform().LocalPosition().x, 0) << "last pose kept";
  // Playing backwards ends on the first pose, so x returns from 0 to -120.
  p->PlayBackwards("Theme_Button_Show");
  w.h.StepSeconds(0.5);
  EXPECT_FLOAT_EQ(o->GetTransform().LocalPosition().x, -120);
  p->Play("ButtonEffect_Shine");
  w.h.StepSeconds(3.0);
  EXPECT_TRUE(p->IsPlaying()) << "a shine loops until replaced";
  // Capturing starts only here, so the message found must come from the failed Play below.
  engine::LogCapture log;
  EXPECT_FALSE(p->Play("No_Such_Clip"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "No_Such_Clip"));
}

}  // namespace
}  // namespace jamgrid::ui::testing

namespace jamgrid::ui::testing {
namespace {

TEST(Backdrops, BlurTextureRectFollowsTheElement) {
  // A 540 x 480 panel centred at (540, 960) on a 1080 x 1920 screen.
  const glm::vec4 r = UIBlur::TextureRect({540, 960}, {540, 480}, {1080, 1920});
  // The rectangle is left, bottom, width and height as fractions of the screen: (540 - 270) / 1080
  // = 0.25, (960 - 240) / 1920 = 0.375, 540 / 1080 = 0.5 and 480 / 1920 = 0.25.
  EXPECT_FLOAT_EQ(r.x, 0.25f);
  EXPECT_FLOAT_EQ(r.y, 0.375f);
  EXPECT_FLOAT_EQ(r.z, 0.5f);
  EXPECT_FLOAT_EQ(r.w, 0.25f);
  // A screen without a size gives the whole texture instead of dividing by zero.
  EXPECT_EQ(UIBlur::TextureRect({1, 1}, {1, 1}, {0, 0}), glm::vec4(0, 0, 1, 1));
}

// The 3D background quad the colour widgets read, with a dark-over-light gradient.
Background* AddBackground(UiWorld& w, glm::vec4 top, glm::vec4 bottom) {
  // The scene owns the component, so the returned pointer is good only as long as the world w.
  auto* bg = w.h.GetScene().CreateObject("Background")->AddComponent<Background>();
  bg->ChangeBackground(engine::Texture::VerticalGradient(top, bottom));
  w.h.StepSeconds(1.1);  // past the first fade
  return bg;
}

void ExpectColor(glm::vec4 got, glm::vec4 want, const std::string& what) {
  // Compares all four channels, alpha included, each within 0.02.
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 0.02f) << what << " channel " << i;
}

TEST(Backdrops, BackgroundAlphaTakesTheGradientBehindItsRectangleAndFollowsAChange) {
  UiWorld w;
  Background* bg = AddBackground(w, {0.1f, 0.2f, 0.6f, 1}, {0.9f, 0.7f, 0.1f, 1});
  // A panel over the lower half of the screen gets the lower half of the gradient.
  engine::SceneObject* panel = w.h.GetScene().CreateObject("Panel", w.main->Object().FindChild("SafeArea"));
  auto* rt = panel->AddComponent<engine::RectTransform>();
  // Anchors from 0 to 0.5 with no extra size make the panel exactly the lower half. Evaluate
  // counts from the top, 0, to the bottom, 1, so the panel spans 0.5 to 1.
  rt->AnchorMin = {0, 0};
  rt->AnchorMax = {1, 0.5f};
  rt->SizeDelta = {0, 0};
  auto* image = panel->AddComponent<RoundedImage>();
  auto* follow = panel->AddComponent<UIBackgroundAlpha>();
  w.h.Step(2);
  ASSERT_TRUE(follow->Following());
  ExpectColor(image->From, bg->Evaluate(0.5f), "top edge");
  ExpectColor(image->To, bg->Evaluate(1.0f), "bottom edge");
  // The gradient sits in From and To, while Color only tints it: white at 0.8 alpha.
  ExpectColor(image->Color, {1, 1, 1, 0.8f}, "tint");
  // Guards against a flat fill. The ends should be about (0.5, 0.45, 0.35) and (0.9, 0.7, 0.1).
  EXPECT_GT(glm::distance(image->From, image->To), 0.2f) << "the two ends differ";
  // A skin change fades the panel with the background.
  bg->ChangeBackground(engine::Texture::VerticalGradient({0.2f, 0.8f, 0.3f, 1}, {0.3f, 0.1f, 0.4f, 1}));
  // Part of the way through the fade the expected colour is whatever the background shows at that
  // moment, so the panel has to follow it frame by frame.
  w.h.StepSeconds(0.5);
  ExpectColor(image->To, bg->Evaluate(1.0f), "bottom edge halfway through the fade");
  w.h.StepSeconds(0.7);
  ExpectColor(image->From, bg->Evaluate(0.5f), "top edge after the fade");
  // Compared with the new texture's own bottom colour, which also proves that the background
  // finished its fade.
  ExpectColor(image->To, {0.3f, 0.1f, 0.4f, 1}, "bottom edge after the fade");
  // Switching the component off has to clear the tint at once; no frame is stepped before the
  // check.
  follow->SetEnabled(false);
  ExpectColor(image->Color, {1, 1, 1, 0}, "switched off: clear");
}

TEST(Backdrops, FullScreenBackdropsFollowTheBackgroundOrKeepTheirNavyWithoutOne) {
  for (bool withBackground : {true, false}) {
    UiWorld w;
    // Null in the second round, where the backdrop has nothing to follow and must keep its own
    // colours at full alpha instead of 0.8.
    Background* bg = withBackground ? AddBackground(w, {0.8f, 0.8f, 0.7f, 1}, {0.4f, 0.4f, 0.3f, 1}) : nullptr;
    w.main->Option->ShowImmediatly();
    w.h.Step(2);
    auto* tint = w.main->Option->Object().FindChild("Tint")->GetComponent<RoundedImage>();
    if (bg) {
      ExpectColor(tint->From, bg->Evaluate(0), "top");
      ExpectColor(tint->To, bg->Evaluate(1), "bottom");
      EXPECT_FLOAT_EQ(tint->Color.a, 0.8f);
    } else {
      EXPECT_LT(tint->From.r, 0.1f) << "the navy it was built with";
      EXPECT_FLOAT_EQ(tint->Color.a, 1.0f);
    }
  }
}

TEST(Backdrops, LowButtonIconsTakeTheBackgroundsColourAtTheirHeight) {
  UiWorld w;
  Background* bg = AddBackground(w, {0.9f, 0.9f, 0.9f, 1}, {0.1f, 0.3f, 0.5f, 1});
  w.main->CommonButtons->ShowImmediatly();
  w.h.Step(2);
  engine::SceneObject* iconObj = w.main->CommonButtons->OptionButton->ControlObject()->FindChild("Icon");
  auto* icon = iconObj->GetComponent<engine::Image>();
  auto* follow = iconObj->GetComponent<UIColorFromBackground>();
  ASSERT_NE(follow, nullptr);
  const float H = static_cast<float>(w.h.GetEngine().GetScreen().Height);
  // Screen y grows upwards while the gradient position counts from the top, hence the subtraction
  // from 1.
  const float yPos = 1 - iconObj->GetComponent<engine::RectTransform>()->ScreenRect().Center().y / H;
  EXPECT_GT(yPos, 0.8f) << "the row sits at the bottom";
  EXPECT_NEAR(follow->YPos(), yPos, 0.01f);
  ExpectColor(icon->Color, bg->Evaluate(yPos), "icon");
  bg->ChangeBackground(engine::Texture::VerticalGradient({0.2f, 0.2f, 0.2f, 1}, {0.6f, 0.1f, 0.3f, 1}));
  w.h.StepSeconds(1.2);
  ExpectColor(icon->Color, bg->Evaluate(yPos), "icon after a skin change");
  // Red goes from 0.2 at the top to 0.6 at the bottom, so at a height of 0.8 it is 0.2 + 0.8 * 0.4
  // = 0.52. The old skin would give only about 0.26 there.
  EXPECT_GT(icon->Color.r, 0.45f) << "the new skin's red bottom";
}

TEST(Backdrops, BannerFitOnlyOnScreensWithAShorterSafeArea) {
  for (bool notch : {false, true}) {
    UiWorld w;
    // The insets are set before the component exists, so it meets the shorter safe area from its
    // first frame.
    if (notch) w.h.GetEngine().GetScreen().SetInsets({0, 0, 80, 40});
    engine::SceneObject* parent = w.h.GetScene().CreateObject("Parent");
    parent->AddComponent<engine::RectTransform>();
    engine::SceneObject* o = w.h.GetScene().CreateObject("Fit", parent);
    auto* rt = o->AddComponent<engine::RectTransform>();
    rt->SizeDelta = {300, 300};
    o->AddComponent<ScreenSizeByBanner>();
    w.h.Step();
    EXPECT_EQ(rt->SizeDelta, glm::vec2(0.0f));
    // Without insets both anchors meet at 0.5, and with a zero SizeDelta the element has no
    // height. With them it spans from about 4% to 95% of its parent.
    EXPECT_FLOAT_EQ(rt->AnchorMin.y, notch ? 0.04187192f : 0.5f) << notch;
    EXPECT_FLOAT_EQ(rt->AnchorMax.y, notch ? 0.9458128f : 0.5f) << notch;
  }
}

}  // namespace
}  // namespace jamgrid::ui::testing
