/*
 * Computes how many rows a set needs and after which rows a spacer goes, stopping at the pool
 * limits, and words the reason when a set exceeds them.
 */
#include "catalog/StagePanel.h"

#include <algorithm>

#include "catalog/StageManager.h"

namespace jamgrid {

StagePanelPlan PlanStagePanel(int stageCount, int skinRepeatCount) {
  constexpr int inRow = StageManager::StageInRow;
  StagePanelPlan plan;
  plan.rowCount = (std::max(0, stageCount) + inRow - 1) / inRow;
  if (plan.rowCount > STAGE_PANEL_ROW_MAX) {
    plan.rowsCut = true;
    plan.rowCount = STAGE_PANEL_ROW_MAX;
  }
  // Rounds up to whole rows, at least one: were inRow 4, a repeat count of 6 would give 2 rows.
  const int rowsPerGroup = std::max(1, (std::max(1, skinRepeatCount) + inRow - 1) / inRow);
  for (int r = 0; r < plan.rowCount; ++r) {
    // No spacer follows the last row, as no group comes after it.
    if ((r + 1) % rowsPerGroup != 0 || r == plan.rowCount - 1) continue;
    if (static_cast<int>(plan.spacerAfterRow.size()) >= STAGE_PANEL_SPACER_MAX) {
      plan.spacersCut = true;
      // Ends on a complete group: with 2 rows a group, the fifth spacer would follow row 9, so 10
      // rows remain.
      plan.rowCount = r + 1;
      break;
    }
    plan.spacerAfterRow.push_back(r);
  }
  return plan;
}

std::string StagePanelFault(const StageSet& set) {
  const int stages = static_cast<int>(set.stages.size());
  const StagePanelPlan plan = PlanStagePanel(stages, set.skinRepeatCount);
  if (plan.rowsCut)
    return "its " + std::to_string(stages) + " stages need more than the list's " +
           std::to_string(STAGE_PANEL_ROW_MAX) + " rows";
  if (plan.spacersCut) {
    const int shown = std::min(stages, plan.rowCount * StageManager::StageInRow);
    return "skinRepeatCount " + std::to_string(set.skinRepeatCount) + " makes groups that need more than the list's " +
           std::to_string(STAGE_PANEL_SPACER_MAX) + " spacers: only stages 1-" + std::to_string(shown) + " of " +
           std::to_string(stages) + " would show";
  }
  return "";
}

}  // namespace jamgrid
