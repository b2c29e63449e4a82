// The result screen's titles and stars, and every label fitting its box in every language.
#include <gtest/gtest.h>

#include <deque>

#include "UiWorld.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "ui/OptionUI.h"
#include "ui/ResultUI.h"
#include "ui/SharedWidgets.h"
#include "ui/UITextLanguage.h"

namespace jamgrid::ui::testing {
namespace {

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
  std::deque<int> draws{5, 5, 0, 0, 3, 2, 2};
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
    EXPECT_EQ(key.rfind("RESULT_GENIUS_", 0), 0u) << key;
    EXPECT_NE(key, previous);
    if (first) {
      EXPECT_NE(key, "RESULT_GENIUS_1") << "the first clear's title index is in 1..6";
    }
    first = false;
    previous = key;
    r->HideAnim();
    w.h.StepSeconds(0.5);
  }
}

TEST(ResultStars, ABestMoveClearWinsThreeStarsOneByOne) {
  UiWorld w;
  ResultUI* r = w.main->Result;
  r->ShowResult(Stage(GameMode::Challenge, 4), 0, 4, nullptr);
  EXPECT_EQ(r->ClearTitleKey(), "RESULT_GENIUS");
  EXPECT_EQ(r->MoveText->Text(), "4");
  EXPECT_EQ(r->PerfectMoveText->Text(), "4");
  // Clear_Show, then Clear_Change and 0.6 s, then a star every 0.45 s.
  double t = 0;
  std::vector<double> starAt;
  int seen = 0;
  while (t < 4.0 && r->IsAnim()) {
    w.h.Step();
    t += 1.0 / 60;
    if (r->StarsShown() > seen) {
      seen = r->StarsShown();
      starAt.push_back(t);
    }
  }
  ASSERT_EQ(starAt.size(), 3u);
  EXPECT_NEAR(starAt[1] - starAt[0], 0.45, 0.04);
  EXPECT_NEAR(starAt[2] - starAt[1], 0.45, 0.04);
  EXPECT_TRUE(r->AllStarAnim->IsPlaying() || r->AllStarAnim->Current() == "Clear_AllStar");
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
  EXPECT_NE(r->AllStarAnim->Current(), "Clear_AllStar");
}

TEST(ResultStars, TheCallbackDecidesWhenTheButtonsAppear) {
  UiWorld w;
  ResultUI* r = w.main->Result;
  ResultUI::ShowButtons show;
  r->ShowResult(Stage(GameMode::Basic, 3), 0, 3, [&](ResultUI::ShowButtons s) { show = std::move(s); });
  w.h.StepSeconds(1.5);
  ASSERT_TRUE(show);
  EXPECT_FALSE(r->NextButton->IsShow());
  show();
  w.h.StepSeconds(0.5);
  EXPECT_TRUE(r->NextButton->IsShow());
}

TEST(ResultTitles, KoreanAndJapaneseClearTitlesAreInEnglish) {
  UiWorld w;
  ResultUI* r = w.main->Result;
  for (Language lan : {Language::KO, Language::JA, Language::DE}) {
    w.language->ChangeLanguage(lan);
    r->ShowResult(Stage(GameMode::Challenge, 4), 0, 5, nullptr);
    const std::string expected =
        lan == Language::DE ? w.language->GetText("RESULT_EXCELLENT") : w.language->GetText(Language::EN, "RESULT_EXCELLENT");
    EXPECT_EQ(r->ClearText->Text(), expected) << LanguageMemberName(lan);
    w.h.StepSeconds(3.0);
    EXPECT_EQ(r->TextNext->Text(), w.language->GetText("RESULT_NEXT_THEME")) << "no next stage without a catalog";
    r->HideAnim();
    w.h.StepSeconds(0.5);
  }
}

// Every label with a text must fit its rectangle, shrinking at most to half its size, in every
// language and on a narrow and a wide screen.
TEST(LabelFit, EveryTextFitsInEveryLanguage) {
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
        EXPECT_LE(need.y, r.Height + 1) << where;
        if (!label->Wrap) {
          EXPECT_LE(need.x, r.Width + 1) << where;
        }
      }
      EXPECT_GT(checked, 30) << "labels with text";
      // Set names, in the title bar with a stage number and on the theme items.
      std::vector<engine::Label*> named;
      for (UITextLanguage* t : w.h.GetScene().FindObjectsOfType<UITextLanguage>(true))
        if (t->Object().Name() == "Name" && t->Object().Parent()->Name() == "ThemeSample") named.push_back(t->Label());
      ASSERT_EQ(named.size(), 1u);
      for (const LanguageDataEntry& row : w.language->Data().data) {
        if (row.key.rfind("THEME_", 0) != 0) continue;
        for (engine::Label* label : {w.main->Title->TitleText, named[0]}) {
          auto* t = label->Object().GetComponent<UITextLanguage>();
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

}  // namespace
}  // namespace jamgrid::ui::testing
