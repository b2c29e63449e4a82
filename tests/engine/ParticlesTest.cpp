// The particle system: how many it emits and when, how long they live, how they move, that a seed
// repeats, and the quads it hands the renderer.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Camera.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/platform/Platform.h"
#include "engine/render/MeshRenderer.h"

using namespace engine;

namespace {

// Steps of 1/64 s: exact in binary, so rates and burst times fall on known steps.
constexpr float DT = 1.0f / 64;

ParticleSystem* MakeSystem(HeadlessBackend& h, const std::string& name = "Particles") {
  SceneObject* o = h.GetScene().CreateObject(name);
  auto* s = o->AddComponent<ParticleSystem>();
  s->Stop(true);  // the tests drive it with Simulate
  return s;
}

void Advance(ParticleSystem& s, float seconds) {
  for (int i = 0, n = int(std::lround(seconds / DT)); i < n; ++i) s.Simulate(DT);
}

}  // namespace

TEST(ParticleEmission, RateAndBurstsOverCycles) {
  struct Case {
    const char* name;
    float rate;
    std::vector<ParticleBurst> bursts;
    bool looping;
    float seconds;
    long emitted;
    bool emitting;
  };
  const Case cases[] = {
      {"rate only", 16, {}, true, 1.0f, 16, true},
      {"rate, three cycles", 16, {}, true, 3.0f, 48, true},
      {"bursts, two cycles", 0, {{0, 5}, {0.5f, 3}}, true, 2.0f, 16, true},
      {"bursts before the second", 0, {{0, 5}, {0.5f, 3}}, true, 0.5f, 5, true},
      {"bursts, once", 0, {{0, 5}, {0.5f, 3}}, false, 3.0f, 8, false},
      {"rate and burst, once", 8, {{0.25f, 10}}, false, 2.0f, 18, false},
  };
  HeadlessBackend h;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParticleSystem* s = MakeSystem(h);
    s->RateOverTime = c.rate;
    s->Bursts = c.bursts;
    s->Looping = c.looping;
    s->Duration = 1;
    s->StartLifetime = 100;
    s->MaxParticles = 1000;
    s->Play();
    Advance(*s, c.seconds);
    EXPECT_EQ(s->EmittedTotal(), c.emitted);
    EXPECT_EQ(s->ParticleCount(), c.emitted);
    EXPECT_EQ(s->IsEmitting(), c.emitting);
  }
}

TEST(ParticleEmission, DelayCapAndStop) {
  HeadlessBackend h;
  ParticleSystem* s = MakeSystem(h);
  s->StartDelay = 0.5f;
  s->RateOverTime = 16;
  s->StartLifetime = 100;
  s->MaxParticles = 10;
  s->Play();
  Advance(*s, 0.5f);
  EXPECT_EQ(s->ParticleCount(), 0);  // still waiting
  Advance(*s, 0.25f);
  EXPECT_EQ(s->ParticleCount(), 4);
  Advance(*s, 2.0f);
  EXPECT_EQ(s->ParticleCount(), 10);  // never more than the cap
  s->Stop();
  EXPECT_FALSE(s->IsEmitting());
  EXPECT_TRUE(s->IsAlive());  // what is out stays until it dies
  s->Stop(true);
  EXPECT_FALSE(s->IsAlive());
}

