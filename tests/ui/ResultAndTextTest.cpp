// The result screen's titles and stars, and every label fitting its box in every language.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>

#include "UiWorld.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "ui/CenterButtonsUI.h"
#include "ui/GameUI.h"
#include "ui/OptionUI.h"
#include "ui/ResultUI.h"
#include "ui/UITextLanguage.h"
#include "ui/TitleUI.h"
#include "ui/TitleTextUI.h"
#include "ui/SeparatorUI.h"
#include "ui/BasicUI.h"
#include "ui/CommonButtonsUI.h"
#include "ui/CommonPopupUI.h"
#include "ui/IndicatorUI.h"
#include "ui/LeftRightUI.h"

namespace jamgrid::ui::testing {
namespace {

// Plays the result screen and lays out labels in a UiWorld whose time moves only when a test steps
// it. The result tests pass a StageInfo from Stage to ShowResult, step until the animation is
// over, and read titles, stars and buttons on the way. The label tests show screens, switch
// through the languages and compare the size a text needs with its own rectangle, or its drawn
// area with the buttons around it. Text handed over already translated has to be set again after a
// language change.
StageInfo Stage(GameMode mode, int best) {
  StageInfo info;
  info.mode = mode;
  info.stage.name = "stage_x";
  info.stage.move = best;
  info.SetName = "Nowhere";
  info.StageIdx = 0;
  return info;
}

TEST(ResultTitles, TwoBasicClearsInARowNeverShowTheSameTitle) {
  UiWorld w;
  ResultUI* r = w.main->Result;
  // The pairs 5, 5 and 0, 0 and 2, 2 matter here: the same draw twice in a row must still lead to
  // two different titles.
  std::deque<int> draws{5, 5, 0, 0, 3, 2, 2};
  // Replaces the screen's random source with the scripted draws and checks the range it is asked
  // for. The loop below ends once the deque is empty, so it relies on a Basic clear taking a draw
  // through this hook.
  r->Random = [&](int lo, int hi) {
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 5);
    int v = draws.front();
    draws.pop_front();
    return v;
  };
  std::string previous;
  bool first = true;
  while (!draws.empty()) {
    r->ShowResult(Stage(GameMode::Basic, 3), 0, 3, nullptr);
    w.h.StepSeconds(1.0);
    ASSERT_FALSE(r->IsAnim());
    const std::string key = r->ClearTitleKey();
    // rfind with position 0 tests whether the key starts with the prefix.
    EXPECT_EQ(key.rfind("RESULT_GENIUS_", 0), 0u) << key;
    EXPECT_NE(key, previous);
    if (first) {
      EXPECT_NE(key, "RESULT_GENIUS_1") << "the first clear's title index is in 1..6";
    }
    first = false;
    previous = key;
    // The screen is hidden and given half a second before the next clear, so each round starts
    // from a closed screen.
    r->HideAnim();
    w.h.StepSeconds(0.5);
  }
}

TEST(ResultStars, ABestMoveClearWinsThreeStarsOneByOne) {
  UiWorld w;
  ResultUI* r = w.main->Result;
  // Four moves against a best of four. With a null callback the buttons come up without outside
  // help, as the last checks show.
  r->ShowResult(Stage(GameMode::Challenge, 4), 0, 4, nullptr);
  EXPECT_EQ(r->ClearTitleKey(), "RESULT_GENIUS");
  EXPECT_EQ(r->MoveText->Text(), "4");
  EXPECT_EQ(r->PerfectMoveText->Text(), "4");
  // Clear_Show, then Clear_Change and 0.6 s, then a star every 0.45 s.
  double t = 0;
  std::vector<double> starAt;
  int seen = 0;
  // The limit of four seconds ends the loop even if the animation never finishes; the checks below
  // then fail instead of the test hanging.
  while (t < 4.0 && r->IsAnim()) {
    w.h.Step();
    t += 1.0 / 60;
    // Notes the time at which the count rises. Two stars in the same step would leave one entry,
    // and the check for three entries would fail.
    if (r->StarsShown() > seen) {
      seen = r->StarsShown();
      starAt.push_back(t);
    }
  }
  ASSERT_EQ(starAt.size(), 3u);
  // 0.45 s is 27 steps of 1/60 s, and the tolerance of 0.04 s allows for a little over two steps.
  EXPECT_NEAR(starAt[1] - starAt[0], 0.45, 0.04);
  EXPECT_NEAR(starAt[2] - starAt[1], 0.45, 0.04);
  // Accepts the effect while it runs and after it has ended, when the clip is still the current
  // one.
  EXPECT_TRUE(r->AllStarAnim->IsPlaying() || r->AllStarAnim->CurrentClip() == "Clear_AllStar");
  EXPECT_FALSE(r->IsAnim());
  EXPECT_TRUE(r->NextButton->IsShow());
  EXPECT_TRUE(r->RestartButton->IsShow());
}

TEST(ResultStars, AClearFarOverTheBestWinsOneStarAndNoAllStarEffect) {
  UiWorld w;
  ResultUI* r = w.main->Result;
  r->ShowResult(Stage(GameMode::Challenge, 4), 0, 40, nullptr);
  EXPECT_EQ(r->ClearTitleKey(), "RESULT_EXCELLENT");
  ASSERT_TRUE(w.h.StepUntil([&] { return !r->IsAnim(); }, 400));
  EXPECT_EQ(r->StarsShown(), 1);
  EXPECT_NE(r->AllStarAnim->CurrentClip(), "Clear_AllStar");
}

TEST(ResultStars, TheCallbackDecidesWhenTheButtonsAppear) {
  UiWorld w;
  ResultUI* r = w.main->Result;
  ResultUI::ShowButtons show;
  // The callback keeps the function it is given instead of calling it, which holds the buttons
  // back until the test calls show.
  r->ShowResult(Stage(GameMode::Basic, 3), 0, 3, [&](ResultUI::ShowButtons s) { show = std::move(s); });
  w.h.StepSeconds(1.5);
  // Calling an empty std::function throws, so the test stops here if the callback has not run.
  ASSERT_TRUE(show);
  EXPECT_FALSE(r->NextButton->IsShow());
  show();
  w.h.StepSeconds(0.5);
  EXPECT_TRUE(r->NextButton->IsShow());
}

TEST(ResultTitles, KoreanAndJapaneseClearTitlesAreInEnglish) {
  UiWorld w;
  ResultUI* r = w.main->Result;
  // German is the counterexample: it shows the title in its own language, while Korean and
  // Japanese take the English text.
  for (Language lan : {Language::KO, Language::JA, Language::DE}) {
    w.language->ChangeLanguage(lan);
    r->ShowResult(Stage(GameMode::Challenge, 4), 0, 5, nullptr);
    const std::string expected =
        lan == Language::DE ? w.language->GetText("RESULT_EXCELLENT") : w.language->GetText(Language::EN, "RESULT_EXCELLENT");
    EXPECT_EQ(r->ClearText->Text(), expected) << LanguageMemberName(lan);
    w.h.StepSeconds(3.0);
    // The button's text follows the chosen language even for Korean and Japanese, unlike the
    // title.
    EXPECT_EQ(r->TextNext->Text(), w.language->GetText("RESULT_NEXT_THEME")) << "no next stage without a catalog";
    r->HideAnim();
    w.h.StepSeconds(0.5);
  }
}

// Every label with a text must fit its rectangle, shrinking at most to half its size, in every
// language and on a narrow and a wide screen.
TEST(LabelFit, EveryTextFitsInEveryLanguage) {
  // A fresh world is built for each screen size, so the labels are laid out for that size from the
  // start.
  for (auto [width, height] : {std::pair{1080, 2340}, std::pair{1920, 1080}}) {
    UiWorld w(width, height);
    // Show the screens whose labels start only when first shown.
    w.main->Option->ShowImmediatly();
    w.main->Language->ShowImmediatly();
    w.main->Popup->ShowPopup(Text("MESSAGE_DAILY_GIVEUP"), [] {}, [] {});
    w.h.Step(2);
    for (int i = 0; i < LanguageCount; ++i) {
      const auto lan = static_cast<Language>(i);
      w.language->ChangeLanguage(lan);
      // The popup receives finished text, not a key, so the message is looked up and shown again
      // for the new language.
      w.main->Popup->ShowPopup(Text("MESSAGE_DAILY_GIVEUP"), [] {}, [] {});
      int checked = 0;
      for (UITextLanguage* t : w.h.GetScene().FindObjectsOfType<UITextLanguage>(true)) {
        engine::Label* label = t->Label();
        if (!label) continue;
        t->SetText();  // also the labels of screens not yet shown
        if (label->Text().empty()) continue;
        ++checked;
        const engine::Rect r = label->Rect()->LocalRect();
        const glm::vec2 need = label->PreferredSize();
        const std::string where = std::string(LanguageMemberName(lan)) + " " + std::to_string(width) + " " +
                                  label->Object().Parent()->Name() + "/" + label->Object().Name() + " \"" +
                                  label->Text() + "\"";
        // One canvas unit of slack absorbs rounding in the measured size.
        EXPECT_LE(need.y, r.Height + 1) << where;
        // A wrapping label breaks its lines at the width of its box, so its height alone decides
        // whether it fits.
        if (!label->Wrap) {
          EXPECT_LE(need.x, r.Width + 1) << where;
        }
      }
      // Without this the test would also pass if no label with text had been found.
      EXPECT_GT(checked, 30) << "labels with text";
      // Set names, in the title bar with a stage number and on the theme items.
      std::vector<engine::Label*> named;
      for (UITextLanguage* t : w.h.GetScene().FindObjectsOfType<UITextLanguage>(true))
        if (t->Object().Name() == "Name" && t->Object().Parent()->Name() == "ThemeSample") named.push_back(t->Label());
      // The loop below uses named[0], so the theme item's label must have been found, and just
      // once.
      ASSERT_EQ(named.size(), 1u);
      for (const LanguageDataEntry& row : w.language->Data().data) {
        if (row.key.rfind("THEME_", 0) != 0) continue;
        for (engine::Label* label : {w.main->Title->TitleText, named[0]}) {
          auto* t = label->Object().GetComponent<UITextLanguage>();
          // The theme item gets its text through its key. The title bar gets the set name with a
          // two-digit stage number added, which makes the text longer than the name alone.
          if (label == named[0]) t->SetKey(row.key);
          else SetLabelText(label, w.language->GetText(row.key) + " 20");
          const glm::vec2 need = label->PreferredSize();
          const engine::Rect r = label->Rect()->LocalRect();
          EXPECT_LE(need.y, r.Height + 1) << LanguageMemberName(lan) << " " << row.key << " \"" << label->Text() << "\"";
          if (!label->Wrap) {
            EXPECT_LE(need.x, r.Width + 1) << LanguageMemberName(lan) << " " << row.key;
          }
        }
      }
    }
  }
}

// Where a label's text is drawn, in canvas units (x0, y0, x1, y1).
glm::vec4 TextBox(engine::Label* label) {
  glm::vec2 c[4];
  label->Rect()->CanvasCorners(c);
  // Corner 0 has the smallest x and y, corner 1 lies to its right and corner 2 opposite. In the
  // result x and y are the low edges, z and w the high ones.
  glm::vec4 r(std::min(c[0].x, c[3].x), std::min(c[0].y, c[1].y), std::max(c[1].x, c[2].x), std::max(c[2].y, c[3].y));
  const glm::vec2 need = label->PreferredSize();
  // A text that needs more than its box counts as filling the box and no more.
  const float w = std::min(need.x, r.z - r.x), h = std::min(need.y, r.w - r.y);
  // For a box from 100 to 500 and a text 120 wide, left alignment gives 100 to 220, right gives
  // 380 to 500 and centre gives 240 to 360.
  const float cx = label->AlignH == engine::TextAlignH::Left    ? r.x + w / 2
                   : label->AlignH == engine::TextAlignH::Right ? r.z - w / 2
                                                                 : (r.x + r.z) / 2;
  // The height is taken as centred whatever the horizontal alignment.
  const float cy = (r.y + r.w) / 2;
  return {cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
}

// No drawn text runs under a button it does not belong to, in any language, on each screen.
TEST(LabelFit, NoTextRunsUnderAnotherButton) {
  struct State {
    const char* name;
    std::function<void(MainUI&)> show;
  };
  const State states[] = {
      {"options", [](MainUI& m) { m.Option->ShowImmediatly(); }},
      {"languages", [](MainUI& m) { m.Language->ShowImmediatly(); }},
      {"stage top",
       [](MainUI& m) {
         m.Title->ShowImmediatly();
         m.CenterButtons->ShowImmediatly();
         m.CommonButtons->ShowImmediatly();
         m.LeftRightArrows->ShowImmediatly();
       }},
      {"play",
       [](MainUI& m) {
         m.Title->ShowImmediatly();
         m.RestartButton->ShowImmediatly();
         StageInfo info;
         info.mode = GameMode::Challenge;
         info.stage.move = 12;
         m.Hud->Init(info);
         m.Hud->ShowImmediatly();
       }},
      {"result",
       [](MainUI& m) {
         m.Title->ShowImmediatly();
         m.CommonButtons->ShowImmediatly();
         m.Result->RestartButton->ShowImmediatly();
         m.Result->NextButton->ShowImmediatly();
       }},
      {"message", [](MainUI& m) { m.Popup->ShowPopup(Text("MESSAGE_DAILY_GIVEUP"), [] {}, [] {}); }},
  };
  for (const State& state : states) {
    // A new world for each state, so screens shown for one state do not add labels or buttons to
    // the next.
    UiWorld w(1080, 1920);
    state.show(*w.main);
    w.h.Step(2);
    for (int i = 0; i < LanguageCount; ++i) {
      w.language->ChangeLanguage(static_cast<Language>(i));
      if (std::string(state.name) == "message") w.main->Popup->ShowPopup(Text("MESSAGE_DAILY_GIVEUP"), [] {}, [] {});
      std::vector<std::pair<engine::SceneObject*, glm::vec4>> controls;
      // Collected again for each language, after the new texts are in place.
      for (auto* b : w.h.GetScene().FindObjectsOfType<engine::Button>())
        if (auto* rt = b->Object().GetComponent<engine::RectTransform>()) {
          glm::vec2 c[4];
          rt->CanvasCorners(c);
          // Two opposite corners describe the button fully as long as it is not rotated.
          controls.push_back({&b->Object(), {c[0].x, c[0].y, c[2].x, c[2].y}});
        }
      int labels = 0;
      for (UITextLanguage* t : w.h.GetScene().FindObjectsOfType<UITextLanguage>()) {
        engine::Label* label = t->Label();
        if (!label || label->Text().empty()) continue;
        ++labels;
        const glm::vec4 box = TextBox(label);
        for (auto& [control, r] : controls) {
          // A label may lie on the button it belongs to, whether it is a descendant of that button
          // or sits on the same object.
          if (label->Object().IsDescendantOf(control) || &label->Object() == control) continue;
          // The areas must overlap by more than one unit in both directions. With a button
          // starting at x = 100, a text ending at 101 passes and one ending at 102 counts as
          // overlapping, if their heights overlap too.
          const bool overlap = box.x < r.z - 1 && box.z > r.x + 1 && box.y < r.w - 1 && box.w > r.y + 1;
          EXPECT_FALSE(overlap) << state.name << " " << LanguageMemberName(static_cast<Language>(i)) << " \""
                                << label->Text() << "\" runs under " << control->Parent()->Name() << "/"
                                << control->Name();
        }
      }
      // Shows that the state put some text on the screen, as an empty one would pass the overlap
      // check unnoticed.
      EXPECT_GT(labels, 0) << state.name;
    }
  }
}

}  // namespace
}  // namespace jamgrid::ui::testing
