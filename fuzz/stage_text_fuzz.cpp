// libFuzzer target for the stage text reader: any bytes must load without a crash, and a stage
// that validates must survive a Save/Load round trip and a bounded solve.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "model/Log.h"
#include "model/StageData.h"
#include "model/StageSolver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static const bool quiet = [] {
    jamgrid::SetModelLogSink([](jamgrid::LogLevel, const std::string&) {});
    return true;
  }();
  (void)quiet;
  const std::string text(reinterpret_cast<const char*>(bytes), size);
  jamgrid::StageData data;
  data.Load(text);
  if (jamgrid::ValidateStage(data)) return 0;
  jamgrid::StageData again;
  again.Load(data.Save());
  if (again.Save() != data.Save()) std::abort();
  // Small boxes only, so one input stays quick.
  if (data.blocks.size() <= 6) {
    const jamgrid::SolveResult r = jamgrid::StageSolver::SolveStage(data);
    if (r.isClear && r.moveCount != static_cast<int32_t>(r.solution.size())) std::abort();
  }
  return 0;
}
