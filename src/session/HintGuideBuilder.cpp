/*
 * Builds the hint guide of one stage at a time on a worker thread. Prepare starts a build, a call
 * posted to the queue or WaitReady moves the result into the slot, and Ready hands it out if the
 * stage's fingerprint matches. The worker writes only to its own Result; the slot is left to the
 * posted call and the builder's methods.
 */
#include "session/HintGuideBuilder.h"

#include <chrono>
#include <cstdio>

#include "engine/core/MainThreadQueue.h"
#include "engine/platform/Log.h"

namespace jamgrid {

HintGuideBuilder::HintGuideBuilder(engine::MainThreadQueue& queue, size_t maxBytes)
    : queue_(queue), maxBytes_(maxBytes) {}

HintGuideBuilder::~HintGuideBuilder() { StopWorker(); }

void HintGuideBuilder::StopWorker() {
  // The flag goes up before the join, so the wait lasts only until the build notices it. Joining
  // is required: assigning to or destroying a joinable std::thread ends the program.
  if (stop_) stop_->store(true);
  if (worker_.joinable()) worker_.join();
  stop_.reset();
}

uint64_t HintGuideBuilder::KeyOf(const StageAsset& asset) {
  StageData start;
  start.Load(asset.stage);
  return HintGuide::Fingerprint(start, &asset);
}

void HintGuideBuilder::TakeOver(Slot& slot, const Result& result, const std::string& name, size_t maxBytes) {
  slot.building = false;
  // Set even when the result has no guide, so Prepare does not start the same hopeless build
  // again.
  slot.readyFor = slot.wanted;
  slot.guide = result.guide;
  char line[200];
  if (result.info.outcome == HintGuide::Outcome::TooLarge) {
    std::snprintf(line, sizeof line, "hint guide: %s needs more than %zu KB; its hints search without one",
                  name.c_str(), maxBytes / 1024);
    engine::Log::Info(line);
  } else if (result.info.outcome == HintGuide::Outcome::Built && result.ms > 100) {
    std::snprintf(line, sizeof line, "hint guide: %s, %zu boards, %zu KB, %.0f ms", name.c_str(), result.info.boards,
                  result.info.bytes / 1024, result.ms);
    engine::Log::Info(line);
  }
}

void HintGuideBuilder::Prepare(const StageAsset& asset) {
  StageData start;
  start.Load(asset.stage);  // here, so that whatever the text has to say is logged on this thread
  const uint64_t key = HintGuide::Fingerprint(start, &asset);
  // The same stage already being built or already answered needs no new worker.
  if (key == slot_->wanted && (slot_->building || slot_->readyFor == key)) return;
  StopWorker();
  slot_->wanted = key;
  // A stage for which ValidateStage returns something gets no worker: it is recorded as answered,
  // with a null guide.
  if (ValidateStage(start)) {
    slot_->building = false;
    slot_->readyFor = key;
    slot_->guide = nullptr;
    return;
  }
  slot_->building = true;
  building_ = asset.name;
  // A new flag and a new result for each build, so a call still queued from an earlier one keeps
  // its own data.
  stop_ = std::make_shared<std::atomic<bool>>(false);
  result_ = std::make_shared<Result>();
  // The worker gets its own copies and hands its result over as a posted call; the call finds the
  // builder gone, wanting another stage or already served, and then drops it.
  worker_ = std::thread([&queue = queue_, alive = std::weak_ptr<Slot>(slot_), stop = stop_, result = result_, asset,
                         start = std::move(start), key, maxBytes = maxBytes_] {
    const auto t0 = std::chrono::steady_clock::now();
    result->guide = HintGuide::Build(start, asset, maxBytes, stop.get(), &result->info);
    // A stopped build posts nothing, as StopWorker's caller is replacing it or going away.
    if (result->info.outcome == HintGuide::Outcome::Stopped) return;
    result->ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    queue.Post([alive, result, key, maxBytes, name = asset.name] {
      const std::shared_ptr<Slot> slot = alive.lock();
      if (slot && slot->wanted == key && slot->building) TakeOver(*slot, *result, name, maxBytes);
    });
  });
}

std::shared_ptr<const HintGuide> HintGuideBuilder::WaitReady(const StageAsset& asset) {
  if (slot_->building && slot_->wanted == KeyOf(asset) && worker_.joinable()) {
    // The join makes the worker's writes to the result visible here. Its posted call may still be
    // queued, but finds building false after TakeOver and does nothing.
    worker_.join();
    TakeOver(*slot_, *result_, building_, maxBytes_);
  }
  return Ready(asset);
}

std::shared_ptr<const HintGuide> HintGuideBuilder::Ready(const StageAsset& asset) const {
  // The null test comes first and saves loading the stage for its key when there is no guide at
  // all.
  if (!slot_->guide || slot_->readyFor != KeyOf(asset)) return nullptr;
  return slot_->guide;
}

bool HintGuideBuilder::Building() const { return slot_->building; }

}  // namespace jamgrid
