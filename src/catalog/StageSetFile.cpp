/*
 * Converts stage sets and the catalog manifest between JSON text and their structs, and reads or
 * writes the whole catalog in a folder. Reading goes from the manifest to each file it names, then
 * through the JSON parser and member-by-member checks into a StageSet. Inside the parsing helpers
 * a problem is thrown with the path of the bad member; ParseSet and ParseManifest catch it and
 * return an empty optional with an error text. Writing goes the other way and puts the manifest
 * last. Error pointers may be null.
 */
#include "catalog/StageSetFile.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/platform/AssetsDirectory.h"

namespace jamgrid {

const char* StageSetDifficultyName(StageSetDifficulty d) {
  switch (d) {
    case StageSetDifficulty::Easy:
      return "Easy";
    case StageSetDifficulty::Normal:
      return "Normal";
    case StageSetDifficulty::Hard:
      return "Hard";
    case StageSetDifficulty::Expert:
      return "Expert";
    case StageSetDifficulty::Master:
      return "Master";
  }
  // Reached only by a value outside the enumerators, such as one cast from an int.
  return "Easy";
}

// Tries each value against StageSetDifficultyName, so the spelling lives in one place. This needs
// the enumerators to stay contiguous from 0 with Master last. Case matters: "easy" is not found.
std::optional<StageSetDifficulty> StageSetDifficultyFromName(const std::string& name) {
  for (int i = 0; i <= static_cast<int>(StageSetDifficulty::Master); ++i) {
    auto d = static_cast<StageSetDifficulty>(i);
    if (name == StageSetDifficultyName(d)) return d;
  }
  return std::nullopt;
}

namespace StageSetFile {
namespace {

using nlohmann::ordered_json;

// Thrown inside this file only, with a path to the offending member; turned into an error text.
struct FormatError {
  std::string text;
};

// Never returns, so callers can use the checked value straight after the test.
[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw FormatError{where + ": " + what}; }

// The reference points into obj, so the parsed document must outlive it.
const ordered_json& Member(const ordered_json& obj, const char* name, const std::string& where) {
  auto it = obj.find(name);
  if (it == obj.end()) Fail(where, std::string("missing \"") + name + "\"");
  return *it;
}

std::string String(const ordered_json& obj, const char* name, const std::string& where) {
  const ordered_json& v = Member(obj, name, where);
  if (!v.is_string()) Fail(where + "." + name, "expected a string");
  return v.get<std::string>();
}

// A number written as 3.0 is refused, since the parser stores it as floating point. Reading into
// 64 bits first lets 2147483648 be reported as out of range instead of wrapping.
int32_t Int(const ordered_json& v, const std::string& where) {
  if (!v.is_number_integer()) Fail(where, "expected an integer");
  auto n = v.get<int64_t>();
  if (n < INT32_MIN || n > INT32_MAX) Fail(where, "integer out of range");
  return static_cast<int32_t>(n);
}

// All four channels are required, alpha included. Whole numbers and fractions are both accepted,
// and their range is not checked.
Color ReadColor(const ordered_json& v, const std::string& where) {
  if (!v.is_array() || v.size() != 4) Fail(where, "expected [r, g, b, a]");
  float c[4];
  for (size_t i = 0; i < 4; ++i) {
    if (!v[i].is_number()) Fail(where, "colour channels must be numbers");
    c[i] = v[i].get<float>();
  }
  return {c[0], c[1], c[2], c[3]};
}

std::vector<Move> ReadMoves(const ordered_json& v, const std::string& where) {
  if (!v.is_array()) Fail(where, "expected a list of [index, delta]");
  std::vector<Move> moves;
  moves.reserve(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    const std::string at = where + "[" + std::to_string(i) + "]";
    // The size is tested before the two elements are read. The position goes into the error path,
    // as in "stages[4].solution[2]".
    if (!v[i].is_array() || v[i].size() != 2) Fail(at, "expected [index, delta]");
    moves.emplace_back(Int(v[i][0], at), Int(v[i][1], at));
  }
  return moves;
}

// The hash travels as text because many JSON tools hold numbers as doubles, which are exact only
// up to 2^53.
uint64_t ReadStateHash(const ordered_json& v, const std::string& where) {
  if (!v.is_string()) Fail(where, "expected a decimal string");
  const std::string text = v.get<std::string>();
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so the end check is what refuses "12x".
  // A value over 64 bits sets ec, and so does a minus sign, as the target is unsigned.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
    Fail(where, "\"" + text + "\" is not a 64-bit decimal number");
  }
  return value;
}

ordered_json WriteMoves(const std::vector<Move>& moves) {
  // Starts as an explicit array: a default value is null, and an empty move list would be written
  // as null, which ReadMoves refuses.
  ordered_json list = ordered_json::array();
  for (const Move& m : moves) list.push_back({m.index, m.delta});
  return list;
}

// Four numbers in braces become an array in the order ReadColor expects.
ordered_json WriteColor(const Color& c) { return {c.r, c.g, c.b, c.a}; }

// Members read through String or Member are required; those behind a contains test keep the
// struct's defaults. The set's name is not in the JSON and is filled in by ParseSet.
StageSet ParseSetJson(const ordered_json& root) {
  if (!root.is_object()) Fail("top level", "expected an object");
  StageSet set;
  set.key = String(root, "key", "set");
  set.shownName = String(root, "shownName", "set");
  set.languageKey = String(root, "languageKey", "set");
  set.analyticsKey = String(root, "analyticsKey", "set");
  const std::string difficulty = String(root, "difficulty", "set");
  auto d = StageSetDifficultyFromName(difficulty);
  if (!d) Fail("set.difficulty", "unknown difficulty \"" + difficulty + "\"");
  set.difficulty = *d;
  // The contains test has to come first: root is const, and [] on a const object requires the key
  // to exist. Without the member the count stays 1.
  if (root.contains("skinRepeatCount")) set.skinRepeatCount = Int(root["skinRepeatCount"], "set.skinRepeatCount");
  if (root.contains("ThemeUILeftColor")) set.ThemeUILeftColor = ReadColor(root["ThemeUILeftColor"], "set.ThemeUILeftColor");
  if (root.contains("ThemeUIRightColor")) {
    set.ThemeUIRightColor = ReadColor(root["ThemeUIRightColor"], "set.ThemeUIRightColor");
  }
  const ordered_json& stages = Member(root, "stages", "set");
  if (!stages.is_array()) Fail("set.stages", "expected a list");
  for (size_t i = 0; i < stages.size(); ++i) {
    const std::string where = "stages[" + std::to_string(i) + "]";
    const ordered_json& s = stages[i];
    if (!s.is_object()) Fail(where, "expected an object");
    StageAsset asset;
    asset.name = String(s, "name", where);
    asset.stage = String(s, "stage", where);
    asset.move = Int(Member(s, "move", where), where + ".move");
    asset.solution = ReadMoves(Member(s, "solution", where), where + ".solution");
    // Optional: a stage without it has an empty list of other states.
    if (s.contains("otherStates")) {
      const ordered_json& others = s["otherStates"];
      if (!others.is_array()) Fail(where + ".otherStates", "expected a list");
      for (size_t j = 0; j < others.size(); ++j) {
        const std::string at = where + ".otherStates[" + std::to_string(j) + "]";
        if (!others[j].is_object()) Fail(at, "expected an object");
        StateForHint state;
        state.stateHash = ReadStateHash(Member(others[j], "stateHash", at), at + ".stateHash");
        state.solution = ReadMoves(Member(others[j], "solution", at), at + ".solution");
        asset.otherStates.push_back(std::move(state));
      }
    }
    set.stages.push_back(std::move(asset));
  }
  return set;
}

// Binary mode keeps the bytes as stored. An empty file is not an error here; it gives "", which
// the JSON parser then rejects.
std::optional<std::string> ReadText(const std::filesystem::path& file, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (error) *error = file.string() + ": cannot open the file";
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    if (error) *error = file.string() + ": read failed";
    return std::nullopt;
  }
  return text.str();
}

// Writes a neighbouring .tmp file and renames it over the target, so a write that fails halfway
// leaves the existing file as it was.
bool WriteText(const std::filesystem::path& file, const std::string& text, std::string* error) {
  std::filesystem::path temp = file;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    // Pushes buffered bytes out before the test, so a full disk shows up here. The stream closes
    // at the end of this block, before the rename, which some platforms refuse for an open file.
    out.flush();
    if (!out) {
      if (error) *error = temp.string() + ": write failed";
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    if (error) *error = file.string() + ": " + ec.message();
    return false;
  }
  return true;
}

std::optional<StageSet> ReadSetFile(const std::filesystem::path& dir, const std::string& fileName,
                                    std::string* error) {
  // Names come from the manifest: keep them inside the stages folder.
  std::filesystem::path rel(fileName);
  // Refuses names such as "sub/a.json" or "../a.json". An absolute name has to go as well, because
  // joining it with / would discard dir. The error points at the manifest, where the name is
  // written.
  if (fileName.empty() || rel.is_absolute() || rel.has_parent_path() || fileName == "." || fileName == "..") {
    if (error) *error = (dir / MANIFEST_NAME).string() + ": \"" + fileName + "\" is not a plain file name";
    return std::nullopt;
  }
  return ReadSet(dir / rel, error);
}

}  // namespace

