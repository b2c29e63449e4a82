// The shipped language table: every key the game asks for, every cell a translation that keeps
// the English text's placeholders, tags and line breaks. And the parser's answers to bad files.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "i18n/LanguageData.h"
#include "engine/text/Utf8.h"

namespace jamgrid {
namespace {

// Keys that code asks for by name.
const char* const kRequiredKeys[] = {
    // message boxes
    "ERROR_FAIL_SYNC_TIME", "ERROR_DAILY_PLAYED", "ERROR_FAIL_SEND_RECORD", "ERROR_FAIL_SEND_UPDATERANK",
    "MESSAGE_DAILY_GIVEUP", "MESSAGE_QUIT", "ERROR_DEVICE_CLOCK_OFF", "GAME_SERVICES_SIGNED_OUT",
    "DAILY_TOP_LOAD_FAILED",
    // hints and the play screen
    "HINT_FIND_SOLUTION", "ERROR_FAIL_HINT", "GAME_HINT", "GAME_UNDO",
    // results
    "RESULT_EXCELLENT", "RESULT_NEXT_PUZZLE", "RESULT_NEXT_THEME", "RESULT_GENIUS", "RESULT_GENIUS_1",
    "RESULT_GENIUS_2", "RESULT_GENIUS_3", "RESULT_GENIUS_4", "RESULT_GENIUS_5", "RESULT_GENIUS_6",
    "RESULT_GENIUS_7", "DAILY_RESULT_EXCELLENT", "DAILY_RESULT_MY_BEST", "DAILY_RESULT_NEWRECORD",
    "DAILY_RESULT_WORLD_AVERAGE",
    // stage selection
    "SELECT_PUZZLE_BASIC_MODE", "SELECT_PUZZLE_CHALLENGE_MODE",
    // gift box
    "PRESENT_BUTTON_GET", "PRESENT_POPUP_DESC",
    // reminders
    "PUSH_DAILY_TITLE", "PUSH_DAILY_BODY", "PUSH_GIFT_TITLE", "PUSH_GIFT_BODY", "PUSH_RETURN_TITLE",
    "PUSH_RETURN_BODY",
    // review prompt
    "REVIEW_POPUP_TITLE", "REVIEW_POPUP_BODY", "REVIEW_POPUP_OK", "REVIEW_POPUP_NO", "REVIEW_POPUP_LATER",
    // titles of the stage sets
    "THEME_THE_EARTH", "THEME_MARS", "THEME_SATURN", "THEME_MERCURY", "THEME_PLUTO", "THEME_LUNAR",
    "THEME_SOLAR", "THEME_ORION", "THEME_CASSIOPEIA", "THEME_NEBULA", "THEME_ANDROMEDA", "THEME_BLACK_HOLE",
    "THEME_BIG_BANG", "THEME_SUPERNOVA",
    // the leaderboard and achievement screens, the link panel; achievement names
    "LEADERBOARD_TITLE", "LEADERBOARD_BASIC_CLEAR", "LEADERBOARD_CHALLENGE_STAR", "LEADERBOARD_YOUR_RANK",
    "LEADERBOARD_NO_SCORE", "ACHIEVEMENT_TITLE", "ACHIEVEMENT_UNLOCKED_COUNT", "GAME_SERVICES_UNAVAILABLE",
    "OPTION_LINK", "OPTION_LINK_OPEN", "LINK_TITLE", "LINK_CODE_DESC", "LINK_NEW_CODE", "LINK_ENTER_DESC",
    "LINK_JOIN", "LINK_CODE_PLACEHOLDER", "LINK_CODE_VALID", "LINK_CODE_SHORT", "LINK_DONE", "LINK_FAILED",
    "LINK_OFFLINE", "ACH_TUTORIAL_CLEAR", "ACH_SET_CLEAR", "ACH_SET_PERFECT", "ACH_DAILY_CLEAR_FIRST",
    "ACH_DAILY_CLEAR_5TH", "ACH_DAILY_CLEAR_10TH", "ACH_DAILY_SHARE", "ACH_DAILY_1ST", "ACH_DAILY_5PERCENT",
    "ACH_DAILY_10PERCENT",
    // difficulty grades: "DIFFICULTY_" + the grade's name in upper case
    "DIFFICULTY_EASY", "DIFFICULTY_NORMAL", "DIFFICULTY_HARD", "DIFFICULTY_EXPERT", "DIFFICULTY_MASTER",
};

// Cells that rightly read as in English: names of places and stars that these languages write
// the same way, and words those languages borrowed. Anything else equal to English is a cell
// nobody translated.
const std::map<std::string, std::set<std::string>> kSameAsEnglish = {
    {"POPUP_OK", {"pt", "de", "fr", "ja"}},
    {"TITLE_TUTORIAL", {"es", "pt", "de"}},
    {"THEME_MARS", {"de", "fr"}},
    {"THEME_SATURN", {"de"}},
    {"THEME_PLUTO", {"de"}},
    {"THEME_ORION", {"de", "fr"}},
    {"THEME_CASSIOPEIA", {"pt"}},
    {"THEME_ANDROMEDA", {"de"}},
    {"THEME_BIG_BANG", {"es", "pt", "fr"}},
    {"THEME_SUPERNOVA", {"es", "pt", "de", "fr"}},
    {"DIFFICULTY_EXPERT", {"fr"}},
    {"OPTION_NOTIFICATION", {"fr"}},
    {"SKIN_TITLE", {"de"}},
};

// A key with no entry in kSameAsEnglish has no exceptions at all. The sets hold column names, so
// an entry takes effect only if it is spelled exactly as LanguageColumnName returns it.
bool AllowedSameAsEnglish(const std::string& key, Language lan) {
  auto it = kSameAsEnglish.find(key);
  return it != kSameAsEnglish.end() && it->second.count(std::string(LanguageColumnName(lan)));
}

// Placeholders ("{0}", "{1:00}") in order of appearance.
std::vector<std::string> Placeholders(const std::string& s) {
  // Repeats are kept, so a cell that uses "{0}" twice does not match an English text that uses it
  // once. The whole text between the braces counts too: "{1:00}" and "{1}" are different
  // placeholders.
  std::vector<std::string> out;
  for (size_t i = s.find('{'); i != std::string::npos; i = s.find('{', i + 1)) {
    size_t end = s.find('}', i);
    // A '{' with no '}' after it adds nothing, and the search goes on from the next character.
    if (end != std::string::npos) out.push_back(s.substr(i, end - i + 1));
  }
  std::sort(out.begin(), out.end());  // word order may move them
  return out;
}

// Rich-text tags as written ("<color=#FFD54F>", "</color>"), and whether they nest properly.
std::vector<std::string> Tags(const std::string& s, bool& balanced) {
  // open is a stack of the names of tags not yet closed, innermost last. tags collects each tag in
  // text order, closing ones included.
  std::vector<std::string> tags, open;
  balanced = true;
  for (size_t i = s.find('<'); i != std::string::npos; i = s.find('<', i + 1)) {
    size_t end = s.find('>', i);
    // With no '>' after this '<' there is none after a later '<' either, so the scan can end here.
    if (end == std::string::npos) break;
    std::string tag = s.substr(i, end - i + 1);
    tags.push_back(tag);
    // tag holds at least '<' and '>', so tag[1] exists. The name is what follows "<" or "</" up to
    // the first '=', space or '>': "<color=#FFD54F>" and "</color>" both give "color", which lets
    // a closing tag be matched with its opener.
    std::string name = tag.substr(tag[1] == '/' ? 2 : 1);
    name = name.substr(0, name.find_first_of("= >"));
    if (tag[1] == '/') {
      // A closing tag must match the innermost open one. In "<b><i></b></i>" the "</b>" meets "i"
      // on top, so balanced turns false and stays so for the rest of the text. The stack is popped
      // even on a mismatch, and the check for empty keeps back() and pop_back() from running on an
      // empty vector.
      if (open.empty() || open.back() != name) balanced = false;
      if (!open.empty()) open.pop_back();
    } else if (name != "sprite") {
      // A sprite tag stands alone and has no closing partner. Pushed here, it would be left on the
      // stack and make the text count as unbalanced.
      open.push_back(name);
    }
  }
  if (!open.empty()) balanced = false;
  return tags;
}

// Both ends of the range are included, and one matching character is enough, so a cell may mix in
// Latin words, digits or tags. The text is decoded first because the ranges are code points, not
// UTF-8 bytes.
bool HasScript(const std::string& cell, char32_t from, char32_t to) {
  for (char32_t c : engine::Utf8ToUtf32(cell)) {
    if (c >= from && c <= to) return true;
  }
  return false;
}

// Whether the cell is written in its column's script at all (a column pasted from another
// language shows up here).
bool InOwnScript(const std::string& cell, Language lan) {
  // The two Chinese columns share one range, so they are told apart from other scripts but not
  // from each other. Japanese passes with kana or with ideographs alone, since a short label may
  // hold no kana. The remaining columns need at least one unaccented Latin letter.
  switch (lan) {
    case Language::KO: return HasScript(cell, 0xAC00, 0xD7A3);
    case Language::ZH_CHS:
    case Language::ZH_CHT: return HasScript(cell, 0x4E00, 0x9FFF);
    case Language::JA: return HasScript(cell, 0x3040, 0x30FF) || HasScript(cell, 0x4E00, 0x9FFF);
    case Language::RU: return HasScript(cell, 0x0400, 0x04FF);
    case Language::AR_XA: return HasScript(cell, 0x0600, 0x06FF);
    default: return HasScript(cell, 'A', 'Z') || HasScript(cell, 'a', 'z');
  }
}

// Counts line feeds plus one: "a\nb" has two lines, and an empty text has one.
size_t Lines(const std::string& s) { return std::count(s.begin(), s.end(), '\n') + 1; }

// Loads the shipped table once and shares it among the tests of this suite, which only read it.
// SetUp runs before each test and fails it with the loader's error if the load went wrong, so the
// test bodies can use Rows() without checking again.
class LanguageTable : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { load = new LanguageDataLoad(LoadLanguageDataFile(DefaultLanguageDataPath())); }
  static void TearDownTestSuite() {
    delete load;
    load = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(load->ok) << load->error; }
  static const std::vector<LanguageDataEntry>& Rows() { return load->table.data; }
  // Owned by the suite: created in SetUpTestSuite, freed in TearDownTestSuite, and null outside
  // that span.
  static LanguageDataLoad* load;
};
LanguageDataLoad* LanguageTable::load = nullptr;

TEST_F(LanguageTable, LoadsCleanlyWithUniqueKeys) {
  for (const std::string& w : load->warnings) ADD_FAILURE() << w;  // missing cells, stray columns, duplicates
  EXPECT_FALSE(Rows().empty());
}

TEST_F(LanguageTable, HoldsEveryKeyTheGameAsksFor) {
  std::set<std::string> keys;
  for (const LanguageDataEntry& row : Rows()) keys.insert(row.key);
  for (const char* key : kRequiredKeys) EXPECT_TRUE(keys.count(key)) << "missing key " << key;
  // The check also runs the other way: an exception whose key has left the table fails here, so
  // the list cannot outlive its rows.
  for (const auto& [key, columns] : kSameAsEnglish) EXPECT_TRUE(keys.count(key)) << "stale exception " << key;
}

TEST_F(LanguageTable, EveryCellIsFilledAndTranslated) {
  for (const LanguageDataEntry& row : Rows()) {
    for (Language lan : AllLanguages) {
      const std::string& cell = *row.Cell(lan);
      const std::string where = row.key + " / " + std::string(LanguageColumnName(lan));
      const bool blank = cell.find_first_not_of(" \t\n") == std::string::npos;
      EXPECT_FALSE(blank) << where << " is empty";
      // front() and back() below must not be called on an empty string, and a blank cell has
      // already been reported once.
      if (blank) continue;
      EXPECT_TRUE(cell.front() != ' ' && cell.back() != ' ' && cell.back() != '\n')
          << where << " has stray white space: \"" << cell << "\"";
      EXPECT_EQ(cell.find_first_of("\r\t"), std::string::npos) << where << ": line breaks are line feeds only";
      // English is the reference for the comparisons below and would fail as a copy of itself.
      if (lan == Language::EN) continue;
      const bool allowed = AllowedSameAsEnglish(row.key, lan);
      if (allowed) {
        // Keeps the list honest: an exception no longer needed must go.
        EXPECT_EQ(cell, row.en) << where << " is listed as reading as in English but does not";
      } else {
        // Only cells without an exception get the script check. An excepted cell equals the
        // English text, so a Japanese one, as for POPUP_OK, could fail it for its Latin letters.
        EXPECT_NE(cell, row.en) << where << " is a copy of the English text";
        EXPECT_TRUE(InOwnScript(cell, lan)) << where << " is not written in its language's script: " << cell;
      }
    }
  }
}

TEST_F(LanguageTable, TranslationsKeepPlaceholdersTagsAndLineBreaks) {
  for (const LanguageDataEntry& row : Rows()) {
    // One flag serves all the calls in this loop, as Tags sets it to true at its start. It has to
    // be tested before the next call overwrites it.
    bool balanced = true;
    const std::vector<std::string> enTags = Tags(row.en, balanced);
    EXPECT_TRUE(balanced) << row.key << " / en: tags do not nest";
    for (Language lan : AllLanguages) {
      const std::string& cell = *row.Cell(lan);
      const std::string where = row.key + " / " + std::string(LanguageColumnName(lan));
      EXPECT_EQ(Placeholders(cell), Placeholders(row.en)) << where;
      std::vector<std::string> tags = Tags(cell, balanced);
      EXPECT_TRUE(balanced) << where << ": tags do not nest";
      // Unlike placeholders, tags are compared in order and character for character, so a
      // translation that changes a colour value or swaps two tags fails.
      EXPECT_EQ(tags, enTags) << where;
      EXPECT_EQ(Lines(cell), Lines(row.en)) << where << ": " << cell;
    }
  }
}

// One malformed input: name labels a failure, json is the text to parse, and errorPart is a
// fragment that the error message must contain.
struct BadTable {
  const char* name;
  const char* json;
  const char* errorPart;
};

TEST(LanguageDataParse, RefusesMalformedTablesWithAClearReason) {
  const BadTable cases[] = {
      {"not JSON", "{\"data\": [", "not valid JSON"},
      {"not an object", "[1, 2]", "top level"},
      {"no rows", "{\"SpreadSheetName\": \"x\"}", "\"data\""},
      {"row not an object", "{\"data\": [\"GAME_HINT\"]}", "row 0"},
      {"row without a key", "{\"data\": [{\"en\": \"Hint\"}]}", "\"key\""},
      {"empty key", "{\"data\": [{\"key\": \"\", \"en\": \"Hint\"}]}", "\"key\""},
      {"cell not a string", "{\"data\": [{\"key\": \"GAME_HINT\", \"en\": 3}]}", "\"en\""},
      {"name not a string", "{\"WorkSheetName\": 1, \"data\": []}", "WorkSheetName"},
  };
  for (const BadTable& c : cases) {
    LanguageDataLoad r = ParseLanguageData(c.json, "test.json");
    EXPECT_FALSE(r.ok) << c.name;
    // A refused table hands back no rows, so a caller cannot go on with part of one.
    EXPECT_TRUE(r.table.data.empty()) << c.name;
    // The second argument of ParseLanguageData must turn up in the message, so that the reader
    // knows which source was refused.
    EXPECT_NE(r.error.find("test.json"), std::string::npos) << c.name << ": " << r.error;
    EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << c.name << ": " << r.error;
  }
  // A file that cannot be opened is reported through the same ok and error fields, with its path
  // in the message.
  LanguageDataLoad missing = LoadLanguageDataFile("/no/such/dir/language.json");
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.error.find("/no/such/dir/language.json"), std::string::npos);
}

