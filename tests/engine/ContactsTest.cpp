/*
 * Checks trigger contacts and raycasts against box colliders. Contacts are found during Step: a
 * test moves a box, steps, compares the shared journal of callbacks and clears it before the next
 * move. Raycasts are asked directly and need no step, so they work from the transforms as just
 * set.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Camera.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/physics/Physics.h"

using namespace engine;

namespace {

// Both boxes of a pair carry one, so a single contact adds two lines, one from each side. Journal
// must be set before the first step, as the callbacks use it unchecked.
struct ContactLog : CloneableComponent<ContactLog> {
  std::vector<std::string>* Journal = nullptr;
  void OnTriggerEnter(Collider& other) override { Journal->push_back(Object().Name() + " enter " + other.Object().Name()); }
  void OnTriggerExit(Collider& other) override { Journal->push_back(Object().Name() + " exit " + other.Object().Name()); }
};

struct PhysicsTest : ::testing::Test {
  HeadlessBackend h;
  Scene& scene = h.GetScene();
  std::vector<std::string> journal;
  // Makes a box centred on position, by default a unit trigger. Pass false for a plain collider.
  SceneObject* Box(const std::string& name, glm::vec3 position, glm::vec3 size = glm::vec3(1), bool trigger = true) {
    SceneObject* o = scene.CreateObject(name);
    o->GetTransform().SetPosition(position);
    auto* c = o->AddComponent<Collider>();
    c->Size = size;
    c->IsTrigger = trigger;
    o->AddComponent<ContactLog>()->Journal = &journal;
    return o;
  }
};

}  // namespace

TEST_F(PhysicsTest, TriggersReportEnterOnceWhileTouchingAndExitWhenApart) {
  SceneObject* wall = Box("wall", {0, 0, 0}, {0.2f, 4, 4});
  SceneObject* block = Box("block", {3, 0, 0}, glm::vec3(1), false);
  h.Step();
  EXPECT_TRUE(journal.empty());
  block->GetTransform().SetPosition({0.6f, 0, 0});  // faces 0.1 + 0.5 apart: just touching
  h.Step();
  // The order is part of the check: the wall, made first, is told first.
  EXPECT_EQ(journal, (std::vector<std::string>{"wall enter block", "block enter wall"}));
  journal.clear();
  h.Step(3);
  EXPECT_TRUE(journal.empty()) << "staying in contact reports nothing";
  // The half sizes add up to 0.6, so 0.61 leaves a gap of 0.01, enough to end the contact.
  block->GetTransform().SetPosition({0.61f, 0, 0});
  h.Step();
  EXPECT_EQ(journal, (std::vector<std::string>{"wall exit block", "block exit wall"}));
  journal.clear();

  // Two plain colliders never report; a contact that ends by disabling reports no exit.
  SceneObject* other = Box("other", {0.6f, 0, 0}, glm::vec3(1), false);
  // The block at 0.61 overlaps the new box but neither is a trigger, so only the wall, touching at
  // exactly 0.6, adds lines.
  h.Step();
  EXPECT_EQ(journal, (std::vector<std::string>{"wall enter other", "other enter wall"}));
  journal.clear();
  other->SetActive(false);
  h.Step();
  EXPECT_TRUE(journal.empty());
  (void)wall;
}

TEST_F(PhysicsTest, TurnedBoxesTouchOnlyWhereTheyReallyOverlap) {
  // A unit cube turned 45° about z reaches 0.707 from its centre along x.
  SceneObject* diamond = Box("diamond", {0, 0, 0});
  diamond->GetTransform().SetEulerAngles({0, 0, 45});
  SceneObject* probe = Box("probe", {1.25f, 0, 0}, glm::vec3(1), false);  // near face at 0.75
  h.Step();
  EXPECT_TRUE(journal.empty());
  probe->GetTransform().SetPosition({1.15f, 0, 0});  // near face at 0.65 < 0.707
  h.Step();
  // One enter line from each side.
  EXPECT_EQ(journal.size(), 2u);
  journal.clear();
  // Above the corner's edge: the probe at (1.15, 0.9) misses the diamond although their
  // axis-aligned bounds overlap.
  probe->GetTransform().SetPosition({1.05f, 1.05f, 0});
  // The probe's nearest corner is (0.55, 0.55). The diamond's edge follows x + y = 0.707, and 0.55
  // + 0.55 = 1.1 is outside it, though 0.55 on each axis is inside the bounds.
  h.Step();
  EXPECT_EQ(journal, (std::vector<std::string>{"diamond exit probe", "probe exit diamond"}));
}

TEST(RaycastTest, HitsOnTurnedAndScaledBoxesAndLayerMasks) {
  HeadlessBackend h;
  Scene& scene = h.GetScene();
  Physics& physics = h.GetEngine().GetPhysics();
  // The lookup gives a layer index; a mask needs it shifted, as in 1u << blockLayer.
  const int blockLayer = h.GetEngine().GetLayers().NameToLayer("Block");

  SceneObject* parent = scene.CreateObject("parent");
  // Doubles the slab's half width in x from 0.5 to 1. Its half depth of 0.1 puts the front face at
  // z = 4.9.
  parent->GetTransform().SetLocalScale({2, 1, 1});
  SceneObject* slab = scene.CreateObject("slab", parent);
  slab->GetTransform().SetPosition({0, 0, 5});
  slab->AddComponent<Collider>()->Size = {1, 1, 0.2f};
  slab->SetLayer(blockLayer);

  SceneObject* turned = scene.CreateObject("turned");
  turned->GetTransform().SetPosition({10, 0, 5});
  turned->GetTransform().SetEulerAngles({0, 45, 0});
  turned->AddComponent<Collider>();

  struct Case {
    glm::vec3 origin, direction;
    uint32_t mask;
    const char* hit;  // nullptr: no hit
    float distance;
  };
  // For the turned cube, a ray 0.6 off centre meets the slanted face 0.7071 - 0.6 = 0.1071 in
  // front of the centre, hence 5 - 0.1071.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 1}, ALL_LAYERS, "slab", 4.9f},
      {{0.9f, 0, 0}, {0, 0, 1}, ALL_LAYERS, "slab", 4.9f},        // inside only thanks to the parent's x scale
      {{1.1f, 0, 0}, {0, 0, 1}, ALL_LAYERS, nullptr, 0},
      {{0, 0.6f, 0}, {0, 0, 1}, ALL_LAYERS, nullptr, 0},          // y is not scaled
      {{0, 0, 0}, {0, 0, 1}, 1u << 0, nullptr, 0},                // the slab is on "Block" only
      {{0, 0, 0}, {0, 0, 1}, 1u << blockLayer, "slab", 4.9f},
      {{10, 0, 0}, {0, 0, 1}, ALL_LAYERS, "turned", 5 - 0.70710678f},  // a corner faces the ray
      {{10.6f, 0, 0}, {0, 0, 1}, ALL_LAYERS, "turned", 5 - 0.10710678f},
      {{10.75f, 0, 0}, {0, 0, 1}, ALL_LAYERS, nullptr, 0},        // beyond the corner's reach
      {{0, 0, 10}, {0, 0, 1}, ALL_LAYERS, nullptr, 0},            // behind the ray
  };
  for (const Case& c : cases) {
    RaycastHit hit;
    // The direction has length 1, so the distance comes out in world units.
    const bool found = physics.Raycast(Ray{c.origin, glm::normalize(c.direction)}, hit, 100, c.mask);
    if (!c.hit) {
      EXPECT_FALSE(found) << "from " << c.origin.x << "," << c.origin.y;
      // After a miss the hit is not read.
      continue;
    }
    ASSERT_TRUE(found) << "from " << c.origin.x << "," << c.origin.y;
    EXPECT_EQ(hit.Object->Name(), c.hit);
    EXPECT_NEAR(hit.Distance, c.distance, 1e-4f);
  }
  RaycastHit hit;
  // The slab's face at 4.9 lies beyond the limit of 4.
  EXPECT_FALSE(physics.Raycast(Ray{{0, 0, 0}, {0, 0, 1}}, hit, 4.0f)) << "max distance";
}

// Projects the box's centre to the screen and casts a ray back through that point. An oblique
// camera and a turned, unevenly scaled box make a mistake in either direction show.
TEST(RaycastTest, ARayThroughAScreenPointHitsWhatIsDrawnThere) {
  HeadlessBackend h(1080, 1920);
  Scene& scene = h.GetScene();
  SceneObject* camObj = scene.CreateObject("camera");
  auto* cam = camObj->AddComponent<Camera>();
  camObj->GetTransform().SetPosition({3, 4, -5});
  // Comes after SetPosition, because the direction depends on where the camera stands.
  camObj->GetTransform().LookAt({0, 0, 0});
  SceneObject* box = scene.CreateObject("box");
  box->GetTransform().SetPosition({0.3f, -0.2f, 0.1f});
  box->GetTransform().SetEulerAngles({20, 30, 10});
  box->GetTransform().SetLocalScale({0.4f, 0.2f, 0.6f});
  box->AddComponent<Collider>();

  const glm::vec3 screen = cam->WorldToScreenPoint(box->GetTransform().Position());
  RaycastHit hit;
  ASSERT_TRUE(h.GetEngine().GetPhysics().Raycast(cam->ScreenPointToRay({screen.x, screen.y}), hit));
  EXPECT_EQ(hit.Object, box);
  EXPECT_LT(hit.Distance, screen.z) << "the front face is nearer than the centre";
  // The miss 300 pixels aside shows that the hit above depended on the screen point.
  EXPECT_FALSE(h.GetEngine().GetPhysics().Raycast(cam->ScreenPointToRay({screen.x + 300, screen.y}), hit));
}