TEST(ParticleLifetime, EachLivesItsDrawnLifeAndAFinishedSystemGoes) {
  HeadlessBackend h;
  ParticleSystem* s = MakeSystem(h);
  s->Looping = false;
  s->Duration = 0.1f;
  s->Bursts = {{0, 200}};
  s->MaxParticles = 200;
  s->StartLifetime = {0.5f, 1.0f};
  s->OnStop = StopAction::Destroy;
  s->Play();
  s->Simulate(DT);
  ASSERT_EQ(s->ParticleCount(), 200);
  float shortest = 10, longest = 0;
  for (const Particle& p : s->Particles()) {
    shortest = std::min(shortest, p.Lifetime);
    longest = std::max(longest, p.Lifetime);
  }
  EXPECT_GE(shortest, 0.5f);
  EXPECT_LE(longest, 1.0f);
  EXPECT_LT(shortest, 0.55f);  // spread over the range
  EXPECT_GT(longest, 0.95f);
  Advance(*s, 0.45f);
  EXPECT_EQ(s->ParticleCount(), 200);  // none younger than half a second has died
  Advance(*s, 0.25f);
  int left = s->ParticleCount();
  EXPECT_GT(left, 0);
  EXPECT_LT(left, 200);
  for (const Particle& p : s->Particles()) EXPECT_LT(p.Age, p.Lifetime);
  Advance(*s, 0.35f);
  EXPECT_EQ(s->ParticleCount(), 0);
  EXPECT_TRUE(s->Object().IsDestroyed());

  ParticleSystem* d = MakeSystem(h, "Deactivates");
  d->Looping = false;
  d->Bursts = {{0, 1}};
  d->StartLifetime = 0.2f;
  d->OnStop = StopAction::Deactivate;
  d->Play();
  Advance(*d, 1.5f);
  EXPECT_FALSE(d->Object().ActiveSelf());
}

TEST(ParticleSeed, TheSameSeedGivesTheSameParticles) {
  HeadlessBackend h;
  auto make = [&](uint64_t seed) {
    ParticleSystem* s = MakeSystem(h);
    s->Shape = EmitShape::Cone;
    s->Radius = 0.3f;
    s->RateOverTime = 40;
    s->StartLifetime = {0.5f, 2};
    s->StartSpeed = {0.5f, 2};
    s->StartSize = {0.1f, 0.3f};
    s->StartColorA = glm::vec4(1, 0, 0, 1);
    s->StartColorB = glm::vec4(0, 0, 1, 1);
    s->Gravity = {0, -1, 0};
    s->Seed = seed;
    s->Play();
    Advance(*s, 1.5f);
    return s;
  };
  auto same = [](const ParticleSystem* a, const ParticleSystem* b) {
    if (a->ParticleCount() != b->ParticleCount()) return false;
    for (int i = 0; i < a->ParticleCount(); ++i) {
      const Particle &p = a->Particles()[i], &q = b->Particles()[i];
      if (p.Position != q.Position || p.Velocity != q.Velocity || p.Lifetime != q.Lifetime ||
          p.StartSize != q.StartSize || p.StartColor != q.StartColor)
        return false;
    }
    return true;
  };
  ParticleSystem* a = make(7);
  EXPECT_TRUE(same(a, make(7)));
  EXPECT_FALSE(same(a, make(8)));
  // A seed of 0 draws one from the shared random source.
  Random::Shared().Seed(99);
  ParticleSystem* c = make(0);
  Random::Shared().Seed(99);
  EXPECT_TRUE(same(c, make(0)));
  // Playing again starts the same sequence again.
  a->Stop(true);
  a->Play();
  Advance(*a, 1.5f);
  EXPECT_TRUE(same(a, make(7)));
}

TEST(ParticleMotion, WorldGravityDragAndSpaces) {
  HeadlessBackend h;
  // A turned, scaled emitter: gravity still pulls down the world, at its world strength.
  ParticleSystem* s = MakeSystem(h);
  s->GetTransform().SetRotation(glm::angleAxis(1.2f, glm::normalize(glm::vec3(1, 0.5f, 0))));
  s->GetTransform().SetLocalScale(glm::vec3(2));
  s->StartSpeed = 0;
  s->StartLifetime = 10;
  s->Gravity = {0, -2, 0};
  s->Emit(1);
  glm::vec3 start = s->WorldPosition(s->Particles()[0]);
  Advance(*s, 1.0f);
  glm::vec3 moved = s->WorldPosition(s->Particles()[0]) - start;
  EXPECT_NEAR(moved.y, -1.0f, 0.03f);  // half of g t squared
  EXPECT_NEAR(moved.x, 0.0f, 1e-4f);
  EXPECT_NEAR(moved.z, 0.0f, 1e-4f);

  // Drag: the speed falls by e^(-drag t).
  ParticleSystem* d = MakeSystem(h);
  d->StartSpeed = 1;
  d->StartLifetime = 10;
  d->Drag = 2;
  d->Emit(1);
  Advance(*d, 1.0f);
  EXPECT_NEAR(glm::length(d->Particles()[0].Velocity), std::exp(-2.0f), 1e-4f);

  // Local particles move with their object; world ones stay where they were born.
  for (ParticleSpace space : {ParticleSpace::Local, ParticleSpace::World}) {
    ParticleSystem* m = MakeSystem(h);
    m->Space = space;
    m->StartSpeed = 0;
    m->StartLifetime = 10;
    m->Emit(1);
    m->GetTransform().SetPosition({3, 0, 0});
    glm::vec3 at = m->WorldPosition(m->Particles()[0]);
    EXPECT_NEAR(at.x, space == ParticleSpace::Local ? 3.0f : 0.0f, 1e-5f);
  }
}

