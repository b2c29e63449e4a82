// The collapsing box's pile of falling blocks, and the goal and clear effects of the wall.
#include <gtest/gtest.h>

#include <random>

#include "engine/headless/HeadlessBackend.h"
#include "engine/physics/Physics.h"
#include "scene/CollapsePile.h"
#include "scene/FallingBody.h"
#include "scene/GoalEffect.h"
#include "scene/Wall.h"

using namespace jamgrid;

namespace {

constexpr float W = 0.19f;  // a block's width: a cell less the margin

struct PileBlock {
  glm::vec3 position;
  glm::vec3 size;  // in block widths
  bool falls = true;
  glm::vec3 velocity{0};
  glm::vec3 spin{0};
  glm::quat rotation{1, 0, 0, 0};
};

// A box object with blocks made the way the play makes them: a block object scaled to a block
// width with a solid box collider of its cells, tagged "Block".
struct Pile {
  engine::HeadlessBackend h;
  engine::SceneObject* box = nullptr;
  CollapsePile* pile = nullptr;
  std::vector<engine::SceneObject*> blocks;

  explicit Pile(const std::vector<PileBlock>& setup, float floorY = 0) {
    box = h.GetScene().CreateObject("Box");
    for (const PileBlock& s : setup) {
      engine::SceneObject* o = h.GetScene().CreateObject("Block " + std::to_string(blocks.size()), box);
      o->SetTag("Block");
      o->GetTransform().SetLocalScale(glm::vec3(W));
      o->GetTransform().SetPosition(s.position);
      o->GetTransform().SetRotation(s.rotation);
      auto* c = o->AddComponent<engine::Collider>();
      c->IsTrigger = false;
      c->Size = s.size;
      if (s.falls) {
        auto* f = o->AddComponent<FallingBody>();
        f->velocity = s.velocity;
        f->angularVelocity = s.spin;
      }
      blocks.push_back(o);
    }
    pile = box->AddComponent<CollapsePile>();
    pile->floorSet = true;
    pile->floorY = floorY;
  }

  engine::Collider::WorldBox BoxOf(size_t i) const { return blocks[i]->GetComponent<engine::Collider>()->GetWorldBox(); }
  float Bottom(size_t i) const {
    auto b = BoxOf(i);
    float e = 0;
    for (int k = 0; k < 3; ++k) e += b.Half[k] * std::fabs(b.Axis[k].y);
    return b.Center.y - e;
  }

  // No two blocks share more than a sliver, none is below the floor, every falling one lies still.
  void ExpectSettled() const {
    for (size_t i = 0; i < blocks.size(); ++i) {
      EXPECT_GE(Bottom(i), pile->floorY - 1e-3f) << "block " << i << " sank through the floor";
      if (auto* f = blocks[i]->GetComponent<FallingBody>()) {
        EXPECT_TRUE(f->IsResting()) << "block " << i << " still moves";
      }
      for (size_t j = i + 1; j < blocks.size(); ++j) {
        // Shrunk by 2%, the engine's own box test must find them apart.
        auto a = BoxOf(i), b = BoxOf(j);
        a.Half *= 0.98f;
        b.Half *= 0.98f;
        EXPECT_FALSE(engine::Physics::Overlap(a, b)) << "blocks " << i << " and " << j << " overlap";
      }
    }
  }
};

}  // namespace

TEST(CollapsePile, FallingBlocksStackOnTheFloorAndOnEachOther) {
  // Three blocks one above the other with gaps, the upper ones falling faster: they must stack,
  // not pass through each other.
  Pile p({{{0, 0.3f, 0}, {1, 1, 2}, true, {0, 0, 0}},
          {{0.02f, 0.6f, 0}, {1, 1, 2}, true, {0, -2, 0}},
          {{-0.02f, 0.9f, 0.03f}, {1, 1, 3}, true, {0, -4, 0}}});
  p.h.StepSeconds(2.0);
  p.ExpectSettled();
  EXPECT_NEAR(p.Bottom(0), 0.0f, 2e-3f);
  EXPECT_NEAR(p.Bottom(1), W, 3e-3f);
  EXPECT_NEAR(p.Bottom(2), 2 * W, 4e-3f);
}

