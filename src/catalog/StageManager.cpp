/*
 * Holds the stage lists and answers lookups by key, by set name, by position and by date.
 * LoadStages turns the main and legacy lists into two separate hash maps of pointers into those
 * lists, so key lookups find nothing before it has run. Star results come from the best move count
 * stored with each stage. The daily puzzle is chosen by hashing the date text and reducing the
 * hash to an index, which the stage and skin lookups share.
 */
#include "catalog/StageManager.h"

#include <cmath>
#include <cstdlib>

#include "model/Log.h"

namespace jamgrid {
namespace {

// Not owned: the constructors point it at the newest manager, and the destructor clears it.
StageManager* instance = nullptr;

void IndexSets(const std::vector<StageSet>& sets, std::unordered_map<std::string, const StageAsset*>& index,
               const char* duplicateText) {
  index.clear();
  for (const StageSet& set : sets) {
    for (size_t i = 0; i < set.stages.size(); ++i) {
      const StageAsset& stage = set.stages[i];
      // emplace leaves an existing entry untouched, so the first stage with a name stays and later
      // ones are only logged.
      if (index.emplace(stage.name, &stage).second) continue;
      ModelLog(LogLevel::Error, std::string(duplicateText) + stage.name + "," + set.name + "," + std::to_string(i) +
                                    "," + std::to_string(index.size()));
    }
  }
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    // Continues after the inserted text, so a replacement that contains the searched text is not
    // replaced again without end.
    pos += to.size();
  }
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

StageManager::StageManager() { instance = this; }

StageManager::StageManager(StageCatalog catalog)
    : stageSets(std::move(catalog.stageSets)),
      stageSetLegacy(std::move(catalog.stageSetLegacy)),
      DailyPuzzleSet(std::move(catalog.DailyPuzzleSet)),
      TutorialSet(std::move(catalog.TutorialSet)) {
  instance = this;
}

StageManager::~StageManager() {
  // The check keeps a newer manager registered when an older one is destroyed after it was
  // created.
  if (instance == this) instance = nullptr;
}

StageManager* StageManager::Instance() { return instance; }

void StageManager::LoadStages() {
  IndexSets(stageSets, stages, "duplicate stage exist : ");
  IndexSets(stageSetLegacy, legacyStages, "duplicate legacy stage exist : ");
}

bool StageManager::HasStage(const std::string& key) const { return stages.count(key) != 0; }

bool StageManager::IsLegacyStage(const std::string& key) const { return legacyStages.count(key) != 0; }

const StageAsset* StageManager::GetStage(const std::string& key) const {
  auto it = stages.find(key);
  return it == stages.end() ? nullptr : it->second;
}

const StageAsset* StageManager::GetLegacyStage(const std::string& key) const {
  auto it = legacyStages.find(key);
  return it == legacyStages.end() ? nullptr : it->second;
}

// Rewrites version marks by plain text search. "TheEarth_v2_7" becomes "TheEarth_v4_7",
// "TheEarth_7" becomes "TheEarth_7_v4", and "Mars_v2_7" becomes "Mars_7"; other keys come back
// unchanged. Pass legacy keys only: a TheEarth key that already carries v4 but neither v2 nor v3
// gets a second suffix.
std::string StageManager::newKeyFromLegacyKey(const std::string& legacy) {
  std::string key = legacy;
  if (Contains(key, "TheEarth")) {
    if (Contains(key, "v3")) {
      ReplaceAll(key, "v3", "v4");
    } else if (Contains(key, "v2")) {
      ReplaceAll(key, "v2", "v4");
    } else {
      key += "_v4";
    }
  } else if (Contains(key, "Mars") && Contains(key, "_v2")) {
    ReplaceAll(key, "_v2", "");
  }
  return key;
}

int StageManager::GetBestMove(const std::string& key) const {
  const StageAsset* stage = GetStage(key);
  // 0 means an unknown key here, so callers that must tell the cases apart need HasStage.
  return stage ? stage->move : 0;
}

int StageManager::GetStar(const std::string& key, int move) const {
  const StageAsset* stage = GetStage(key);
  return stage ? ChallengeStar(stage->move, move) : 0;
}

int StageManager::GetLegacyStar(const std::string& key, int move) const {
  const StageAsset* stage = GetLegacyStage(key);
  return stage ? ChallengeStar(stage->move, move) : 0;
}

int StageManager::ChallengeStar(int bestMove, int move) {
  if (move <= 0) return 0;
  if (move <= bestMove) return 3;
  // Single precision on purpose: saved stars were computed this way and must keep their meaning.
  int limit = static_cast<int>(std::ceil(static_cast<float>(bestMove) * 1.5f));
  return move <= limit ? 2 : 1;
}

// The reverse of ChallengeStar, so both must change together. For a best of 5 it gives 5, 6 and 9
// moves for three, two and one stars.
int StageManager::GetMinMoveForStar(int star, int bestMove) {
  switch (star) {
    case 3:
      return bestMove;
    case 2:
      return bestMove + 1;
    case 1:
      return static_cast<int>(std::ceil(static_cast<float>(bestMove) * 1.5f)) + 1;
    default:
      return 0;
  }
}

const StageSet* StageManager::GetStageSet(const std::string& setName) const {
  for (const StageSet& set : stageSets) {
    // Only the main list is searched, so the legacy, daily and tutorial sets are not found by name
    // here.
    if (set.shownName == setName) return &set;
  }
  return nullptr;
}

int StageManager::GetStageCount(const std::string& setName) const {
  const StageSet* set = GetStageSet(setName);
  return set ? static_cast<int>(set->stages.size()) : -1;
}

const StageSkin* StageManager::GetSkin(const StageSet& stageSet, int idx) const {
  // An empty std::function throws when called, hence the test. The index is passed on unchecked.
  return skinProvider ? skinProvider(stageSet.key, idx) : nullptr;
}

const StageAsset* StageManager::GetTutorialStage(int idx) const {
  if (idx < 0 || idx >= TutorialMax()) return nullptr;
  return &TutorialSet.stages[static_cast<size_t>(idx)];
}

// Runs two hashes side by side, units at even positions into h1 and at odd positions into h2, then
// combines them. The arithmetic is unsigned so that overflow wraps the same way everywhere. A zero
// unit ends the text. Any change to the constants or the order would move dates to other puzzles.
int32_t StageManager::DailyPuzzleHash(std::u16string_view units) {
  uint32_t h1 = 5381;
  uint32_t h2 = 5381;
  for (size_t k = 0; k < units.size() && units[k] != 0; k += 2) {
    h1 = (h1 * 33u) ^ units[k];
    if (k + 1 < units.size() && units[k + 1] != 0) {
      h2 = (h2 * 33u) ^ units[k + 1];
    } else {
      break;
    }
  }
  return static_cast<int32_t>(h1 + h2 * 1566083941u);
}

int32_t StageManager::DailyPuzzleHash(std::string_view utf8) {
  // Date texts are ASCII, but decode properly so any text hashes the same as on other devices.
  std::u16string units;
  for (size_t i = 0; i < utf8.size();) {
    auto byte = static_cast<unsigned char>(utf8[i]);
    uint32_t cp = 0xFFFD;  // stray or truncated bytes count as one replacement character
    size_t len = 1;
    if (byte < 0x80) {
      cp = byte;
    } else if (byte >= 0xC0) {
      len = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
      if (i + len <= utf8.size()) {
        // Keeps the payload bits of the lead byte: five for a two-byte sequence, four for three,
        // three for four. C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
        cp = byte & (0x7Fu >> len);
        for (size_t j = 1; j < len; ++j) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + j]) & 0x3Fu);
      } else {
        // A sequence cut off by the end of the text uses up all remaining bytes as one replacement
        // character.
        len = utf8.size() - i;
      }
    }
    if (cp >= 0x10000) {
      // Code points above 0xFFFF become a surrogate pair, as UTF-16 requires: 0x1F600 gives D83D
      // DE00.
      cp -= 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return DailyPuzzleHash(std::u16string_view(units));
}

int StageManager::IdxForDailyPuzzle(const std::string& dateStr) const {
  if (DailyPuzzleSet.stages.empty()) return -1;
  // |h| taken in 64 bits, so even -2^31 picks a valid index.
  int64_t h = DailyPuzzleHash(std::string_view(dateStr));
  // A hash of -7 with 5 stages gives index 2. The result depends on the size and order of the
  // daily set, so editing that list can change the puzzle of a given date.
  return static_cast<int>(std::llabs(h) % static_cast<int64_t>(DailyPuzzleSet.stages.size()));
}

const StageAsset* StageManager::GetDailyPuzzleStage(const std::string& dateStr) const {
  int idx = IdxForDailyPuzzle(dateStr);
  return idx < 0 ? nullptr : &DailyPuzzleSet.stages[static_cast<size_t>(idx)];
}

const StageSkin* StageManager::GetDailyPuzzleSkin(const std::string& dateStr) const {
  int idx = IdxForDailyPuzzle(dateStr);
  // The index is tested first because GetSkin would hand -1 to the provider.
  return idx < 0 ? nullptr : GetSkin(DailyPuzzleSet, idx);
}

}  // namespace jamgrid