// Unlike the malformed tables above, these flaws leave ok true. The first row has a column that is
// not known and lacks most languages, and the second repeats its key.
TEST(LanguageDataParse, LoadsImperfectRowsWithWarnings) {
  LanguageDataLoad r = ParseLanguageData(R"({"SpreadSheetName": "Texts", "WorkSheetName": "Language", "data": [
      {"key": "A", "en": "a", "ko": "가", "xx": "?"},
      {"key": "A", "en": "second"}]})",
                                         "t");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.table.SpreadSheetName, "Texts");
  EXPECT_EQ(r.table.WorkSheetName, "Language");
  // Both rows with key "A" are kept; the duplicate only causes a warning. This has to be an
  // ASSERT, because the lines below index into the rows.
  ASSERT_EQ(r.table.data.size(), 2u);
  EXPECT_EQ(r.table.data[0].ko, "가");
  // A missing cell reads as an empty string, which EveryCellIsFilledAndTranslated would report in
  // the shipped table.
  EXPECT_EQ(r.table.data[0].fr, "");
  // Looks for a fragment in any of the warnings, so their order, number and full wording are left
  // open.
  auto warned = [&](const std::string& part) {
    return std::any_of(r.warnings.begin(), r.warnings.end(),
                       [&](const std::string& w) { return w.find(part) != std::string::npos; });
  };
  EXPECT_TRUE(warned("unknown column \"xx\""));
  EXPECT_TRUE(warned("no \"fr\" cell"));
  EXPECT_TRUE(warned("duplicate key"));
}

}  // namespace
}  // namespace jamgrid