std::filesystem::path DefaultStagesDir() {
  return engine::AssetsDirectory() / "stages";
}

// sourceName need not be a real file: it prefixes errors, and its stem becomes the set's name, so
// "stages/mars.json" gives "mars".
std::optional<StageSet> ParseSet(const std::string& text, const std::string& sourceName, std::string* error) {
  try {
    StageSet set = ParseSetJson(ordered_json::parse(text));
    set.name = std::filesystem::path(sourceName).stem().string();
    return set;
  } catch (const FormatError& e) {
    // Covers well-formed JSON with wrong content; the handler below covers text that does not
    // parse and errors raised by the library.
    if (error) *error = sourceName + ": " + e.text;
  } catch (const nlohmann::json::exception& e) {
    if (error) *error = sourceName + ": " + e.what();
  }
  return std::nullopt;
}

std::optional<StageSet> ReadSet(const std::filesystem::path& file, std::string* error) {
  auto text = ReadText(file, error);
  if (!text) return std::nullopt;
  return ParseSet(*text, file.string(), error);
}

// Writes every member, including those the reader treats as optional, so ParseSet gets them back
// without relying on defaults. The name is left out because it comes from the file name.
std::string WriteSet(const StageSet& set) {
  // The ordered type keeps insertion order, so members appear in the file in the order assigned
  // below.
  ordered_json root;
  root["key"] = set.key;
  root["shownName"] = set.shownName;
  root["languageKey"] = set.languageKey;
  root["analyticsKey"] = set.analyticsKey;
  root["difficulty"] = StageSetDifficultyName(set.difficulty);
  root["skinRepeatCount"] = set.skinRepeatCount;
  root["ThemeUILeftColor"] = WriteColor(set.ThemeUILeftColor);
  root["ThemeUIRightColor"] = WriteColor(set.ThemeUIRightColor);
  ordered_json stages = ordered_json::array();
  for (const StageAsset& a : set.stages) {
    ordered_json s;
    s["name"] = a.name;
    s["stage"] = a.stage;
    s["move"] = a.move;
    s["solution"] = WriteMoves(a.solution);
    ordered_json others = ordered_json::array();
    for (const StateForHint& o : a.otherStates) {
      // Each inner pair starts with a string, so the library builds an object and not an array.
      // The hash is written in decimal for ReadStateHash.
      others.push_back({{"stateHash", std::to_string(o.stateHash)}, {"solution", WriteMoves(o.solution)}});
    }
    s["otherStates"] = std::move(others);
    stages.push_back(std::move(s));
  }
  root["stages"] = std::move(stages);
  // One stage per line keeps diffs of regenerated sets readable.
  std::string out = "{\n";
  bool first = true;
  for (auto it = root.begin(); it != root.end(); ++it) {
    if (!first) out += ",\n";
    first = false;
    // Going through dump() adds the quotes and any escapes the key needs.
    out += "  " + ordered_json(it.key()).dump() + ": ";
    if (it.key() == "stages") {
      out += "[";
      // The comma precedes every stage but the first, so none trails the last. Each dump() without
      // an indent stays on one line.
      for (size_t i = 0; i < it->size(); ++i) out += (i ? ",\n    " : "\n    ") + (*it)[i].dump();
      out += it->empty() ? "]" : "\n  ]";
    } else {
      out += it->dump();
    }
  }
  out += "\n}\n";
  return out;
}