TEST(CollapsePile, ABlockThatStaysInPlaceHoldsUpWhatFallsOnIt) {
  Pile p({{{0, 0.5f, 0}, {1, 1, 2}, false}, {{0, 0.9f, 0}, {1, 1, 2}, true}});
  p.h.StepSeconds(1.5);
  p.ExpectSettled();
  EXPECT_NEAR(p.blocks[0]->GetTransform().Position().y, 0.5f, 1e-6f);
  EXPECT_NEAR(p.Bottom(1), 0.5f + W / 2, 3e-3f);
}

TEST(CollapsePile, TumblingScatterComesToRestWithoutOverlapsAndTheSameEveryTime) {
  // A 3 x 3 x 2 grid of spinning blocks pushed apart, as a collapsing box throws them; some in a
  // tilted box, so they start turned.
  auto run = [](uint32_t seed, glm::quat tilt) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<PileBlock> setup;
    for (int x = 0; x < 3; ++x)
      for (int y = 0; y < 3; ++y)
        for (int z = 0; z < 2; ++z) {
          glm::vec3 at = tilt * (glm::vec3(x - 1, y, z * 2.0f) * 0.2f) + glm::vec3(0, 0.5f, 0);
          PileBlock b{at, {1, 1, 2}};
          b.rotation = tilt;
          b.velocity = glm::vec3(u(rng), u(rng), u(rng)) + (at - glm::vec3(0, 0.7f, 0.2f));
          b.spin = {2 * u(rng), 2 * u(rng), 2 * u(rng)};
          setup.push_back(b);
        }
    auto p = std::make_unique<Pile>(setup);
    p->h.StepSeconds(3.0);
    return p;
  };
  for (glm::quat tilt : {glm::quat(1, 0, 0, 0), glm::angleAxis(0.5f, glm::normalize(glm::vec3(1, 0.3f, 0.2f)))}) {
    for (uint32_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE("seed " + std::to_string(seed));
      auto a = run(seed, tilt);
      a->ExpectSettled();
      auto b = run(seed, tilt);
      for (size_t i = 0; i < a->blocks.size(); ++i) {
        EXPECT_EQ(a->blocks[i]->GetTransform().Position(), b->blocks[i]->GetTransform().Position());
        EXPECT_EQ(a->blocks[i]->GetTransform().Rotation(), b->blocks[i]->GetTransform().Rotation());
      }
    }
  }
}

TEST(CollapsePile, FloorFollowsTheLowestBlockAndTheBlocksShrinkAwayAtTheEnd) {
  Pile p({{{0, 0.25f, 0}, {1, 1, 2}}, {{0.3f, 0.6f, 0}, {1, 1, 3}}});
  p.pile->floorSet = false;
  p.pile->ShrinkStart = 1.0f;
  p.pile->ShrinkTime = 0.3f;
  p.h.Step();
  // One and a half block widths below the lowest block.
  EXPECT_NEAR(p.pile->floorY, 0.25f - W / 2 - 1.5f * W, 1e-4f);
  p.h.StepSeconds(0.95);
  EXPECT_FLOAT_EQ(p.blocks[0]->GetTransform().LocalScale().x, W);
  p.h.StepSeconds(0.2);
  float mid = p.blocks[0]->GetTransform().LocalScale().x;
  EXPECT_LT(mid, W);
  EXPECT_GT(mid, 0.0f);
  p.h.StepSeconds(0.2);
  EXPECT_LT(p.blocks[0]->GetTransform().LocalScale().x, W * 0.01f);
}