TEST(ParticleMesh, CameraFacingQuadsSizedAndColouredOverLife) {
  HeadlessBackend h;
  SceneObject* camObj = h.GetScene().CreateObject("Main Camera");
  camObj->SetTag("MainCamera");
  camObj->AddComponent<Camera>();
  camObj->GetTransform().SetPosition({1, 2, -5});
  camObj->GetTransform().LookAt({0, 0, 0});

  ParticleSystem* s = MakeSystem(h);
  s->StartSpeed = 0;
  s->StartSize = 0.2f;
  s->StartLifetime = 1;
  s->SizeOverLife.Keys = {{0, 1}, {1, 3}};
  s->StartColorA = s->StartColorB = glm::vec4(1, 0.5f, 0.25f, 1);
  s->ColorOverLife.Keys = {{0, {1, 1, 1, 1}}, {1, {1, 1, 1, 0}}};
  s->Emit(3);
  auto* r = s->Object().GetComponent<MeshRenderer>();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetSharedMaterial()->queue, RenderQueue::Additive);
  s->Simulate(0.5f);
  h.Step();  // draws the quads, half-way through their life (the frame adds its own time)
  const float life = s->Particles()[0].Life01();
  const Mesh& mesh = *s->GetMesh();
  ASSERT_EQ(mesh.vertices.size(), 12u);
  ASSERT_EQ(mesh.triangles.size(), 18u);
  EXPECT_TRUE(r->IsActiveAndEnabled());
  glm::vec3 forward = camObj->GetTransform().Forward();
  glm::vec3 a = mesh.vertices[0], b = mesh.vertices[1], d = mesh.vertices[3];
  EXPECT_NEAR(std::fabs(glm::dot(glm::normalize(glm::cross(b - a, d - a)), forward)), 1.0f, 1e-4f);
  EXPECT_NEAR(glm::length(b - a), 0.2f * (1 + 2 * life), 1e-4f);
  // Additive light is premultiplied: the colour fades with the alpha.
  glm::vec4 c = mesh.colors[0];
  float alpha = 1 - life;
  EXPECT_NEAR(c.r, alpha, 1e-4f);
  EXPECT_NEAR(c.g, 0.5f * alpha, 1e-4f);
  EXPECT_NEAR(c.a, alpha, 1e-4f);

  // A streak: as long as its size plus the way it covers in the stretch time, along its motion.
  ParticleSystem* k = MakeSystem(h);
  k->Shape = EmitShape::Square;  // straight along +z
  k->StartSpeed = 2;
  k->StartSize = 0.1f;
  k->StartLifetime = 10;
  k->VelocityStretch = 0.25f;
  k->GetTransform().SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));  // +z turns to +x
  k->Emit(1);
  h.Step();
  const Mesh& streak = *k->GetMesh();
  glm::vec3 seen = glm::vec3(2, 0, 0) - glm::dot(glm::vec3(2, 0, 0), forward) * forward;  // across the view
  float along = glm::length(streak.vertices[1] - streak.vertices[0]);
  EXPECT_NEAR(along, 0.1f + glm::length(seen) * 0.25f, 1e-3f);

  // Nothing alive: nothing drawn.
  s->Stop(true);
  h.Step();
  EXPECT_FALSE(r->IsActiveAndEnabled());
}
