#pragma once
// A stage asset made from stage text alone: the best move count and the stored solution come from
// the solver, so a built-in or hand-written stage plays and hints like a shipped one.
#include <string>

#include "model/StageData.h"

namespace jamgrid {

// An unsolvable text gives move 0 and no solution.
StageAsset SolvedStageAsset(const std::string& name, const std::string& text);

}  // namespace jamgrid
