/*
 * Checks the reward gate: a request that is let through grants its reward within the call, then
 * the gate refuses others for three seconds. The fixture passes time in headless engine frames;
 * the last test calls Advance itself on a gate outside any scene.
 */
#include "offers/GameAdManager.h"

#include <gtest/gtest.h>

#include "engine/headless/HeadlessBackend.h"

namespace jamgrid {
namespace {

struct GameAdManagerTest : ::testing::Test {
  // Half-second frames: the guard's three seconds are exactly six frames.
  engine::HeadlessBackend h{1080, 1920, 0.5};
  // Built from h's scene, so it must stay declared after h.
  GameAdManager* gate = h.GetScene().CreateObject("GameAdManager")->AddComponent<GameAdManager>();
  int grants = 0;
  bool Request() {
    return gate->ShowAdVideo("GIFT_MORE", "GIFT", "double_gift", "", "", [this] { ++grants; });
  }
};

TEST_F(GameAdManagerTest, GrantsAtOnceAndIgnoresASecondRequestWithinThreeSeconds) {
  EXPECT_EQ(GameAdManager::Instance(), gate);
  EXPECT_TRUE(Request());
  EXPECT_EQ(grants, 1) << "granted in the same call, no waiting";
  EXPECT_FALSE(Request()) << "a double tap";
  h.Step(5);  // 2.5 s
  EXPECT_FALSE(Request());
  EXPECT_EQ(grants, 1);
  h.Step(1);  // 3.0 s
  EXPECT_TRUE(Request()) << "three seconds after a grant the gate is open again";
  EXPECT_EQ(grants, 2);
  EXPECT_EQ(gate->LastPlace(), "GIFT_MORE");
}

TEST_F(GameAdManagerTest, PausedGameTimeDoesNotHoldTheGateShut) {
  h.GetEngine().GetTime().TimeScale = 0;
  ASSERT_TRUE(Request());
  // Six frames of 0.5 s reach three seconds only if the gate counts unscaled time.
  h.Step(6);
  EXPECT_TRUE(Request());
  EXPECT_EQ(grants, 2);
}

TEST(GameAdManagerInstance, ClearedWhenTheGateGoes) {
  {
    GameAdManager gate;
    EXPECT_EQ(GameAdManager::Instance(), &gate);
    // A request without a reward to grant still closes the gate (nothing to grant twice).
    EXPECT_TRUE(gate.ShowAdVideo("RESET_DAILY", "DAILY", "daily_reset", "", "", nullptr));
    gate.Advance(2.9);
    EXPECT_GT(gate.VideoClickNow(), 0);
    // The rest must be exactly 0, although 2.9 and 0.1 have no exact binary form.
    gate.Advance(0.1);
    EXPECT_EQ(gate.VideoClickNow(), 0);
  }
  EXPECT_EQ(GameAdManager::Instance(), nullptr);
}

}  // namespace
}  // namespace jamgrid
