#pragma once
// Builds the hint guide of the stage in play on a worker thread and hands it to the frame loop
// through the main-thread queue. The worker runs only the pure table build: it touches no game
// object, and the guide is taken into use on the main thread. Until it arrives (or for a stage
// whose cluster is too large for one), hints search without it and give the same moves.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "model/HintGuide.h"
#include "model/StageData.h"

namespace engine {
class MainThreadQueue;
}

namespace jamgrid {

class HintGuideBuilder {
 public:
  explicit HintGuideBuilder(engine::MainThreadQueue& queue, size_t maxBytes = HintGuide::kDefaultMaxBytes);
  // Stops a build under way and waits for it (it checks for that often).
  ~HintGuideBuilder();
  HintGuideBuilder(const HintGuideBuilder&) = delete;
  HintGuideBuilder& operator=(const HintGuideBuilder&) = delete;

  // Starts building the guide of `asset` unless it is ready or under way; a build for another
  // stage is stopped. Main thread only, like everything here.
  void Prepare(const StageAsset& asset);
  // The guide of `asset` once it has been handed over, else null.
  std::shared_ptr<const HintGuide> Ready(const StageAsset& asset) const;
  // The same, but first waits for a build of it under way and takes its guide at once: for runs
  // whose frames must not depend on how fast the machine is (a hint along the guide takes fewer
  // frames than one without).
  std::shared_ptr<const HintGuide> WaitReady(const StageAsset& asset);
  // Whether a build was started and has not been handed over yet.
  bool Building() const;

 private:
  struct Slot {
    uint64_t wanted = 0;  // the fingerprint of the stage whose guide is wanted
    uint64_t readyFor = 0;
    std::shared_ptr<const HintGuide> guide;
    bool building = false;
  };
  // What a worker leaves: written before it posts, read in the posted call or after a join.
  struct Result {
    std::shared_ptr<const HintGuide> guide;
    HintGuide::BuildInfo info;
    double ms = 0;
  };
  static uint64_t KeyOf(const StageAsset& asset);
  static void TakeOver(Slot& slot, const Result& result, const std::string& name, size_t maxBytes);
  void StopWorker();

  engine::MainThreadQueue& queue_;
  size_t maxBytes_;
  std::shared_ptr<Slot> slot_ = std::make_shared<Slot>();
  std::shared_ptr<std::atomic<bool>> stop_;
  std::shared_ptr<Result> result_;
  std::string building_;  // the name of the stage under way
  std::thread worker_;
};

}  // namespace jamgrid
