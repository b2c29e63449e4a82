#pragma once
// The stage catalog: every stage the game can play, indexed by stage key, with the star rule, the
// legacy-key translation and the tutorial and daily sets.
//
// One StageManager exists per run (Instance()). Build it from a StageCatalog (or fill the public set
// lists) and call LoadStages() once; the key index holds pointers into the set lists, so the lists
// must not change afterwards (call LoadStages() again if they do).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalog/GameMode.h"
#include "catalog/StageInfo.h"
#include "catalog/StageProgress.h"
#include "catalog/StageSet.h"
#include "catalog/StageSetFile.h"
#include "catalog/StageSkin.h"
#include "engine/platform/PreferenceStore.h"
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

  // ---- Progress navigation (StageManagerNavigation.cpp) ----
  // Every stage of every set is playable.
  enum class StageState { Free = 0 };

  // The player's record and the device's preference store the progress rules read; until they
  // are attached nothing counts as cleared and nothing is remembered.
  void SetProgress(const StageProgress* record) { progress = record; }
  void SetPreferences(engine::PreferenceStore* store) { prefs = store; }

  // Each gives none for no current stage or no such stage.
  std::optional<StageInfo> LeftStage(const StageInfo* current) const;
  std::optional<StageInfo> RightStage(const StageInfo* current) const;
  std::optional<StageInfo> FindNextStage(const StageInfo* current) const;
  std::optional<StageInfo> RestartStage(const StageInfo* current) const;
  std::optional<StageInfo> FindLastBasicStage() const;
  std::optional<StageInfo> FindLastChallengeStage() const;
  std::optional<StageInfo> FindCurrentStage() const;

  // Remembers the stage just loaded (daily stages are not remembered).
  void SetLastStage(const StageInfo& info);
  void SetLastStage(GameMode mode, const std::string& setName, int idx);

  int GetClearCount(const StageSet& stageSet) const;
  int GetStarCount(const StageSet& stageSet) const;
  float GetBasicProgress(const StageSet& stageSet) const;
  float GetChallengeProgress(const StageSet& stageSet) const;
  StageState GetStageState(const StageInfo&) const { return StageState::Free; }
  StageState GetStageState(const StageSet&, int) const { return StageState::Free; }
  // The stars the player already holds for the stage of `info`; 0 for none.
  int ChallengeStar(const StageInfo* info) const;

  // Reports set achievements after a clear has been recorded.
  void CheckAchievement(const StageInfo& info) const;
  // The set's achievement identifiers; "" (and an error log) for a set outside the table.
  static std::string GetAchievementClearKey(const StageSet& stageSet);
  static std::string GetAchievementPerfectKey(const StageSet& stageSet);

  int DailyPuzzlePlayCount(const std::string& dateStr) const;
  void SetDailyPuzzlePlayCount(const std::string& dateStr, int count);
  std::string DailyPuzzleRemainStage(const std::string& dateStr) const;
  void SaveDailyPuzzleRemainStage(const std::string& dateStr, const std::string& stage);
  // The stored half-played board put back into the block order of `start`; none when nothing is
  // stored or the text cannot be a position of that stage (logged).
  std::optional<StageData> LoadDailyPuzzleRemainStage(const std::string& dateStr,
                                                      const StageData& start) const;

 private:
  const StageProgress& Progress() const;
  std::string ReadString(const char* key, const std::string& fallback) const;
  int ReadInt(const char* key, int fallback) const;
  const StageSet* FollowingSet(const std::string& shownName) const;
  std::optional<StageInfo> FindLastStageOf(GameMode mode, const char* setKey,
                                           const char* indexKey) const;
  const StageProgress* progress = nullptr;
  engine::PreferenceStore* prefs = nullptr;

 private:
  std::unordered_map<std::string, const StageAsset*> stages;
  std::unordered_map<std::string, const StageAsset*> legacyStages;
  SkinProvider skinProvider;
};

}  // namespace jamgrid
