// The effects a real play starts: the goal's particles when the box is built, the clear burst and
// the goal's finish at the clear, and the collapse of a restarted box into a resting pile.
#include <gtest/gtest.h>

#include "support/GameWorld.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Platform.h"
#include "scene/CollapsePile.h"
#include "scene/FallingBody.h"
#include "scene/GoalEffect.h"
#include "scene/Wall.h"

using namespace jamgrid;
using namespace jamgrid::testing;

TEST(EffectsFlow, TheGoalShinesDuringPlayAndTheClearBurstsAtIt) {
  GameWorld w({.withGameManager = false});
  w.Start(GameMode::Basic, 0, 1);
  const StageAsset& asset = w.catalog->stageSets[0].stages[1];
  Wall* wall = w.Game().GetWall();
  ASSERT_NE(wall, nullptr);
  GoalEffect* goal = wall->GetGoalEffect();
  ASSERT_NE(goal, nullptr);
  EXPECT_TRUE(goal->DustParticle->IsEmitting());
  EXPECT_GT(goal->DustParticle->ParticleCount(), 0);
  EXPECT_EQ(w.Game().StageParent()->FindChild("ClearEffect"), nullptr);

  w.PlayMoves(asset.solution);
  ASSERT_TRUE(w.Game().IsFinish());
  EXPECT_TRUE(goal->Finished());
  EXPECT_FALSE(goal->DustParticle->IsEmitting());
  // The burst came with the finish; its glitter is still out (the drag's glide took 0.4 s).
  engine::SceneObject* burst = w.Game().StageParent()->FindChild("ClearEffect");
  ASSERT_NE(burst, nullptr);
  glm::vec3 at = wall->GoalObj()->GetTransform().Position();
  int alive = 0;
  for (engine::ParticleSystem* s : burst->GetComponent<ClearEffect>()->Systems()) {
    EXPECT_GT(s->EmittedTotal(), 0) << s->Object().Name();
    for (const engine::Particle& p : s->Particles()) {
      EXPECT_LT(glm::distance(s->WorldPosition(p), at), 1.0f);
      ++alive;
    }
  }
  EXPECT_GT(alive, 0);
}

TEST(EffectsFlow, ARestartedBoxCollapsesIntoARestingPile) {
  struct Case {
    const char* name;
    glm::vec2 turn;  // of the view before the restart
    uint64_t seed;   // of the pushes and spins
  };
  for (const Case& c : {Case{"facing", {0, 0}, 17}, Case{"facing", {0, 0}, 2}, Case{"turned and tilted", {140, -160}, 1},
                        Case{"turned and tilted", {140, -160}, 6}}) {
    SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(c.seed));
    GameWorld w({.withGameManager = false});
    w.Start(GameMode::Basic, 0, 1);
    const StageAsset& asset = w.catalog->stageSets[0].stages[1];
    w.PlayMoves({asset.solution[0]});
    if (c.turn != glm::vec2(0)) w.TurnView(c.turn);
    const size_t blockCount = w.Game().Blocks().size();
    engine::Random::Shared().Seed(c.seed);
    w.Game().Restart();
    w.h.Step(2);
    CollapsePile* pile = w.h.GetScene().FindObjectOfType<CollapsePile>();
    ASSERT_NE(pile, nullptr);
    engine::SceneObject* old = &pile->Object();
    ASSERT_NE(old, w.Game().StageParent());
    std::vector<FallingBody*> fallen = old->GetComponentsInChildren<FallingBody>();
    EXPECT_EQ(fallen.size(), blockCount);
    EXPECT_GT(pile->ShrinkTime, 0.0f);
    EXPECT_LT(pile->ShrinkStart + pile->ShrinkTime, 1.2f + 1e-4f);  // gone before the box is

    // Without the shrink, to see the pile as it lies the moment before the box goes: everything
    // rests apart on the floor or on each other.
    pile->ShrinkTime = 0;
    ASSERT_TRUE(w.h.StepUntil([&] { return pile->Elapsed() >= 1.15f; }, 200));
    for (size_t i = 0; i < fallen.size(); ++i) {
      EXPECT_TRUE(fallen[i]->IsResting()) << "block " << i;
      auto a = fallen[i]->GetComponent<engine::Collider>()->GetWorldBox();
      float low = a.Center.y;
      for (int k = 0; k < 3; ++k) low -= a.Half[k] * std::fabs(a.Axis[k].y);
      EXPECT_GE(low, pile->floorY - 1e-3f) << "block " << i;
      a.Half *= 0.98f;
      for (size_t j = i + 1; j < fallen.size(); ++j) {
        auto b = fallen[j]->GetComponent<engine::Collider>()->GetWorldBox();
        b.Half *= 0.98f;
        EXPECT_FALSE(engine::Physics::Overlap(a, b)) << "blocks " << i << " and " << j;
      }
    }
    // The floor lies below the box the pile fell from.
    for (Block* b : w.Game().Blocks()) EXPECT_LT(pile->floorY, b->GetTransform().Position().y);

    // 1.2 s after the collapse the old box is gone.
    w.Settle(0.1);
    EXPECT_EQ(w.h.GetScene().FindObjectOfType<CollapsePile>(), nullptr);
  }
}