// All four members must be present, though the two lists may be empty. Only types are checked
// here; whether a name is a plain file name is left to ReadSetFile.
std::optional<StageCatalogFiles> ParseManifest(const std::string& text, const std::string& sourceName,
                                               std::string* error) {
  try {
    ordered_json root = ordered_json::parse(text);
    if (!root.is_object()) Fail("top level", "expected an object");
    StageCatalogFiles files;
    // Failures inside the lambda are thrown through it to the handlers below, so its result needs
    // no check.
    auto list = [&](const char* name) {
      const ordered_json& v = Member(root, name, "catalog");
      if (!v.is_array()) Fail(std::string("catalog.") + name, "expected a list of file names");
      std::vector<std::string> names;
      for (const auto& n : v) {
        if (!n.is_string()) Fail(std::string("catalog.") + name, "expected a list of file names");
        names.push_back(n.get<std::string>());
      }
      return names;
    };
    files.main = list("main");
    files.legacy = list("legacy");
    files.tutorial = String(root, "tutorial", "catalog");
    files.daily = String(root, "daily", "catalog");
    return files;
  } catch (const FormatError& e) {
    if (error) *error = sourceName + ": " + e.text;
  } catch (const nlohmann::json::exception& e) {
    if (error) *error = sourceName + ": " + e.what();
  }
  return std::nullopt;
}

