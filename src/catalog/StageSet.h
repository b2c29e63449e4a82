#pragma once
// A themed set of stages as authored in assets/stages/.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/Block.h"
#include "model/StageData.h"

namespace jamgrid {

enum class StageSetDifficulty { Easy = 0, Normal = 1, Hard = 2, Expert = 3, Master = 4 };

// "Easy", "Normal", ...; the theme list shows "DIFFICULTY_" + the upper-case form.
const char* StageSetDifficultyName(StageSetDifficulty d);
std::optional<StageSetDifficulty> StageSetDifficultyFromName(const std::string& name);

struct StageSet {
  std::string name;  // the record's own name (its file stem), used in log texts
  std::vector<StageAsset> stages;
  int32_t skinRepeatCount = 1;
  Color ThemeUILeftColor{1, 1, 1, 1};
  Color ThemeUIRightColor{1, 1, 1, 1};
  std::string key;
  std::string shownName;
  std::string languageKey;
  std::string analyticsKey;
  StageSetDifficulty difficulty = StageSetDifficulty::Easy;
};

}  // namespace jamgrid
