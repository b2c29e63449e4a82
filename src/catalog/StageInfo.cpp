/*
 * Turns a set and index, a tutorial index or a date into a record of the stage to play, and builds
 * the title shown for it. The factories that take a StageManager do the work; the overloads
 * without one pass the run's instance on to them and give none when there is no instance. The
 * stage data is copied into the record, while the skin stays a pointer. Both title methods look
 * the set up by name and leave the wording to TitleOf.
 */
#include "catalog/StageInfo.h"

#include "catalog/StageManager.h"

namespace jamgrid {

std::optional<StageInfo> StageInfo::CreateStageInfo(const StageManager& manager, GameMode mode,
                                                    const StageSet* stageSet, int idx) {
  // Callers may step one past either end and rely on this test: in a set of 20 stages, -1 and 20
  // both give none. The size is cast to int so that a negative index is not compared as unsigned.
  if (!stageSet || idx < 0 || idx >= static_cast<int>(stageSet->stages.size())) {
    return std::nullopt;
  }
  StageInfo info;
  info.mode = mode;
  info.stage = stageSet->stages[idx];
  info.skin = manager.GetSkin(*stageSet, idx);
  info.SetName = stageSet->shownName;
  info.analyticsKey = stageSet->analyticsKey;
  info.StageIdx = idx;
  return info;
}

std::optional<StageInfo> StageInfo::CreateTutorialStageInfo(const StageManager& manager, int idx) {
  const StageAsset* stage = manager.GetTutorialStage(idx);
  if (!stage) return std::nullopt;
  StageInfo info;
  info.mode = GameMode::Tutorial;
  info.stage = *stage;
  info.skin = manager.GetTutorialSkin(idx);
  info.SetName = StageManager::TutorialSetName;
  info.analyticsKey = "00tutorial";
  info.StageIdx = idx;
  return info;
}

std::optional<StageInfo> StageInfo::CreateDailyStageInfo(
    const StageManager& manager, const std::string& dateStr,
    std::chrono::local_time<std::chrono::milliseconds> dateTime) {
  // Stage, skin and index are all looked up from the same date text, so they describe the same
  // day.
  const StageAsset* stage = manager.GetDailyPuzzleStage(dateStr);
  if (!stage) return std::nullopt;
  StageInfo info;
  info.mode = GameMode::Daily;
  info.stage = *stage;
  info.skin = manager.GetDailyPuzzleSkin(dateStr);
  info.SetName = StageManager::DailyPuzzleSetName;
  info.dateStr = dateStr;
  info.analyticsKey = "";
  info.StageIdx = manager.IdxForDailyPuzzle(dateStr);
  info.dailyPuzzleDateTime = dateTime;
  return info;
}

std::optional<StageInfo> StageInfo::CreateStageInfo(GameMode mode, const StageSet* stageSet,
                                                    int idx) {
  const StageManager* manager = StageManager::Instance();
  return manager ? CreateStageInfo(*manager, mode, stageSet, idx) : std::nullopt;
}

std::optional<StageInfo> StageInfo::CreateTutorialStageInfo(int idx) {
  const StageManager* manager = StageManager::Instance();
  return manager ? CreateTutorialStageInfo(*manager, idx) : std::nullopt;
}

std::optional<StageInfo> StageInfo::CreateDailyStageInfo(
    const std::string& dateStr, std::chrono::local_time<std::chrono::milliseconds> dateTime) {
  const StageManager* manager = StageManager::Instance();
  return manager ? CreateDailyStageInfo(*manager, dateStr, dateTime) : std::nullopt;
}

namespace {

// A null set is allowed: Fixed and Numbered titles return before it is used.
std::string TitleOf(const StageInfo& info, const StageSet* set, const TitleLanguage& language) {
  // Indexes start at 0 and titles at 1, so index 4 shows as 5.
  const std::string number = std::to_string(info.StageIdx + 1);
  const ModeTable& mode = ModeOf(info.mode);
  switch (mode.title) {
    case TitleKind::Fixed: return mode.titleText;
    case TitleKind::Numbered: return std::string(mode.titleText) + " " + number;
    case TitleKind::Set: break;
  }
  // Calling an empty std::function throws, hence the test. With no name the space remains: index 4
  // gives " 5", or "5 " when the number comes first.
  const std::string name = set && language.GetText ? language.GetText(set->languageKey) : "";
  return language.NumberFirst ? number + " " + name : name + " " + number;
}

}  // namespace

std::string StageInfo::GetTitleStr(const StageManager& manager, const TitleLanguage& language) const {
  return TitleOf(*this, manager.GetStageSet(SetName), language);
}

std::string StageInfo::GetTitleStr(const TitleLanguage& language) const {
  const StageManager* manager = StageManager::Instance();
  return TitleOf(*this, manager ? manager->GetStageSet(SetName) : nullptr, language);
}

}  // namespace jamgrid
