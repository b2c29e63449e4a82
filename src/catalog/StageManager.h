#pragma once
// The stage catalog: every stage the game can play, indexed by stage key, with the star rule, the
// legacy-key translation and the tutorial and daily sets.
//
// One StageManager exists per run (Instance()). Build it from a StageCatalog (or fill the public set
// lists) and call LoadStages() once; the key index holds pointers into the set lists, so the lists
// must not change afterwards (call LoadStages() again if they do).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalog/StageSet.h"
#include "catalog/StageSetFile.h"
#include "catalog/StageSkin.h"
#include "model/StageData.h"

namespace jamgrid {

class StageManager {
 public:
  static constexpr int StageInRow = 3;
  static constexpr const char* DailyPuzzleSetName = "DailyPuzzles";
  static constexpr const char* TutorialSetName = "Tutorial";

  static constexpr const char* LAST_STAGE_SET = "LAST_STAGE_SET";
  static constexpr const char* LAST_STAGE_INDEX = "LAST_STAGE_INDEX";
  static constexpr const char* LAST_STAGE_MODE = "LAST_STAGE_MODE";
  static constexpr const char* LAST_BASIC_SET = "LAST_BASIC_SET";
  static constexpr const char* LAST_BASIC_INDEX = "LAST_BASIC_INDEX";
  static constexpr const char* LAST_CHALLENGE_SET = "LAST_CHALLENGE_SET";
  static constexpr const char* LAST_CHALLENGE_INDEX = "LAST_CHALLENGE_INDEX";

  // Picks the skin of stage `idx` of the set with key `setKey`; the skin collection installs it.
  using SkinProvider = std::function<const StageSkin*(const std::string& setKey, int idx)>;

  StageManager();
  explicit StageManager(StageCatalog catalog);
  ~StageManager();
  StageManager(const StageManager&) = delete;
  StageManager& operator=(const StageManager&) = delete;

  // The one StageManager of the run: the most recently created one still alive, or null.
  static StageManager* Instance();

  // Authored data. Changing these after LoadStages() needs another LoadStages().
  std::vector<StageSet> stageSets;
  std::vector<StageSet> stageSetLegacy;
  StageSet DailyPuzzleSet;
  StageSet TutorialSet;
  bool nextThemeStageImmediatly = true;

  const std::vector<StageSet>& Sets() const { return stageSets; }

  // Builds the key index of the main list and of the legacy list. A key seen twice is logged and
  // the first record wins; loading never stops on a duplicate.
  void LoadStages();

  bool HasStage(const std::string& key) const;
  bool IsLegacyStage(const std::string& key) const;
  // The stage record for a key, or null.
  const StageAsset* GetStage(const std::string& key) const;
  const StageAsset* GetLegacyStage(const std::string& key) const;

  // The current key a legacy key translates to. Only a candidate: test it with HasStage.
  static std::string newKeyFromLegacyKey(const std::string& legacy);

  int GetBestMove(const std::string& key) const;
  int GetStar(const std::string& key, int move) const;
  int GetLegacyStar(const std::string& key, int move) const;

  // Stars for clearing a stage of best move count `bestMove` in `move` moves: 0 for no clear, 3 up
  // to the best, 2 up to one and a half times the best (rounded up), 1 beyond.
  static int ChallengeStar(int bestMove, int move);
  // The fewest moves that still earn `star` stars; 0 for a star count outside 1..3.
  static int GetMinMoveForStar(int star, int bestMove);

  // The first set of the main list with that shown name (case-sensitive), or null.
  const StageSet* GetStageSet(const std::string& setName) const;
  // Its number of stages, or -1 when no set has that name.
  int GetStageCount(const std::string& setName) const;

  void SetSkinProvider(SkinProvider provider) { skinProvider = std::move(provider); }
  // Null when no skin collection is installed.
  const StageSkin* GetSkin(const StageSet& stageSet, int idx) const;

  int TutorialMax() const { return static_cast<int>(TutorialSet.stages.size()); }
  // Null outside 0..TutorialMax()-1.
  const StageAsset* GetTutorialStage(int idx) const;
  const StageSkin* GetTutorialSkin(int idx) const { return GetSkin(TutorialSet, idx); }

  // The 32-bit hash of the date text over its UTF-16 code units, the same on every device.
  static int32_t DailyPuzzleHash(std::u16string_view units);
  static int32_t DailyPuzzleHash(std::string_view utf8);
  // Index of the day's stage ("yyyyMMdd") in DailyPuzzleSet; -1 when the daily set is empty.
  int IdxForDailyPuzzle(const std::string& dateStr) const;
  const StageAsset* GetDailyPuzzleStage(const std::string& dateStr) const;
  const StageSkin* GetDailyPuzzleSkin(const std::string& dateStr) const;

 private:
  std::unordered_map<std::string, const StageAsset*> stages;
  std::unordered_map<std::string, const StageAsset*> legacyStages;
  SkinProvider skinProvider;
};

}  // namespace jamgrid
