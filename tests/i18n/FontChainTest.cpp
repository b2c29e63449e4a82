/*
 * Checks that text laid out with each language's font chain finds its glyphs in the expected
 * faces, that Arabic is joined and ordered correctly, and that lines wrap where they may. Fonts
 * builds the set for a language code, Column reads that language's cells from the shipped table,
 * and Lay sends one string through LayoutText; the tests then inspect the returned glyphs. A
 * glyph's cluster is the index of its character in the input, counted in code points, so a test
 * can pick a character and ask for its position, line or face.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/platform/AssetsDirectory.h"
#include "engine/text/FontSet.h"
#include "engine/text/TextLayout.h"
#include "engine/text/TextShaper.h"
#include "i18n/FontChain.h"

using namespace engine;

namespace {

// Returns a temporary. The tests bind it to a const reference, which keeps it alive until the end
// of that scope.
FontSet Fonts(const std::string& code) { return FontSet(jamgrid::FontChainFor(code)); }

// Every cell of one language column of the shipped table, as written there (logical order).
std::vector<std::string> Column(const std::string& code) {
  std::ifstream in(engine::AssetsDirectory() / "i18n" / "language.json");
  // A missing or malformed table makes parse throw, which fails the test instead of yielding an
  // empty column. Rows without a string for this language are skipped below.
  const nlohmann::json doc = nlohmann::json::parse(in);
  std::vector<std::string> out;
  for (const auto& row : doc["data"])
    if (row.contains(code) && row[code].is_string()) out.push_back(row[code].get<std::string>());
  return out;
}

// Lays out a single run at size 32. Tests that want wrapping pass a width; the others leave it at
// 0 and get their text on one line.
TextLayoutResult Lay(const std::string& text, const FontSet& fonts, float width = 0) {
  TextStyle style;
  style.size = 32;
  TextLayoutSettings settings;
  settings.width = width;
  return LayoutText({{text, style}}, fonts, settings);
}

// Pen x of the glyph of character `cluster` (the first one found).
float PenOf(const TextLayoutResult& r, uint32_t cluster) {
  for (const auto& g : r.glyphs)
    if (g.cluster == cluster) return g.pen.x;
  // The failure is recorded without stopping the test, so the 0 returned next is only a filler for
  // the caller's comparison.
  ADD_FAILURE() << "no glyph for character " << cluster;
  return 0;
}

}  // namespace

TEST(TextLanguageTest, EveryCellOfEveryLanguageHasAGlyphForEveryCharacter) {
  for (const std::string& code : jamgrid::LanguageCodes()) {
    const FontSet& fonts = Fonts(code);
    const auto cells = Column(code);
    // Guards against a wrong column name or an emptied table, with which the loop below would pass
    // without checking anything.
    ASSERT_GT(cells.size(), 50u) << code;
    int checked = 0;
    for (const std::string& cell : cells) {
      const TextLayoutResult r = Lay(cell, fonts);
      EXPECT_EQ(r.notdefCount, 0) << code << ": \"" << cell << "\"";
      // Counts the cells that produced glyphs. An empty cell has no missing glyph either, so
      // notdefCount alone could not tell a drawn column from a blank one.
      checked += !r.glyphs.empty();
    }
    EXPECT_GT(checked, 50) << code;
  }
}

TEST(TextLanguageTest, EachScriptIsDrawnByItsOwnFace) {
  struct Case {
    const char* code;
    const char* sample;
    const char* family;
  };
  const Case cases[] = {
      {"ko", "다시 시도", "Noto Sans CJK KR"},      {"zhchs", "重试", "Noto Sans CJK SC"},
      {"zhcht", "重試", "Noto Sans CJK TC"},         {"ja", "もう一度", "Noto Sans CJK JP"},
      {"ru", "Снова", "Noto Sans"},                  {"arXA", "مرة أخرى", "Noto Sans Arabic"},
      {"de", "Schließen", "Noto Sans"},
  };
  for (const Case& c : cases) {
    const TextLayoutResult r = Lay(c.sample, Fonts(c.code));
    ASSERT_FALSE(r.glyphs.empty()) << c.code;
    EXPECT_EQ(r.notdefCount, 0) << c.code;
    // Each glyph is checked, including those for spaces, so a space borrowed from another face
    // would fail too.
    for (const auto& g : r.glyphs) EXPECT_EQ(g.face->File().family, c.family) << c.code << " " << c.sample;
  }
  // Latin inside a CJK line stays in the CJK face (one look); a Korean name in an English line
  // falls back to the Korean face, kana to the Japanese one.
  const TextLayoutResult mixed = Lay("Jamgrid 다시", Fonts("en"));
  EXPECT_EQ(mixed.notdefCount, 0);
  EXPECT_EQ(mixed.glyphs.front().face->File().family, "Noto Sans");
  EXPECT_EQ(mixed.glyphs.back().face->File().family, "Noto Sans CJK KR");
  const TextLayoutResult kana = Lay("Jamgrid もう", Fonts("ru"));
  EXPECT_EQ(kana.glyphs.back().face->File().family, "Noto Sans CJK JP");
}

TEST(TextLanguageTest, LogicalArabicIsJoinedAndLaidOutRightToLeft) {
  const FontSet& fonts = Fonts("arXA");
  // beh yeh teh: every letter joins, so shaping picks initial, medial and final forms.
  const TextLayoutResult word = Lay("بيت", fonts);
  ASSERT_EQ(word.glyphs.size(), 3u);
  EXPECT_GT(PenOf(word, 0), PenOf(word, 1)) << "the first letter is on the right";
  EXPECT_GT(PenOf(word, 1), PenOf(word, 2));
  FontFace& face = fonts.Primary(false);
  // The glyphs the font maps the bare letters to. If shaping were skipped, the layout would return
  // exactly these, so finding one of them means a letter was left unjoined.
  std::set<uint32_t> nominal{face.GlyphIndex(U'ب'), face.GlyphIndex(U'ي'), face.GlyphIndex(U'ت')};
  for (const auto& g : word.glyphs) EXPECT_FALSE(nominal.count(g.glyph)) << "joined forms, not the isolated ones";

  // Digits inside Arabic keep their left-to-right order.
  const TextLayoutResult mixed = Lay("باقي 12", fonts);
  // Characters 0 to 3 are the Arabic word, 4 is the space, 5 and 6 are the digits. From left to
  // right the pens must therefore run 5, 6, then the word.
  EXPECT_LT(PenOf(mixed, 5), PenOf(mixed, 6)) << "1 before 2";
  EXPECT_LT(PenOf(mixed, 6), PenOf(mixed, 0)) << "the number on the left of the word that precedes it";
}

// The counterpart of the test above: the same word, already reversed and in presentation forms,
// must be recognised by its characters alone, since no setting marks it.
TEST(TextLanguageTest, DisplayFormArabicIsNeitherReorderedNorShapedAgain) {
  const FontSet& fonts = Fonts("arXA");
  // "بيت" as the language layer hands it over: final teh, medial yeh, initial beh, left to right.
  const std::string display = TextShaper::EncodeUtf8(U"\uFE96\uFEF4\uFE91");
  const TextLayoutResult r = Lay(display, fonts);
  ASSERT_TRUE(r.displayForm);
  ASSERT_EQ(r.glyphs.size(), 3u);
  FontFace& face = fonts.Primary(false);
  const char32_t forms[] = {0xFE96, 0xFEF4, 0xFE91};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(r.glyphs[i].cluster, i) << "kept in string order";
    EXPECT_EQ(r.glyphs[i].glyph, face.GlyphIndex(forms[i])) << "each presentation form drawn as itself";
    if (i) {
      EXPECT_GT(r.glyphs[i].pen.x, r.glyphs[i - 1].pen.x);
    }
  }
}

TEST(TextLanguageTest, TextMarkedVisualIsTakenAsItStands) {
  const FontSet& fonts = Fonts("arXA");
  TextStyle style;
  style.size = 32;
  TextLayoutSettings settings;
  // The input holds plain letters in logical order, which would normally be joined and reversed.
  // Only this flag prevents both, so the glyphs must be the nominal ones, running left to right.
  settings.visual = true;
  const TextLayoutResult r = LayoutText({{"بيت", style}}, fonts, settings);
  ASSERT_EQ(r.glyphs.size(), 3u);
  FontFace& face = fonts.Primary(false);
  const char32_t letters[] = {U'ب', U'ي', U'ت'};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(r.glyphs[i].cluster, i);
    EXPECT_EQ(r.glyphs[i].glyph, face.GlyphIndex(letters[i])) << "no joining applied";
  }
  EXPECT_LT(r.glyphs[0].pen.x, r.glyphs[2].pen.x) << "no reordering applied";
}

TEST(TextLanguageTest, WrappedDisplayFormArabicStartsOnTheFirstLine) {
  const FontSet& fonts = Fonts("arXA");
  // Two words in visual order: the second word (logically) on the left, the first on the right.
  const std::u32string first = U"\uFE91\uFEF4\uFE96";  // any run of forms serves as a word here
  const std::u32string second = U"\uFEE3\uFEAE\uFE93";
  const std::u32string visual = second + U" " + first;
  const TextLayoutResult whole = Lay(TextShaper::EncodeUtf8(visual), fonts);
  // At 70 percent of the full width one word fits but not both, so exactly one break is needed.
  const TextLayoutResult r = Lay(TextShaper::EncodeUtf8(visual), fonts, whole.lineWidths[0] * 0.7f);
  ASSERT_EQ(r.lineWidths.size(), 2u);
  for (const auto& g : r.glyphs) {
    // In the visual string the second word takes clusters 0 to 2, the space 3 and the first word 4
    // to 6, so the first word starts at 3 + 1 = 4. Breaking from the left, as for Latin, would put
    // it on the lower line.
    const bool inFirstWord = g.cluster >= second.size() + 1;
    EXPECT_EQ(g.line, inFirstWord ? 0 : 1) << "the logically first word leads";
  }
}

TEST(TextLanguageTest, WrappingBreaksAtSpacesAndBetweenCjkCharacters) {
  const TextLayoutResult latin = Lay("one two three four", Fonts("en"), 100);
  EXPECT_GE(latin.lineWidths.size(), 2u);
  // The half unit above the limit of 100 leaves room for rounding in the summed advances.
  for (float w : latin.lineWidths) EXPECT_LE(w, 100.5f);
  // The sentence has 17 characters and its full stop is number 16, counted from 0. A pen at x = 0
  // would mean that it opens a line.
  const TextLayoutResult cjk = Lay("今日の日付を確認できませんでした。", Fonts("ja"), 160);
  EXPECT_GE(cjk.lineWidths.size(), 3u);
  for (const auto& g : cjk.glyphs)
    if (g.cluster == 16) {
      EXPECT_NE(g.pen.x, 0.0f) << "the full stop never starts a line";
    }
}
