/*
 * Drives a scene through the headless backend and checks transforms, tree edits, lookups, copying,
 * destruction and scene changes. World poses follow from local values carried up the parent chain,
 * so the transform tests set one side and read the other; angles are in degrees and +z is forward.
 * Counter and NotCloneable are probes for what a copy takes along. Destroying an object, or
 * loading a scene from inside a frame, takes effect only when the backend steps, so those tests
 * call Step before they look at the result.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Engine.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/platform/Log.h"

using namespace engine;

namespace {

// Compares each component on its own. A failure is reported at a line in here, not at the calling
// test's line.
void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// Copies carry the same Awakes pointer as their original, so one int counts the wake-ups of all of
// them. Tests that don't count leave it null.
struct Counter : CloneableComponent<Counter> {
  int Value = 0;
  SceneObject* Target = nullptr;  // refers into the tree; re-pointed on copy
  int* Awakes = nullptr;
  void Awake() override {
    if (Awakes) ++*Awakes;
  }
  // The map leads from each original object to its copy. A Target that is not in it is left
  // pointing where it did.
  void OnCloned(const CloneMap& map) override {
    auto it = map.find(Target);
    if (it != map.end()) Target = it->second;
  }
};

// Derives straight from Component, without the cloning base, so Instantiate leaves it out of the
// copy.
struct NotCloneable : Component {};

}  // namespace

TEST(Transform, WorldPoseComposesThroughParents) {
  HeadlessBackend h;
  Scene& s = h.GetScene();
  SceneObject* parent = s.CreateObject("parent");
  SceneObject* child = s.CreateObject("child", parent);
  parent->GetTransform().SetLocalPosition({1, 2, 3});
  parent->GetTransform().SetLocalEulerAngles({0, 90, 0});
  parent->GetTransform().SetLocalScale({2, 2, 2});
  child->GetTransform().SetLocalPosition({0, 0, 1});

  // A quarter turn about y takes +z to +x; scale 2 doubles the offset.
  ExpectNear(child->GetTransform().Position(), {3, 2, 3});
  ExpectNear(child->GetTransform().Forward(), {1, 0, 0});
  ExpectNear(child->GetTransform().LossyScale(), {2, 2, 2});
  // The inverse undoes the steps in reverse: taking off the position leaves (2, 0, 0), turning
  // back gives (0, 0, 2), halving gives (0, 0, 1).
  ExpectNear(parent->GetTransform().InverseTransformPoint({3, 2, 3}), {0, 0, 1});

  // Setting a world pose writes the local values that produce it.
  child->GetTransform().SetPosition({1, 2, 5});
  // The world offset from the parent is (0, 0, 2). Turned back a quarter it is (-2, 0, 0), and the
  // parent's scale of 2 halves it.
  ExpectNear(child->GetTransform().LocalPosition(), {-1, 0, 0});
  // glm's constructor takes w first, so this is the identity; the child's local rotation must now
  // cancel the parent's turn.
  child->GetTransform().SetRotation(glm::quat(1, 0, 0, 0));
  ExpectNear(child->GetTransform().Forward(), {0, 0, 1});
}

TEST(Transform, EulerAnglesRoundTripInZXYOrder) {
  struct Case {
    glm::vec3 Euler;
    glm::vec3 ForwardOf;  // where +z ends up
  };
  // A zero ForwardOf means no direction is checked for that case, only the round trip; no rotation
  // can turn +z into a zero vector.
  const Case cases[] = {
      {{0, 90, 0}, {1, 0, 0}},
      {{90, 0, 0}, {0, -1, 0}},  // positive x tilts +z downwards
      {{0, 0, 90}, {0, 0, 1}},   // roll leaves forward alone
      {{30, 45, 10}, {0, 0, 0}},
      {{350, 200, 5}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const glm::quat q = EulerToQuat(c.Euler);
    if (c.ForwardOf != glm::vec3(0)) ExpectNear(q * glm::vec3(0, 0, 1), c.ForwardOf);
    // Rotations are compared, not angles, since several angle triples give one rotation: 350 and
    // -10 degrees are the same turn, and at x = 90 the y and z turns can't be told apart. q and -q
    // are also the same rotation, hence the absolute value of the dot product.
    const glm::quat back = EulerToQuat(QuatToEuler(q));
    EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.0f, 1e-5f) << c.Euler.x << "," << c.Euler.y << "," << c.Euler.z;
  }
  // Order matters: z first, then x, then y.
  const glm::quat zxy = glm::angleAxis(glm::radians(20.0f), glm::vec3(0, 1, 0)) *
                        glm::angleAxis(glm::radians(30.0f), glm::vec3(1, 0, 0)) *
                        glm::angleAxis(glm::radians(40.0f), glm::vec3(0, 0, 1));
  // The rightmost factor of a quaternion product acts first. The arguments stay in x, y, z order,
  // whatever the order in which they are applied.
  EXPECT_NEAR(std::abs(glm::dot(EulerToQuat({30, 20, 40}), zxy)), 1.0f, 1e-6f);
}

TEST(Transform, LookAtAndRotateAround) {
  HeadlessBackend h;
  SceneObject* o = h.GetScene().CreateObject("o");
  o->GetTransform().SetPosition({0, 0, -5});
  o->GetTransform().LookAt({0, 0, 0});
  ExpectNear(o->GetTransform().Forward(), {0, 0, 1});
  ExpectNear(o->GetTransform().Up(), {0, 1, 0});
  // The quarter turn about y moves the offset (0, 0, -5) to (-5, 0, 0) and turns the object with
  // it, so it still faces the pivot.
  o->GetTransform().RotateAround({0, 0, 0}, {0, 1, 0}, 90);
  ExpectNear(o->GetTransform().Position(), {-5, 0, 0});
  ExpectNear(o->GetTransform().Forward(), {1, 0, 0});
}

TEST(SceneGraph, ReparentingKeepsWorldPoseOrLocalValues) {
  HeadlessBackend h;
  Scene& s = h.GetScene();
  SceneObject* a = s.CreateObject("a");
  SceneObject* b = s.CreateObject("b");
  a->GetTransform().SetLocalPosition({10, 0, 0});
  a->GetTransform().SetLocalScale({2, 2, 2});
  b->GetTransform().SetLocalPosition({4, 0, 0});

  // Keeping the world pose rewrites the local values: (4 - 10) / 2 = -3 for the position and 1 / 2
  // for the scale.
  b->SetParent(a, true);
  ExpectNear(b->GetTransform().Position(), {4, 0, 0});
  ExpectNear(b->GetTransform().LocalPosition(), {-3, 0, 0});
  ExpectNear(b->GetTransform().LocalScale(), {0.5f, 0.5f, 0.5f});
  EXPECT_EQ(s.RootCount(), 1u);

  // Without keeping the pose, the local -3 stays as it is and becomes the world position once
  // there is no parent.
  b->SetParent(nullptr, false);
  ExpectNear(b->GetTransform().Position(), {-3, 0, 0});
  EXPECT_EQ(s.RootCount(), 2u);

  LogCapture log;
  // An object can't be its own parent. The next call is a valid move, and it is what makes the
  // third one a cycle, because a then already stands above b.
  a->SetParent(a);
  b->SetParent(a);
  a->SetParent(b);  // a cycle is refused
  EXPECT_EQ(b->Parent(), a);
  EXPECT_EQ(a->Parent(), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "descendant"));
}

TEST(SceneGraph, FindByNamePathTagAndType) {
  HeadlessBackend h;
  Scene& s = h.GetScene();
  SceneObject* canvas = s.CreateObject("Canvas");
  SceneObject* panel = s.CreateObject("Panel", canvas);
  SceneObject* ok = s.CreateObject("Ok", panel);
  ok->SetTag("Button");
  ok->AddComponent<Counter>()->Value = 7;
  SceneObject* hidden = s.CreateObject("Hidden", canvas);
  hidden->AddComponent<Counter>()->Value = 8;
  hidden->SetActive(false);

  // A bare name matches at any depth, while a name with slashes is followed from a root.
  EXPECT_EQ(s.Find("Ok"), ok);
  EXPECT_EQ(s.Find("Canvas/Panel/Ok"), ok);
  EXPECT_EQ(s.Find("Panel/Ok"), nullptr) << "a path starts at a root";
  // Here the path is relative to canvas, so canvas's own name is left out.
  EXPECT_EQ(canvas->FindChild("Panel/Ok"), ok);
  EXPECT_EQ(s.Find("Hidden"), nullptr);
  EXPECT_EQ(s.FindIncludingInactive("Hidden"), hidden);
  EXPECT_EQ(s.FindWithTag("Button"), ok);
  // Hidden's counter holds 8, so getting 7 shows that the inactive object was passed over.
  EXPECT_EQ(s.FindObjectOfType<Counter>()->Value, 7);
  EXPECT_EQ(s.FindObjectsOfType<Counter>().size(), 1u);
  EXPECT_EQ(s.FindObjectsOfType<Counter>(true).size(), 2u);
  EXPECT_EQ(canvas->GetComponentsInChildren<Counter>(true).size(), 2u);
  // The search upwards begins at the object itself, not at its parent.
  EXPECT_EQ(ok->GetComponentInParent<Counter>(), ok->GetComponent<Counter>());
}

TEST(SceneGraph, InstantiateCopiesTreeComponentsAndRemapsReferences) {
  HeadlessBackend h;
  Scene& s = h.GetScene();
  int awakes = 0;
  SceneObject* tmpl = s.CreateTemplate("Block");
  tmpl->SetLayer(h.GetEngine().GetLayers().NameToLayer("Block"));
  tmpl->SetTag("Block");
  SceneObject* model = s.CreateObject("Model", tmpl);
  model->GetTransform().SetLocalPosition({0, 1, 0});
  auto* counter = tmpl->AddComponent<Counter>();
  counter->Value = 3;
  counter->Target = model;
  counter->Awakes = &awakes;
  tmpl->AddComponent<NotCloneable>();
  EXPECT_EQ(awakes, 0) << "templates are never awoken";
  EXPECT_EQ(s.Find("Block"), nullptr) << "templates are not part of the live scene";

  SceneObject* holder = s.CreateObject("Holder");
  SceneObject* a = s.Instantiate(*tmpl, holder);
  SceneObject* b = s.Instantiate(*tmpl, glm::vec3(5, 0, 0), glm::quat(1, 0, 0, 0));
  // Each copy is awoken inside Instantiate, before any Step, and adds one to the shared count.
  EXPECT_EQ(awakes, 2);
  for (SceneObject* copy : {a, b}) {
    EXPECT_EQ(copy->Name(), "Block");
    EXPECT_EQ(copy->Tag(), "Block");
    EXPECT_EQ(copy->Layer(), tmpl->Layer());
    // ASSERT leaves the test at once, which keeps Child(0) below from being read on a copy without
    // children.
    ASSERT_EQ(copy->ChildCount(), 1u);
    auto* c = copy->GetComponent<Counter>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Value, 3);
    EXPECT_EQ(c->Target, copy->Child(0)) << "reference re-pointed into the copy";
    EXPECT_EQ(copy->GetComponent<NotCloneable>(), nullptr);
  }
  EXPECT_EQ(a->Parent(), holder);
  ExpectNear(b->GetTransform().Position(), {5, 0, 0});
  a->GetComponent<Counter>()->Value = 9;
  EXPECT_EQ(counter->Value, 3) << "copies are independent of the template";

  // An inactive original gives an inactive copy that is awoken only when activated.
  tmpl->SetActive(false);
  SceneObject* c = s.Instantiate(*tmpl);
  // The count has not moved, so the third copy is still waiting; activating it below wakes it.
  EXPECT_EQ(awakes, 2);
  c->SetActive(true);
  EXPECT_EQ(awakes, 3);
}

TEST(SceneGraph, DestroyIsDeferredAndCascades) {
  HeadlessBackend h;
  Scene& s = h.GetScene();
  // Writes its name to a shared list when destroyed, so the list shows the order. Log has no
  // initial value and must be set before the object goes.
  struct Destroyer : Component {
    std::vector<std::string>* Log;
    std::string Name;
    SceneObject* Other = nullptr;
    void OnDestroy() override {
      Log->push_back(Name);
      if (Other) GetScene().Destroy(Other);  // destroying from OnDestroy works too
    }
  };
  std::vector<std::string> order;
  SceneObject* root = s.CreateObject("root");
  SceneObject* child = s.CreateObject("child", root);
  SceneObject* other = s.CreateObject("other");
  auto* d1 = root->AddComponent<Destroyer>();
  d1->Log = &order;
  d1->Name = "root";
  d1->Other = other;
  auto* d2 = child->AddComponent<Destroyer>();
  d2->Log = &order;
  d2->Name = "child";
  auto* d3 = other->AddComponent<Destroyer>();
  d3->Log = &order;
  d3->Name = "other";

  s.Destroy(child);
  s.Destroy(root);  // both marked; the child goes once, with its parent
  h.Step();
  // The child was marked first, yet its parent reports before it. The third object was marked only
  // from root's OnDestroy and still goes within the same Step.
  EXPECT_EQ(order, (std::vector<std::string>{"root", "child", "other"}));
  EXPECT_EQ(s.RootCount(), 0u);

  // A component alone.
  SceneObject* keep = s.CreateObject("keep");
  auto* c = keep->AddComponent<Counter>();
  s.Destroy(c);
  EXPECT_EQ(keep->GetComponent<Counter>(), nullptr) << "a destroyed component is not found";
  h.Step();
  EXPECT_TRUE(keep->Components().empty());

  // Timed.
  s.Destroy(keep, 0.5);
  // The delay counts from the Destroy call: 0.45 s is short of 0.5, and the further 0.1 s brings
  // it to 0.55.
  h.StepSeconds(0.45);
  EXPECT_EQ(s.RootCount(), 1u);
  h.StepSeconds(0.1);
  EXPECT_EQ(s.RootCount(), 0u);
}

TEST(SceneGraph, LoadSceneKeepsOnlyObjectsMarkedToSurvive) {
  HeadlessBackend h;
  Engine& e = h.GetEngine();
  int builtB = 0;
  // The builder runs when the scene is loaded, not when it is registered; builtB counts those runs
  // for the second scene.
  e.RegisterScene("A", [](Scene& s) {
    s.CreateObject("fromA");
    s.CreateObject("manager")->SetDontDestroyOnLoad(true);
  });
  e.RegisterScene("B", [&](Scene& s) {
    ++builtB;
    s.CreateObject("fromB");
  });
  // Outside a frame the load takes effect at once, so the new scene can be read without a Step.
  EXPECT_TRUE(e.LoadScene("A"));
  EXPECT_EQ(e.GetScene().Name(), "A");
  EXPECT_NE(e.GetScene().Find("fromA"), nullptr);

  // Asked for during a frame: the change happens at the end of that frame.
  struct Loader : Component {
    // SetEnabled after the load is valid only because the change waits for the end of the frame;
    // until then this component and its object still exist.
    void Update() override { GetEngine().LoadScene("B"); SetEnabled(false); }
  };
  e.GetScene().Find("fromA")->AddComponent<Loader>();
  h.Step();
  EXPECT_EQ(e.GetScene().Name(), "B");
  EXPECT_EQ(builtB, 1);
  EXPECT_EQ(e.GetScene().Find("fromA"), nullptr);
  // The manager was made by scene A's builder and is here only through its flag, since B's builder
  // makes no such object.
  EXPECT_NE(e.GetScene().Find("manager"), nullptr);
  EXPECT_NE(e.GetScene().Find("fromB"), nullptr);

  LogCapture log;
  // An unregistered name gives false and an error in the log, and the current scene stays loaded.
  EXPECT_FALSE(e.LoadScene("Nowhere"));
  EXPECT_EQ(e.GetScene().Name(), "B");
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Nowhere"));
}
