// Arabic display form: the expected strings are written out by hand from the Unicode
// presentation-form tables, so a shaper that joins wrongly or orders wrongly shows up as a
// different code point sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "i18n/ArabicShaper.h"
#include "i18n/LanguageData.h"
#include "engine/text/Utf8.h"

namespace jamgrid {
namespace {

// باب (beh, alef, beh) and من (meem, noon).
constexpr const char* kBab = "\u0628\u0627\u0628";
constexpr const char* kMin = "\u0645\u0646";
// Display forms: beh isolated after a non-joining alef, alef final, beh initial; reversed.
const std::u32string kBabVisual = U"\uFE8F\uFE8E\uFE91";
// noon final, meem initial; reversed.
const std::u32string kMinVisual = U"\uFEE6\uFEE3";

std::u32string Shape(const std::string& text) { return engine::Utf8ToUtf32(ShapeArabicText(text)); }

TEST(ArabicShaper, EveryLineOfAMultiLineCellIsShapedAndReversedOnItsOwn) {
  // Lines keep their order top to bottom, the empty line survives, and each line is reversed
  // within itself only.
  const std::string cell = std::string(kBab) + "\n\n" + kMin + "\n";
  EXPECT_EQ(Shape(cell), kBabVisual + U"\n\n" + kMinVisual + U"\n");
}

TEST(ArabicShaper, JoinsLettersAndFormsTheLamAlefLigature) {
  // لا is one ligature glyph, with no filler left where the alef was.
  EXPECT_EQ(Shape("\u0644\u0627"), U"\uFEFB");
  // لغز: lam initial, ghain medial, zain final, displayed right to left.
  EXPECT_EQ(Shape("\u0644\u063A\u0632"), U"\uFEB0\uFED0\uFEDF");
}

TEST(ArabicShaper, KeepsLatinWordsDigitsAndPlaceholdersReadable) {
  // An embedded Latin word and a number stay left to right inside the right-to-left line.
  EXPECT_EQ(Shape(std::string(kMin) + " Jamgrid 42"), U"Jamgrid 42 " + kMinVisual);
  // A placeholder is one unit: never "}0{".
  EXPECT_EQ(Shape(std::string("{0} ") + kMin), kMinVisual + U" {0}");
  EXPECT_EQ(Shape(std::string(kMin) + " {1:00}"), U"{1:00} " + kMinVisual);
}

TEST(ArabicShaper, MirrorsBracketsSoTheyStillEncloseTheirWords) {
  EXPECT_EQ(Shape(std::string("(") + kMin + ")"), U"(" + kMinVisual + U")");
}

TEST(ArabicShaper, RichTextTagsStayAroundTheLettersTheyStyle) {
  // The coloured word moves to the right end with its tags around it.
  EXPECT_EQ(Shape(std::string("<color=#FFD54F>") + kMin + "</color> " + kBab),
            kBabVisual + U" <color=#FFD54F>" + kMinVisual + U"</color>");
  // A span over a line feed is closed and reopened, so each line nests on its own.
  EXPECT_EQ(Shape(std::string("<color=#F00>") + kBab + "\n" + kMin + "</color>"),
            U"<color=#F00>" + kBabVisual + U"</color>\n<color=#F00>" + kMinVisual + U"</color>");
  // An unpaired tag (an inline sprite) is kept whole.
  EXPECT_EQ(Shape(std::string("<sprite name=\"coin\"> ") + kMin), kMinVisual + U" <sprite name=\"coin\">");
  // A '<' that starts no tag is a character like any other.
  EXPECT_EQ(Shape(std::string("a < b ") + kMin), kMinVisual + U" a < b");
}

TEST(ArabicShaper, TextWithoutArabicAndEmptyTextPassThrough) {
  EXPECT_EQ(ShapeArabicText(""), "");
  EXPECT_EQ(ShapeArabicText("\n"), "\n");
  EXPECT_EQ(ShapeArabicText("12:34"), "12:34");
}

TEST(ArabicShaper, MalformedBytesBecomeReplacementCharactersWithoutLosingTheRest) {
  const std::string text = std::string("\xFF") + kMin;
  EXPECT_EQ(Shape(text), kMinVisual + U"\uFFFD");
}

TEST(ArabicShaper, EveryArabicCellOfTheTableComesOutFullyJoined) {
  LanguageDataLoad table = LoadLanguageDataFile(DefaultLanguageDataPath());
  ASSERT_TRUE(table.ok) << table.error;
  for (const LanguageDataEntry& row : table.table.data) {
    const std::u32string shaped = Shape(row.arXA);
    bool presentation = false;
    for (char32_t c : shaped) {
      presentation = presentation || (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
      // A base letter left over would be drawn unjoined. Hamza (U+0621) never joins and tatweel
      // (U+0640) is itself a joining stroke; both stay as they are.
      EXPECT_FALSE(c > 0x0621 && c <= 0x064A && c != 0x0640) << row.key << ": U+" << std::hex << unsigned(c);
    }
    EXPECT_TRUE(presentation) << row.key;
    EXPECT_EQ(std::count(shaped.begin(), shaped.end(), U'\n'), std::count(row.arXA.begin(), row.arXA.end(), '\n'))
        << row.key;
  }
}

}  // namespace
}  // namespace jamgrid
