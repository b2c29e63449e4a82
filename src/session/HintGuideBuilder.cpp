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
  if (stop_) stop_->store(true);
  if (worker_.joinable()) worker_.join();
  stop_.reset();
}

uint64_t HintGuideBuilder::KeyOf(const StageAsset& asset) {
  StageData start;
  start.Load(asset.stage);
  return HintGuide::Fingerprint(start, &asset);
}

void HintGuideBuilder::Prepare(const StageAsset& asset) {
  const uint64_t key = KeyOf(asset);
  if (key == slot_->wanted && (slot_->building || slot_->readyFor == key)) return;
  StopWorker();
  slot_->wanted = key;
  slot_->building = true;
  stop_ = std::make_shared<std::atomic<bool>>(false);
  // The worker gets its own copies and hands its result over as a posted call; the call finds the
  // builder gone (or wanting another stage) and then drops the guide.
  worker_ = std::thread([&queue = queue_, alive = std::weak_ptr<Slot>(slot_), stop = stop_, asset, key,
                         maxBytes = maxBytes_] {
    const auto t0 = std::chrono::steady_clock::now();
    HintGuide::BuildInfo info;
    std::shared_ptr<const HintGuide> guide = HintGuide::Build(asset, maxBytes, stop.get(), &info);
    if (info.outcome == HintGuide::Outcome::Stopped) return;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    queue.Post([alive, guide = std::move(guide), info, key, ms, maxBytes, name = asset.name] {
      const std::shared_ptr<Slot> slot = alive.lock();
      if (!slot || slot->wanted != key) return;
      slot->building = false;
      slot->readyFor = key;
      slot->guide = guide;
      if (info.outcome == HintGuide::Outcome::TooLarge) {
        char line[160];
        std::snprintf(line, sizeof line, "hint guide: %s needs more than %zu KB; its hints search without one",
                      name.c_str(), maxBytes / 1024);
        engine::Log::Info(line);
      } else if (info.outcome == HintGuide::Outcome::Built && ms > 100) {
        char line[160];
        std::snprintf(line, sizeof line, "hint guide: %s, %zu boards, %zu KB, %.0f ms", name.c_str(), info.boards,
                      info.bytes / 1024, ms);
        engine::Log::Info(line);
      }
    });
  });
}

std::shared_ptr<const HintGuide> HintGuideBuilder::Ready(const StageAsset& asset) const {
  if (!slot_->guide || slot_->readyFor != KeyOf(asset)) return nullptr;
  return slot_->guide;
}

bool HintGuideBuilder::Building() const { return slot_->building; }

}  // namespace jamgrid
