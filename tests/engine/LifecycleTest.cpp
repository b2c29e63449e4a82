/*
 * Drives a headless engine one frame at a time and checks which component hooks ran and in what
 * order. Recorder components append to a journal held by the fixture; each test changes the scene
 * or queues an event, calls Step, then compares the journal. Entries pile up until cleared, so a
 * test clears the journal between phases to see just the hooks its next action causes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/platform/Log.h"

using namespace engine;

namespace {

// Writes every hook call as "name:Hook" into a shared journal.
struct Recorder : CloneableComponent<Recorder> {
  // Recorders made with the same journal write into one vector, so the order between components is
  // kept as well as the order within one.
  Recorder(std::vector<std::string>& journal, std::string label) : Journal(&journal), Label(std::move(label)) {}
  std::vector<std::string>* Journal;
  std::string Label;
  void Say(const char* hook) { Journal->push_back(Label + ":" + hook); }
  void Awake() override { Say("Awake"); }
  void OnEnable() override { Say("OnEnable"); }
  void Start() override { Say("Start"); }
  void Update() override { Say("Update"); }
  void LateUpdate() override { Say("LateUpdate"); }
  void OnDisable() override { Say("OnDisable"); }
  void OnDestroy() override { Say("OnDestroy"); }
  void OnApplicationPause(bool paused) override { Say(paused ? "Pause" : "Resume"); }
  void OnApplicationFocus(bool focused) override { Say(focused ? "Focus" : "Blur"); }
};

Recorder* AddRecorder(SceneObject* o, std::vector<std::string>& journal, std::string label) {
  return o->AddComponent<Recorder>(journal, std::move(label));
}

struct LifecycleTest : ::testing::Test {
  HeadlessBackend h;
  std::vector<std::string> journal;
  // Bound from h, so h must stay declared above it: members initialise in declaration order.
  Scene& scene = h.GetScene();
};

}  // namespace

TEST_F(LifecycleTest, HooksRunInEngineOrderOverFrames) {
  SceneObject* parent = scene.CreateObject("parent");
  // Switched off before the recorder is added, so that Awake is held back until the first
  // activation below.
  parent->SetActive(false);
  auto* r = AddRecorder(parent, journal, "a");
  EXPECT_TRUE(journal.empty()) << "an inactive object is not awoken";

  // The hooks run inside SetActive itself; no Step is needed.
  parent->SetActive(true);
  EXPECT_EQ(journal, (std::vector<std::string>{"a:Awake", "a:OnEnable"}));
  journal.clear();

  h.Step();
  EXPECT_EQ(journal, (std::vector<std::string>{"a:Start", "a:Update", "a:LateUpdate"}));
  journal.clear();
  // A second frame shows that Start is not repeated.
  h.Step();
  EXPECT_EQ(journal, (std::vector<std::string>{"a:Update", "a:LateUpdate"}));
  journal.clear();

  // Both switches call their hook at once, and the frame between them adds nothing. Awake is not
  // run again.
  r->SetEnabled(false);
  h.Step();
  r->SetEnabled(true);
  EXPECT_EQ(journal, (std::vector<std::string>{"a:OnDisable", "a:OnEnable"}));
  journal.clear();

  scene.Destroy(parent);
  EXPECT_TRUE(journal.empty()) << "destruction waits for the end of the frame";
  EXPECT_EQ(scene.Find("parent"), nullptr) << "a destroyed object is not found any more";
  h.Step();
  // The exact match also shows that the object gets no Update in its last frame.
  EXPECT_EQ(journal, (std::vector<std::string>{"a:OnDisable", "a:OnDestroy"}));
  EXPECT_EQ(scene.RootCount(), 0u);
}

TEST_F(LifecycleTest, DeactivatingAParentDisablesTheWholeSubtree) {
  SceneObject* root = scene.CreateObject("root");
  SceneObject* child = scene.CreateObject("child", root);
  SceneObject* hidden = scene.CreateObject("hidden", child);
  hidden->SetActive(false);
  AddRecorder(child, journal, "child");
  AddRecorder(hidden, journal, "hidden");
  h.Step();
  journal.clear();

  root->SetActive(false);
  // The child's own flag stays true; the inactive root alone makes it inactive in the hierarchy.
  // The hidden object was already off, so it has no OnDisable to report.
  EXPECT_FALSE(child->ActiveInHierarchy());
  EXPECT_TRUE(child->ActiveSelf());
  EXPECT_EQ(journal, (std::vector<std::string>{"child:OnDisable"}));
  journal.clear();
  h.Step();
  EXPECT_TRUE(journal.empty()) << "inactive objects get no Update";

  root->SetActive(true);
  EXPECT_EQ(journal, (std::vector<std::string>{"child:OnEnable"}));
  journal.clear();
  hidden->SetActive(true);  // first activation of this one: Awake, then OnEnable
  EXPECT_EQ(journal, (std::vector<std::string>{"hidden:Awake", "hidden:OnEnable"}));
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsNextFrame) {
  struct Spawner : Component {
    std::vector<std::string>* Journal;
    bool done = false;
    void Update() override {
      // Spawns once. Without this guard the second Step would add another recorder, whose Awake
      // and OnEnable would spoil the last comparison.
      if (done) return;
      done = true;
      AddRecorder(GetScene().CreateObject("spawned"), *Journal, "s");
    }
  };
  auto* sp = scene.CreateObject("spawner")->AddComponent<Spawner>();
  // Must be set before the first Step, because Update dereferences it.
  sp->Journal = &journal;
  h.Step();
  EXPECT_EQ(journal, (std::vector<std::string>{"s:Awake", "s:OnEnable"}))
      << "no Start, Update or LateUpdate in the frame it was made";
  journal.clear();
  h.Step();
  EXPECT_EQ(journal, (std::vector<std::string>{"s:Start", "s:Update", "s:LateUpdate"}));
}

TEST_F(LifecycleTest, ApplicationPauseReachesActiveComponentsOnly) {
  SceneObject* on = scene.CreateObject("on");
  SceneObject* off = scene.CreateObject("off");
  AddRecorder(on, journal, "on");
  AddRecorder(off, journal, "off");
  // This one has already been awoken and enabled, so its later silence comes from being inactive.
  off->SetActive(false);
  h.Step();
  journal.clear();
  InputEvent pause;
  pause.EventType = InputEvent::Type::AppPause;
  // The event waits in the input queue until the next Step delivers it.
  h.Input().Push(pause);
  h.Step();
  ASSERT_FALSE(journal.empty());
  // Being first shows that the pause comes before the frame's other hooks.
  EXPECT_EQ(journal.front(), "on:Pause");
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "off:Pause"), 0);

  // The window's focus comes the same way, apart from pause and resume.
  for (auto [type, said] : {std::pair{InputEvent::Type::FocusLost, "on:Blur"}, {InputEvent::Type::FocusGained, "on:Focus"}}) {
    journal.clear();
    InputEvent e;
    e.EventType = type;
    h.Input().Push(e);
    h.Step();
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.front(), said);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "on:Resume") + std::count(journal.begin(), journal.end(), "on:Pause"), 0);
    // rfind with position 0 matches at the start of the string only, so this counts entries with
    // the "off:" prefix.
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(), [](const std::string& l) { return l.rfind("off:", 0) == 0; }), 0);
  }
}