// Members are read back by name, so their order here affects only how the file looks.
std::string WriteManifest(const StageCatalogFiles& files) {
  ordered_json root;
  root["main"] = files.main;
  root["tutorial"] = files.tutorial;
  root["daily"] = files.daily;
  root["legacy"] = files.legacy;
  return root.dump(2) + "\n";
}

// All or nothing: the first file that cannot be read ends the load with its error, and no partial
// catalog is returned. Sets keep the order in which the manifest lists them.
std::optional<StageCatalog> ReadCatalog(const std::filesystem::path& dir, std::string* error) {
  auto text = ReadText(dir / MANIFEST_NAME, error);
  if (!text) return std::nullopt;
  auto files = ParseManifest(*text, (dir / MANIFEST_NAME).string(), error);
  if (!files) return std::nullopt;
  StageCatalog catalog;
  for (const std::string& name : files->main) {
    auto set = ReadSetFile(dir, name, error);
    if (!set) return std::nullopt;
    catalog.stageSets.push_back(std::move(*set));
  }
  for (const std::string& name : files->legacy) {
    auto set = ReadSetFile(dir, name, error);
    if (!set) return std::nullopt;
    catalog.stageSetLegacy.push_back(std::move(*set));
  }
  auto tutorial = ReadSetFile(dir, files->tutorial, error);
  if (!tutorial) return std::nullopt;
  catalog.TutorialSet = std::move(*tutorial);
  auto daily = ReadSetFile(dir, files->daily, error);
  if (!daily) return std::nullopt;
  catalog.DailyPuzzleSet = std::move(*daily);
  return catalog;
}

// Keys must be unique across the whole catalog, tutorial and daily included, or a later set
// overwrites an earlier file. A key must also make a plain file name, or ReadSetFile refuses it on
// the next load.
std::string FileNameForSet(const StageSet& set) { return set.key + ".json"; }

// Each set is written before its name is listed, and the manifest goes last. If a set fails, the
// old manifest stays in place, though sets written before the failure are already replaced.
bool WriteCatalog(const std::filesystem::path& dir, const StageCatalog& catalog, std::string* error) {
  std::error_code ec;
  // A folder that already exists is not an error, so repeated writes to the same place work.
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    if (error) *error = dir.string() + ": " + ec.message();
    return false;
  }
  StageCatalogFiles files;
  auto write = [&](const StageSet& set) {
    return WriteText(dir / FileNameForSet(set), WriteSet(set), error);
  };
  for (const StageSet& set : catalog.stageSets) {
    if (!write(set)) return false;
    files.main.push_back(FileNameForSet(set));
  }
  for (const StageSet& set : catalog.stageSetLegacy) {
    if (!write(set)) return false;
    files.legacy.push_back(FileNameForSet(set));
  }
  // Stops at the first failure, so error keeps that file's message.
  if (!write(catalog.TutorialSet) || !write(catalog.DailyPuzzleSet)) return false;
  files.tutorial = FileNameForSet(catalog.TutorialSet);
  files.daily = FileNameForSet(catalog.DailyPuzzleSet);
  return WriteText(dir / MANIFEST_NAME, WriteManifest(files), error);
}

}  // namespace StageSetFile
}  // namespace jamgrid
