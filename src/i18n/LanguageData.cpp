/*
 * Reads the language table from JSON into rows of one cell per language. LoadLanguageDataFile
 * reads the whole file and passes the text to ParseLanguageData, which checks the shape, then
 * builds one entry per row in file order. Faults in shape or type end the load with an error;
 * missing cells, unknown columns and repeated keys only add warnings.
 */
#include "i18n/LanguageData.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "engine/platform/AssetsDirectory.h"

namespace jamgrid {

namespace {
// One switch serves both Cell overloads: Entry and Str are const for the reading one and plain for
// the writing one. ParseLanguageData relies on a non-null cell for each language a column name
// maps to, so a new language needs a case here.
template <typename Entry, typename Str>
Str* CellOf(Entry& e, Language lan) {
  switch (lan) {
    case Language::EN: return &e.en;
    case Language::KO: return &e.ko;
    case Language::ZH_CHS: return &e.zhchs;
    case Language::ZH_CHT: return &e.zhcht;
    case Language::ES: return &e.es;
    case Language::PT: return &e.pt;
    case Language::RU: return &e.ru;
    case Language::DE: return &e.de;
    case Language::AR_XA: return &e.arXA;
    case Language::FR: return &e.fr;
    case Language::JA: return &e.ja;
    default: return nullptr;
  }
}

// Builds a fresh result with ok still false, so rows and warnings gathered before the failure are
// dropped.
LanguageDataLoad Fail(const std::string& source, const std::string& why) {
  LanguageDataLoad r;
  r.error = "language table " + source + ": " + why;
  return r;
}
}  // namespace

const std::string* LanguageDataEntry::Cell(Language lan) const {
  return CellOf<const LanguageDataEntry, const std::string>(*this, lan);
}

std::string* LanguageDataEntry::Cell(Language lan) { return CellOf<LanguageDataEntry, std::string>(*this, lan); }

LanguageDataLoad ParseLanguageData(const std::string& jsonText, const std::string& source) {
  using nlohmann::json;
  // With exceptions off, bad JSON comes back as a discarded value instead of a throw.
  json doc = json::parse(jsonText, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return Fail(source, "not valid JSON");
  if (!doc.is_object()) return Fail(source, "the top level must be an object");
  auto rows = doc.find("data");
  if (rows == doc.end() || !rows->is_array()) return Fail(source, "missing the \"data\" array of rows");

  LanguageDataLoad r;
  for (const char* name : {"SpreadSheetName", "WorkSheetName"}) {
    auto it = doc.find(name);
    if (it == doc.end()) continue;
    if (!it->is_string()) return Fail(source, std::string("\"") + name + "\" must be a string");
    (name[0] == 'S' ? r.table.SpreadSheetName : r.table.WorkSheetName) = it->get<std::string>();
  }

  std::set<std::string> seen;
  for (size_t i = 0; i < rows->size(); ++i) {
    const json& row = (*rows)[i];
    const std::string where = "row " + std::to_string(i);
    if (!row.is_object()) return Fail(source, where + " is not an object");
    auto key = row.find("key");
    if (key == row.end() || !key->is_string() || key->get<std::string>().empty())
      return Fail(source, where + " has no \"key\" string");
    LanguageDataEntry entry;
    entry.key = key->get<std::string>();
    const std::string named = where + " (\"" + entry.key + "\")";

    for (auto it = row.begin(); it != row.end(); ++it) {
      const std::string& member = it.key();
      if (member == "key") continue;
      // The name is checked before the value's type, so an unknown column may hold something other
      // than a string and still only warn.
      auto lan = LanguageFromColumnName(member);
      if (!lan) {
        r.warnings.push_back(named + ": unknown column \"" + member + "\" ignored");
        continue;
      }
      if (!it->is_string()) return Fail(source, named + ": cell \"" + member + "\" must be a string");
      *entry.Cell(*lan) = it->get<std::string>();
    }
    // An absent cell stays an empty string in the entry, with no text borrowed from another
    // language.
    for (Language lan : AllLanguages) {
      if (row.find(std::string(LanguageColumnName(lan))) == row.end())
        r.warnings.push_back(named + ": no \"" + std::string(LanguageColumnName(lan)) + "\" cell");
    }
    // The first row of a key is the one every lookup finds; later ones are dead weight.
    if (!seen.insert(entry.key).second)
      r.warnings.push_back(named + ": duplicate key, the first row with it wins");
    // Repeated rows are stored too, which keeps row positions equal to those in the file.
    r.table.data.push_back(std::move(entry));
  }
  r.ok = true;
  return r;
}

LanguageDataLoad LoadLanguageDataFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(path, "cannot be opened");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return Fail(path, "cannot be read");
  // An empty file arrives here as empty text and fails as invalid JSON.
  return ParseLanguageData(text.str(), path);
}

std::string DefaultLanguageDataPath() {
  return (engine::AssetsDirectory() / "i18n" / "language.json").string();
}

}  // namespace jamgrid
