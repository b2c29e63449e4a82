// Font sets found through fontconfig: every language gets fonts that can draw every text the
// table holds for it, as it will be drawn (Arabic in display form).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/platform/PreferenceStore.h"
#include "i18n/ArabicShaper.h"
#include "i18n/FontSet.h"
#include "i18n/LanguageData.h"
#include "i18n/LanguageManager.h"

namespace jamgrid {
namespace {

// Makes a failure readable: a missing 한 prints as " U+D55C" instead of a character the terminal
// may not be able to show. An empty string gives an empty result, which the coverage test compares
// against.
std::string CodePoints(const std::u32string& s) {
  std::string out;
  char buf[16];
  for (char32_t c : s) {
    std::snprintf(buf, sizeof buf, " U+%04X", static_cast<unsigned>(c));
    out += buf;
  }
  return out;
}

class FontSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so machines without these fonts
    // report skipped tests, not failures.
    if (!locator.HasAnyNotoFont()) GTEST_SKIP() << "fontconfig finds no Noto font (install fonts-noto-core)";
  }
  FontLocator locator;
};

TEST_F(FontSetTest, EveryLanguageHasFontsCoveringAllOfItsTexts) {
  LanguageDataLoad table = LoadLanguageDataFile(DefaultLanguageDataPath());
  ASSERT_TRUE(table.ok) << table.error;
  for (Language lan : AllLanguages) {
    SCOPED_TRACE(std::string(LanguageDisplayName(lan)));
    FontSetLookup lookup = locator.FindFontSet(lan);
    ASSERT_TRUE(lookup.set.has_value()) << lookup.error;
    // Refers into lookup, which has to stay alive while the set is used.
    const FontSet& set = *lookup.set;
    EXPECT_FALSE(set.FontBasic.file.empty());
    EXPECT_FALSE(set.FontBold.file.empty());
    EXPECT_EQ(set.Families().front(), set.FontBasic.family);
    std::string all;
    for (const LanguageDataEntry& row : table.table.data) {
      const std::string& cell = *row.Cell(lan);
      // Arabic is shaped first because the presentation forms, not the base letters of the table,
      // are the characters that will be drawn.
      all += (lan == Language::AR_XA ? ShapeArabicText(cell) : cell) + "\n";
    }
    EXPECT_EQ(CodePoints(locator.MissingCharacters(set, all, false)), "");
    EXPECT_EQ(CodePoints(locator.MissingCharacters(set, all, true)), "") << "bold";
  }
}

// Covered characters and the line feed are left out of the result, and the rest keep the order of
// their first appearance: 한 occurs twice but is listed once, before か.
TEST_F(FontSetTest, ACoverageGapIsReportedOnce) {
  FontSetLookup latin = locator.FindFontSet(Language::EN);
  ASSERT_TRUE(latin.set.has_value()) << latin.error;
  // The Latin set has no Hangul and no kana; each missing character is named once.
  EXPECT_EQ(locator.MissingCharacters(*latin.set, "a한b한\nか"), U"한か");
  // A font file that can't be opened counts as covering nothing.
  EXPECT_FALSE(locator.Covers(FontAsset{"none", "", "/no/such/font.ttf", 0}, U'a'));
}

TEST_F(FontSetTest, UnknownFamiliesAreNotSubstituted) {
  // Fontconfig normally answers an unknown name with its closest match, so Find has to reject a
  // result of another family.
  EXPECT_FALSE(locator.Find("Jamgrid No Such Family", false).has_value());
}

TEST_F(FontSetTest, TheManagerLoadsASetForEveryLanguage) {
  engine::MemoryPreferenceStore prefs;
  std::vector<std::string> errors;
  LanguageManager manager(prefs, {}, [] { return std::vector<std::string>{}; },
                          [&](LanguageManager::LogLevel, const std::string& text) { errors.push_back(text); });
  EXPECT_EQ(manager.LoadFontSets(locator), 0);
  // The message is evaluated only if the check fails, so front() is not called on an empty vector.
  EXPECT_TRUE(errors.empty()) << errors.front();
  for (Language lan : AllLanguages) EXPECT_NE(manager.GetFontSet(lan), nullptr) << LanguageDisplayName(lan);
  // CJK languages take their own regional faces.
  EXPECT_EQ(manager.GetFontSet(Language::JA)->FontBasic.family, "Noto Sans CJK JP");
  EXPECT_EQ(manager.GetFontSet(Language::ZH_CHT)->FontBasic.family, "Noto Sans CJK TC");
}

}  // namespace
}  // namespace jamgrid
