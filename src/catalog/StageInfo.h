#pragma once
// What is being played: which stage of which set, in which mode, with which skin, and for the
// daily puzzle on which day. Built only through the factories, which give nothing for a stage that
// does not exist.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "catalog/GameMode.h"
#include "catalog/StageSet.h"
#include "catalog/StageSkin.h"
#include "model/StageData.h"

namespace jamgrid {

class StageManager;

// What a stage title needs from the language side: the text of a language-table key in the
// current language, and whether that language puts the number before the name (Arabic).
struct TitleLanguage {
  std::function<std::string(const std::string& key)> GetText;
  bool NumberFirst = false;
};

struct StageInfo {
  GameMode mode = GameMode::Basic;
  StageAsset stage;
  // Owned by the skin collection for the whole run; null when no collection is installed.
  const StageSkin* skin = nullptr;
  std::string SetName;
  std::string analyticsKey;
  int32_t StageIdx = -1;
  // Daily puzzle only: the day as "yyyyMMdd" and the trusted local time it was loaded at.
  std::string dateStr;
  std::chrono::local_time<std::chrono::milliseconds> dailyPuzzleDateTime{};

  // Stage `idx` of `stageSet` in `mode`; none for a missing set or an index outside it.
  static std::optional<StageInfo> CreateStageInfo(const StageManager& manager, GameMode mode,
                                                  const StageSet* stageSet, int idx);
  // Tutorial stage `idx`; none outside 0..TutorialMax-1.
  static std::optional<StageInfo> CreateTutorialStageInfo(const StageManager& manager, int idx);
  // The daily puzzle of `dateStr`; none when the daily set is empty.
  static std::optional<StageInfo> CreateDailyStageInfo(
      const StageManager& manager, const std::string& dateStr,
      std::chrono::local_time<std::chrono::milliseconds> dateTime);

  // The same, against the run's StageManager (none when there is none).
  static std::optional<StageInfo> CreateStageInfo(GameMode mode, const StageSet* stageSet, int idx);
  static std::optional<StageInfo> CreateTutorialStageInfo(int idx);
  static std::optional<StageInfo> CreateDailyStageInfo(
      const std::string& dateStr, std::chrono::local_time<std::chrono::milliseconds> dateTime);

  // The title bar text: "MARS 5" (or "5 MARS" where the number comes first), "Daily Puzzle", or
  // "Tutorial 1". The set's name is looked up by SetName in `manager` ("" for no such set).
  std::string GetTitleStr(const StageManager& manager, const TitleLanguage& language) const;
  // The same against the run's StageManager.
  std::string GetTitleStr(const TitleLanguage& language) const;
};

}  // namespace jamgrid
