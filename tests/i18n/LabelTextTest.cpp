// What a label shows: substitutions, per-language sizes and spacing, fonts and display form.
#include <gtest/gtest.h>

#include "engine/platform/PreferenceStore.h"
#include "i18n/ArabicShaper.h"
#include "i18n/LabelText.h"
#include "i18n/LanguageManager.h"

namespace jamgrid {
namespace {

// Gives each test a manager with a one-row table and made-up font paths. The paths are only
// compared as strings, so no font has to be installed.
class LabelTextTest : public ::testing::Test {
 protected:
  // With empty preferences and no device locales the manager starts in English. Tests that never
  // call ChangeLanguage rely on that.
  LabelTextTest() : manager(prefs, Table(), [] { return std::vector<std::string>{}; }) {
    // Only these three languages get fonts. Japanese and German stay without a set, which the test
    // for missing fonts needs.
    for (Language lan : {Language::EN, Language::KO, Language::AR_XA}) {
      FontSet set;
      const std::string name(LanguageColumnName(lan));
      set.FontBasic = {name + " basic", "Regular", "/fonts/" + name + ".ttf", 0};
      set.FontBold = {name + " bold", "Bold", "/fonts/" + name + "-bold.ttf", 0};
      manager.SetFontSet(lan, set);
    }
  }

  static LanguageData Table() {
    LanguageData table;
    LanguageDataEntry row;
    row.key = "RESULT_EXCELLENT";
    // Tags each column with its own name, so text taken from the wrong column shows up in a
    // failure. English, Korean and Arabic are then overwritten with real texts.
    for (Language lan : AllLanguages) *row.Cell(lan) = "Excellent [" + std::string(LanguageColumnName(lan)) + "]";
    row.en = "Excellent!";
    row.ko = "훌륭해요!";
    row.arXA = "ممتاز!";
    table.data.push_back(row);
    return table;
  }

