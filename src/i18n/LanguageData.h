#pragma once
// The language table: one row per text key, one cell per language. Rows come from
// assets/i18n/language.json: {"SpreadSheetName": "...", "WorkSheetName": "...", "data": [{"key":
// "GAME_HINT", "en": "Hint", "ko": "힌트", ...}, ...]}; a cell is a string and may hold line feeds
// and rich-text tags.
#include <string>
#include <vector>

#include "i18n/Language.h"

namespace jamgrid {

// Empty base of rows of tables imported from a spreadsheet.
struct SheetDataEntry {};

// One row: the key and one cell per language. A cell may hold several lines separated by line
// feeds and rich-text tags.
struct LanguageDataEntry : SheetDataEntry {
  std::string key;
  std::string en, ko, zhchs, zhcht, es, pt, ru, de, arXA, fr, ja;

  // The cell of `lan`; nullptr for a value outside the eleven languages.
  const std::string* Cell(Language lan) const;
  std::string* Cell(Language lan);
};

// A stored table generic over its row type. The two names record where the table was imported
// from; the game reads only `data`.
template <typename Row>
struct SheetData {
  std::string SpreadSheetName;
  std::string WorkSheetName;
  std::vector<Row> data;
};

using LanguageData = SheetData<LanguageDataEntry>;

struct LanguageDataLoad {
  bool ok = false;
  std::string error;                  // why nothing was loaded (file missing, not JSON, bad shape)
  std::vector<std::string> warnings;  // loaded anyway: missing cells, unknown columns, duplicate keys
  LanguageData table;
};

// Parses the table from JSON text; `source` names the text in messages.
LanguageDataLoad ParseLanguageData(const std::string& jsonText, const std::string& source);
// Reads and parses a table file.
LanguageDataLoad LoadLanguageDataFile(const std::string& path);
// The shipped table: i18n/language.json in the assets folder (engine::AssetsDirectory).
std::string DefaultLanguageDataPath();

}  // namespace jamgrid
