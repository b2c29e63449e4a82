#pragma once
// Reading and writing stage sets as JSON, and the catalog manifest that says which set files make up
// the main list, the tutorial, the daily set and the legacy list.
//
// A set file:
//   { "key": "...", "shownName": "...", "languageKey": "...", "analyticsKey": "...",
//     "difficulty": "Easy", "skinRepeatCount": 6,
//     "ThemeUILeftColor": [r, g, b, a], "ThemeUIRightColor": [r, g, b, a],
//     "stages": [ { "name": "...", "stage": "<stage text>", "move": 7,
//                   "solution": [[index, delta], ...],
//                   "otherStates": [ { "stateHash": "<decimal>", "solution": [[index, delta], ...] } ] } ] }
// Board-state numbers are decimal strings: they use all 64 bits, beyond what a JSON double holds.
//
// The manifest (catalog.json):
//   { "main": ["TheEarth.json", ...], "tutorial": "Tutorial.json", "daily": "DailyPuzzles.json",
//     "legacy": ["TheEarth_v3.json", ...] }
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "catalog/StageSet.h"

namespace jamgrid {

struct StageCatalog {
  std::vector<StageSet> stageSets;       // main list in display order
  std::vector<StageSet> stageSetLegacy;  // sets of an earlier release
  StageSet TutorialSet;
  StageSet DailyPuzzleSet;
};

struct StageCatalogFiles {
  std::vector<std::string> main;
  std::string tutorial;
  std::string daily;
  std::vector<std::string> legacy;
};

namespace StageSetFile {

inline constexpr const char* MANIFEST_NAME = "catalog.json";

// The folder the game reads its stages from: stages/ in the assets folder (engine::AssetsDirectory).
std::filesystem::path DefaultStagesDir();

// Parse a set from JSON text; `sourceName` names the file in error texts. Nothing on failure,
// with the reason in *error.
std::optional<StageSet> ParseSet(const std::string& text, const std::string& sourceName, std::string* error);
std::optional<StageSet> ReadSet(const std::filesystem::path& file, std::string* error);
std::string WriteSet(const StageSet& set);

std::optional<StageCatalogFiles> ParseManifest(const std::string& text, const std::string& sourceName,
                                               std::string* error);
std::string WriteManifest(const StageCatalogFiles& files);

// Loads every set the manifest in `dir` names. A missing or malformed file gives nothing, and *error
// names the file and what is wrong with it.
std::optional<StageCatalog> ReadCatalog(const std::filesystem::path& dir, std::string* error);

// Writes the manifest and one file per set into `dir` (created when missing). False with *error on
// an I/O failure. Files are written to a temporary name first so a failed run leaves the old ones.
bool WriteCatalog(const std::filesystem::path& dir, const StageCatalog& catalog, std::string* error);

// The file name a set is stored under: its key followed by ".json".
std::string FileNameForSet(const StageSet& set);

}  // namespace StageSetFile
}  // namespace jamgrid