  // Must stay declared before manager: members are built in declaration order, and the manager's
  // constructor takes the store.
  engine::MemoryPreferenceStore prefs;
  LanguageManager manager;
};

TEST_F(LabelTextTest, ASubstitutionShowsTheTargetLanguagesTextSizeSpacingAndFont) {
  manager.ChangeLanguage(Language::KO);
  LabelSettings label;
  label.key = "RESULT_EXCELLENT";
  label.useSize = true;
  label.defaultSize = 40;
  label.otherSize = {{Language::KO, 30}, {Language::EN, 44}};
  label.useSpacing = true;
  label.defaultSpacing = 0;
  label.otherSpacing = {{Language::KO, -5}, {Language::EN, 2}};
  label.fontType = FontType::Bold;
  // With Korean active the first pair does not apply, the second gives English, and the third,
  // also for Korean, is never reached.
  label.languageReplace = {{Language::JA, Language::EN}, {Language::KO, Language::EN}, {Language::KO, Language::FR}};

  LabelAppearance shown = ResolveLabel(label, manager);
  EXPECT_EQ(shown.lan, Language::EN);  // the first matching substitution
  EXPECT_EQ(shown.text, "Excellent!");
  // English's own entry, neither Korean's 30 nor the default 40: sizes are looked up after the
  // substitution, and so are spacing and font.
  EXPECT_EQ(shown.size, 44);
  EXPECT_EQ(shown.spacing, 2);
  ASSERT_NE(shown.font, nullptr);
  EXPECT_EQ(shown.font->file, "/fonts/en-bold.ttf");
  EXPECT_EQ(shown.fontSet, manager.GetFontSet(Language::EN));

  // Without the substitution the label is Korean throughout.
  label.languageReplace.clear();
  shown = ResolveLabel(label, manager);
  EXPECT_EQ(shown.lan, Language::KO);
  EXPECT_EQ(shown.text, "훌륭해요!");
  EXPECT_EQ(shown.size, 30);
  EXPECT_EQ(shown.spacing, -5);
  EXPECT_EQ(shown.font->file, "/fonts/ko-bold.ttf");
}

TEST_F(LabelTextTest, TheLastSizeOrSpacingForALanguageWinsAndDefaultsFillTheRest) {
  manager.ChangeLanguage(Language::DE);
  LabelSettings label;
  label.useSize = true;
  label.defaultSize = 36;
  // German is listed twice, so 28 is overridden by 26. Spacing has an entry for French only, so
  // German gets the default 3.
  label.otherSize = {{Language::DE, 28}, {Language::FR, 30}, {Language::DE, 26}};
  label.useSpacing = true;
  label.defaultSpacing = 3;
  label.otherSpacing = {{Language::FR, 1}};
  LabelAppearance shown = ResolveLabel(label, manager);
  EXPECT_EQ(shown.size, 26);
  EXPECT_EQ(shown.spacing, 3);
  // The defaults and lists stay filled in, yet with the switches off the result holds no value,
  // which is distinct from a size or spacing of 0.
  label.useSize = label.useSpacing = false;
  shown = ResolveLabel(label, manager);
  EXPECT_FALSE(shown.size.has_value());
  EXPECT_FALSE(shown.spacing.has_value());
}

// Removes one source of text after another from the same label, so each step shows what the next
// one in line supplies.
TEST_F(LabelTextTest, TextComesFromTheProviderTheKeyOrStaysAsItIs) {
  LabelSettings label;
  label.key = "RESULT_EXCELLENT";
  label.textDel = [] { return std::string("12:34"); };
  EXPECT_EQ(ResolveLabel(label, manager).text, "12:34");  // the provider wins over the key
  label.textDel = nullptr;
  EXPECT_EQ(ResolveLabel(label, manager).text, "Excellent!");
  label.key.clear();
  EXPECT_FALSE(ResolveLabel(label, manager).text.has_value());  // keeps the scene's text
  label.key = "NO_SUCH_KEY";
  // An unknown key gives an empty text, not an absent one: the label is blanked, whereas a label
  // without a key keeps what it has.
  EXPECT_EQ(ResolveLabel(label, manager).text, "");
}

// The two cases differ in fontSet. A language without fonts has neither font nor set, while
// FontType::None leaves out the font but still reports the language's set.
TEST_F(LabelTextTest, FontTypeNoneOrALanguageWithoutFontsKeepsTheLabelsFont) {
  manager.ChangeLanguage(Language::JA);  // no font set given for Japanese
  LabelSettings label;
  label.fontType = FontType::Basic;
  LabelAppearance shown = ResolveLabel(label, manager);
  EXPECT_EQ(shown.font, nullptr);
  EXPECT_EQ(shown.fontSet, nullptr);
  manager.ChangeLanguage(Language::EN);
  label.fontType = FontType::None;
  shown = ResolveLabel(label, manager);
  EXPECT_EQ(shown.font, nullptr);
  EXPECT_NE(shown.fontSet, nullptr);
}

TEST_F(LabelTextTest, AKeyGivesDisplayReadyTextAndTheLanguagesFonts) {
  LabelText text = GetLabelText(manager, "RESULT_EXCELLENT");
  EXPECT_EQ(text.text, "Excellent!");
  EXPECT_FALSE(text.displayForm);
  EXPECT_EQ(text.fontSet, manager.GetFontSet(Language::EN));

  manager.ChangeLanguage(Language::AR_XA);
  text = GetLabelText(manager, "RESULT_EXCELLENT");
  EXPECT_EQ(text.lan, Language::AR_XA);
  EXPECT_EQ(text.text, ShapeArabicText("ممتاز!"));
  // Shows that shaping really changed the text. Without this check, a shaper that returned its
  // input would satisfy the comparison above.
  EXPECT_NE(text.text, "ممتاز!");
  EXPECT_TRUE(text.displayForm);
  ASSERT_NE(text.fontSet, nullptr);
  EXPECT_EQ(text.fontSet->FontBasic.file, "/fonts/arXA.ttf");
  LabelSettings label;
  label.key = "RESULT_EXCELLENT";
  // Both routes to a label's text must report display form, because a layout that took shaped text
  // for logical text could reorder it again.
  EXPECT_TRUE(ResolveLabel(label, manager).displayForm);
}

}  // namespace
}  // namespace jamgrid
