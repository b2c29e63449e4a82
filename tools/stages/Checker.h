#pragma once
// Proves a stage catalog: every stored best move count optimal, every stored way a real way to the
// goal, keys unique, and every stage within what the game can hold.
#include <functional>
#include <string>
#include <vector>

#include "catalog/StageSetFile.h"
#include "model/StageData.h"

namespace jamgrid::stages {

// The faults of one stage, each a sentence; empty when the stage is sound.
std::vector<std::string> CheckStage(const StageAsset& asset);

// Faults of a whole catalog, each naming its list, set and stage ("main TheEarth[3] TheEarth_04_v4:
// ..."), in catalog order. `jobs` threads share the solver work; `progress` (may be empty) is called
// with the number of stages done and the total.
std::vector<std::string> CheckCatalog(const StageCatalog& catalog, int jobs,
                                      const std::function<void(size_t, size_t)>& progress);

}  // namespace jamgrid::stages
