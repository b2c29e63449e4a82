/*
 * Parses the text, runs the solver on it before returning, and stores the result beside the
 * unchanged text.
 */
#include "model/SolvedStageAsset.h"

#include "model/StageSolver.h"

namespace jamgrid {

StageAsset SolvedStageAsset(const std::string& name, const std::string& text) {
  StageAsset a;
  a.name = name;
  a.stage = text;
  StageData d;
  d.Load(text);
  SolveResult r = StageSolver::SolveStage(d);
  a.move = r.moveCount;
  a.solution = r.solution;
  return a;
}

}  // namespace jamgrid