TEST(GoalEffects, TheGoalGlowsAndDustLeavesAlongTheTargetsAxisUntilTheFinish) {
  engine::HeadlessBackend h;
  engine::SceneObject* wallT = h.GetScene().CreateTemplate("WallPrefab");
  auto* wt = wallT->AddComponent<Wall>();
  wt->goalEffectPrefab = GoalEffect::BuildTemplate(h.GetScene());
  wt->clearEffectPrefab = ClearEffect::BuildTemplate(h.GetScene());
  struct Case {
    BlockData target;
    glm::vec3 axis;
  };
  for (const Case& c : {Case{BlockData({{0, 1, 1}, {1, 1, 1}}, true), {1, 0, 0}},
                        Case{BlockData({{1, 0, 1}, {1, 1, 1}}, true), {0, 1, 0}},
                        Case{BlockData({{1, 1, 0}, {1, 1, 1}}, true), {0, 0, 1}}}) {
    SCOPED_TRACE(c.axis.x ? "x" : c.axis.y ? "y" : "z");
    engine::SceneObject* box = h.GetScene().CreateObject("Box");
    // A turned box: the effects follow it.
    box->GetTransform().SetRotation(glm::angleAxis(0.7f, glm::normalize(glm::vec3(0.2f, 1, 0.1f))));
    auto* wall = h.GetScene().Instantiate(*wallT, box)->GetComponent<Wall>();
    StageData stage;
    stage.FromData({3, 3, 3}, {c.target});
    wall->Init(stage);
    wall->CreateGoal();
    GoalEffect* fx = wall->GetGoalEffect();
    ASSERT_NE(fx, nullptr);
    ASSERT_NE(fx->DustParticle, nullptr);
    ASSERT_NE(fx->LightParticle, nullptr);
    ASSERT_NE(fx->LightHideParticle, nullptr);
    h.StepSeconds(1.0);
    EXPECT_TRUE(fx->DustParticle->IsEmitting());
    EXPECT_GE(fx->DustParticle->ParticleCount(), 8);
    EXPECT_GT(fx->LightParticle->ParticleCount(), 0);
    EXPECT_EQ(fx->LightHideParticle->ParticleCount(), 0);
    // Every mote is outside the box, on the goal's side, moving away from it.
    glm::vec3 worldAxis = box->GetTransform().TransformDirection(c.axis);
    glm::vec3 goal = wall->GoalObj()->GetTransform().Position();
    for (const engine::Particle& p : fx->DustParticle->Particles()) {
      glm::vec3 at = fx->DustParticle->WorldPosition(p);
      EXPECT_GE(glm::dot(at - goal, worldAxis), -1e-5f);
    }

    // The finish: the dust stops (what is up fades), the light goes, the hiding flash plays.
    wall->CreateClearEffect(1.0f);
    wall->HideAnim();
    EXPECT_TRUE(fx->Finished());
    EXPECT_FALSE(fx->DustParticle->IsEmitting());
    EXPECT_FALSE(fx->LightParticle->Object().ActiveInHierarchy());
    h.Step();
    EXPECT_EQ(fx->LightHideParticle->ParticleCount(), 1);
    engine::SceneObject* burst = box->FindChild("ClearEffect");
    ASSERT_NE(burst, nullptr);
    int sparks = 0;
    for (engine::ParticleSystem* s : burst->GetComponent<ClearEffect>()->Systems()) {
      for (const engine::Particle& p : s->Particles()) {
        // Born at the goal, thrown out of the box.
        EXPECT_LT(glm::distance(s->WorldPosition(p), goal), 0.25f);
        EXPECT_GE(glm::dot(s->Object().GetTransform().TransformDirection(p.Velocity), worldAxis), -1e-4f);
        ++sparks;
      }
    }
    EXPECT_GE(sparks, 100);
    // All of it is over within two seconds; the burst goes with its last particle.
    h.StepSeconds(2.0);
    EXPECT_EQ(box->FindChild("ClearEffect"), nullptr);
    h.GetScene().Destroy(box);
    h.Step();
  }
}
