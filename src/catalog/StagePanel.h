#pragma once
// How a set's stages are laid out when its theme opens in the selection list: rows of
// StageManager::StageInRow, grouped by skin (skinRepeatCount stages a group, rounded up to whole
// rows) with a spacer between groups. Rows and spacers come from fixed pools, so a set must fit
// them; the stage checker holds every shipped set to it.
#include <string>
#include <vector>

#include "catalog/StageSet.h"

namespace jamgrid {

inline constexpr int STAGE_PANEL_ROW_MAX = 20;
inline constexpr int STAGE_PANEL_SPACER_MAX = 4;

struct StagePanelPlan {
  int rowCount = 0;
  std::vector<int> spacerAfterRow;  // per spacer, the row it follows
  bool rowsCut = false;             // more rows than the pool: the rest are not shown
  bool spacersCut = false;          // a spacer past the pool: the rows after it are not laid out
};

StagePanelPlan PlanStagePanel(int stageCount, int skinRepeatCount);

// Why the set's panel does not fit the pools, or "" when it does.
std::string StagePanelFault(const StageSet& set);

}  // namespace jamgrid
