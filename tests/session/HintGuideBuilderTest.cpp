// The hint guide is built off the frame and taken into use only when the frame loop drains the
// main-thread queue; a build for a stage left behind, or one too large for the bound, leaves none.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/MainThreadQueue.h"
#include "model/Stage.h"
#include "model/StageSolver.h"
#include "session/HintGuideBuilder.h"

namespace jamgrid {
namespace {

StageAsset AssetFor(const std::string& text) {
  StageData d;
  d.Load(text);
  const SolveResult r = StageSolver::SolveStage(d);
  StageAsset a;
  a.name = "test";
  a.stage = text;
  a.move = r.moveCount;
  a.solution = r.solution;
  return a;
}

// Waits (bounded) until the worker has posted its hand-over.
bool WaitForPost(const engine::MainThreadQueue& queue) {
  for (int i = 0; i < 20000 && queue.Pending() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return queue.Pending() > 0;
}

const char* kFlat = "bbh.a. ..hdaj **hdaj .e.d.i gecc.i gff...";
const char* kSmall = "aa. ... ...\n**b ..b ...\n";

TEST(HintGuideBuilder, HandsTheGuideOverThroughTheMainThreadQueue) {
  engine::MainThreadQueue queue;
  HintGuideBuilder builder(queue);
  const StageAsset asset = AssetFor(kFlat);
  builder.Prepare(asset);
  EXPECT_TRUE(builder.Building());
  ASSERT_TRUE(WaitForPost(queue));
  // Built, but not in use until the frame loop takes it.
  EXPECT_EQ(builder.Ready(asset), nullptr);
  queue.Drain();
  const auto guide = builder.Ready(asset);
  ASSERT_NE(guide, nullptr);
  EXPECT_FALSE(builder.Building());
  StageData board;
  board.Load(asset.stage);
  EXPECT_TRUE(guide->Fits(board, &asset));
  // The same stage again keeps it; another record of it does not get it.
  builder.Prepare(asset);
  EXPECT_FALSE(builder.Building());
  EXPECT_EQ(builder.Ready(asset), guide);
  StageAsset other = asset;
  other.otherStates.push_back({Stage(board).GetStateHash(), asset.solution});
  EXPECT_EQ(builder.Ready(other), nullptr);
}

TEST(HintGuideBuilder, WaitingTakesTheGuideWithoutTheQueue) {
  engine::MainThreadQueue queue;
  HintGuideBuilder builder(queue);
  const StageAsset asset = AssetFor(kFlat);
  const StageAsset other = AssetFor(kSmall);
  builder.Prepare(asset);
  // Not for a stage that is not under way.
  EXPECT_EQ(builder.WaitReady(other), nullptr);
  const auto guide = builder.WaitReady(asset);
  ASSERT_NE(guide, nullptr);
  EXPECT_FALSE(builder.Building());
  // The hand-over posted meanwhile changes nothing.
  queue.Drain();
  EXPECT_EQ(builder.Ready(asset), guide);
}

TEST(HintGuideBuilder, KeepsOnlyTheGuideOfTheStageInPlay) {
  engine::MainThreadQueue queue;
  const StageAsset first = AssetFor(kFlat);
  const StageAsset second = AssetFor(kSmall);
  {
    HintGuideBuilder builder(queue);
    builder.Prepare(first);
    builder.Prepare(second);
    ASSERT_TRUE(WaitForPost(queue));
    while (builder.Building()) {
      queue.Drain();
      if (builder.Building()) {
        ASSERT_TRUE(WaitForPost(queue));
      }
    }
    EXPECT_EQ(builder.Ready(first), nullptr);
    EXPECT_NE(builder.Ready(second), nullptr);
    // A build under way when the builder goes is stopped; its hand-over, if any, finds no one.
    builder.Prepare(first);
  }
  queue.Drain();
}

TEST(HintGuideBuilder, AClusterBeyondTheBoundLeavesHintsWithoutAGuide) {
  engine::MainThreadQueue queue;
  HintGuideBuilder builder(queue, 4 * 1024);
  const StageAsset asset = AssetFor(kFlat);
  builder.Prepare(asset);
  ASSERT_TRUE(WaitForPost(queue));
  queue.Drain();
  EXPECT_FALSE(builder.Building());
  EXPECT_EQ(builder.Ready(asset), nullptr);
  // Not built again for the same stage.
  builder.Prepare(asset);
  EXPECT_FALSE(builder.Building());
}

}  // namespace
}  // namespace jamgrid
