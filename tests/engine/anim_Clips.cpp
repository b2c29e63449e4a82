/*
 * Plays the shipped animation clips on small scenes and checks the poses they leave, then feeds
 * broken JSON to the clip loader. Clips come from one shared library that Animation components
 * point to. A pose is set either directly with Sample, which needs no frames, or by Play or an
 * Animator trigger followed by h.Step, which advances 0.05 s a frame. An Animator names a
 * controller and plays its clips through the Animation on the same object.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/anim/Animation.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/platform/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

using namespace engine;

namespace {

// The clips the game ships, read from assets/clips.
const ClipLibrary& Shipped() {
  // Loaded once, on the first call, and then shared by the tests. Being static, it outlives the
  // components that keep a raw pointer to it. The lambda uses EXPECT because ASSERT cannot be used
  // in a function that returns a value; a failed load is therefore reported, but the library is
  // still returned.
  static ClipLibrary lib = [] {
    ClipLibrary l;
    std::string error;
    EXPECT_TRUE(l.LoadDirectory(std::string(JAMGRID_ASSETS_DIR) + "/clips", &error)) << error;
    return l;
  }();
  return lib;
}

struct ClipTest : ::testing::Test {
  HeadlessBackend h{1080, 1920, 0.05};
  Scene& scene = h.GetScene();
  // Builds a button under a canvas with the parts the clips write to: the transform for scale and
  // the Image for colour and alpha. Animation finds clips by name in its Library, so that has to
  // be set before Sample or Play.
  SceneObject* MakeButton() {
    SceneObject* canvas = scene.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    SceneObject* button = scene.CreateObject("Button", canvas);
    button->AddComponent<RectTransform>();
    button->AddComponent<Image>();
    auto* anim = button->AddComponent<Animation>();
    anim->Library = &Shipped();
    return button;
  }
};

}  // namespace

TEST_F(ClipTest, ShippedClipsSampleToTheirKeys) {
  const AnimationClip* show = Shipped().FindClip("Button_Show");
  ASSERT_NE(show, nullptr);
  EXPECT_FLOAT_EQ(show->Length, 0.35f);
  SceneObject* button = MakeButton();
  auto* anim = button->GetComponent<Animation>();
  auto* image = button->GetComponent<Image>();

  ASSERT_TRUE(anim->Sample("Button_Show", 0.0f));
  EXPECT_EQ(button->GetTransform().LocalScale(), glm::vec3(0, 0, 1));
  EXPECT_FLOAT_EQ(image->Color.a, 0.0f);
  anim->Sample("Button_Show", 0.22f);
  EXPECT_NEAR(button->GetTransform().LocalScale().x, 1.12f, 1e-5f) << "on a key";
  EXPECT_FLOAT_EQ(image->Color.a, 1.0f) << "alpha held after its last key";
  // Between keys with "smooth": u = 0.5 eases to 0.5, halfway between 1.12 and 1.
  anim->Sample("Button_Show", 0.285f);
  // The time 0.285 is 0.065 s into the 0.13 s between the keys at 0.22 and 0.35, hence u = 0.5.
  EXPECT_NEAR(button->GetTransform().LocalScale().x, 1.06f, 1e-4f);
  // Far beyond the 0.35 s length: the time is held at the end, so the last key applies.
  anim->Sample("Button_Show", 10.0f);
  EXPECT_EQ(button->GetTransform().LocalScale(), glm::vec3(1, 1, 1));
  EXPECT_FALSE(anim->Sample("No_Such_Clip", 0.1f));
}

TEST_F(ClipTest, PlayRunsOverFramesAndStops) {
  SceneObject* button = MakeButton();
  auto* anim = button->GetComponent<Animation>();
  ASSERT_TRUE(anim->Play("Button_Hide"));
  EXPECT_TRUE(anim->IsPlaying("Button_Hide"));
  EXPECT_FALSE(anim->IsPlaying("Button_Show"));
  h.Step(2);  // 0.1 s of 0.2
  EXPECT_NEAR(anim->Time(), 0.1f, 1e-5f);
  EXPECT_GT(button->GetTransform().LocalScale().x, 0.0f);
  // Reaches 0.25 s, past the clip's 0.2 s, so it ends by itself and IsPlaying without a name turns
  // false.
  h.Step(3);
  EXPECT_FALSE(anim->IsPlaying());
  EXPECT_EQ(button->GetTransform().LocalScale(), glm::vec3(0, 0, 1)) << "the last frame is applied";

  anim->Play("Glow_Pulse");
  h.Step(40);  // 2 s of a 1.2 s loop
  EXPECT_TRUE(anim->IsPlaying("Glow_Pulse"));
  // A looping clip's time wraps: 2.0 − 1.2 = 0.8.
  EXPECT_NEAR(anim->Time(), 0.8f, 1e-4f);
  anim->Stop();
  const glm::vec4 color = button->GetComponent<Image>()->Color;
  // The colour was read after Stop, so a clip still running would change it during these frames.
  h.Step(5);
  EXPECT_EQ(button->GetComponent<Image>()->Color, color) << "stopped clips hold their pose";

  LogCapture log;
  EXPECT_FALSE(anim->Play("Button_Wobble"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "no animation clip \"Button_Wobble\" for \"Button\""));
}

TEST_F(ClipTest, AnimatorFollowsTriggersAndClipEnds) {
  SceneObject* popup = scene.CreateObject("Popup");
  SceneObject* panel = scene.CreateObject("Panel", popup);
  // Starts switched off, so that finding it active later proves the clip on the popup reached its
  // child.
  panel->SetActive(false);
  popup->AddComponent<CanvasGroup>();
  popup->AddComponent<Animation>()->Library = &Shipped();
  auto* animator = popup->AddComponent<Animator>();
  animator->Controller = "Popup";
  // The first frame puts the animator into its starting state; no trigger has been set yet.
  h.Step();
  EXPECT_EQ(animator->CurrentState(), "Hidden");
  h.Step(3);
  EXPECT_EQ(animator->CurrentState(), "Hidden") << "no trigger, no change";

  animator->SetTrigger("Show");
  h.Step();
  EXPECT_EQ(animator->CurrentState(), "Showing");
  EXPECT_TRUE(panel->ActiveSelf()) << "the clip switched the panel on";
  // No trigger is set here: the move from Showing to Shown happens because the clip ends.
  h.Step(7);  // 0.35 s > 0.3 s clip
  EXPECT_EQ(animator->CurrentState(), "Shown");
  EXPECT_FLOAT_EQ(popup->GetComponent<CanvasGroup>()->Alpha, 1.0f);

  animator->SetTrigger("Hide");
  // Six frames, 0.3 s, cover both the hiding clip and the return to Hidden.
  h.Step(6);
  EXPECT_EQ(animator->CurrentState(), "Hidden");
  EXPECT_FALSE(panel->ActiveSelf());
  EXPECT_FLOAT_EQ(popup->GetComponent<CanvasGroup>()->Alpha, 0.0f);
}

TEST(ClipLibraryTest, MalformedFilesAreRejectedWithTheReason) {
  struct Case {
    const char* json;
    const char* reason;
  };
  // Each text has one fault. A key is a time followed by its value, so [0, 1] gives a scale one
  // number instead of three, and [[1, 0], [0, 1]] goes back from time 1 to time 0.
  const Case cases[] = {
      {"{\"clips\": 3}", "\"clips\" must be a list"},
      {"{\"clips\": [{\"tracks\": []}]}", "clip 0: \"name\" is missing"},
      {"{\"clips\": [{\"name\": \"A\", \"tracks\": [{\"property\": \"size\", \"keys\": [[0, 1]]}]}]}",
       "clip \"A\": unknown property \"size\""},
      {"{\"clips\": [{\"name\": \"A\", \"tracks\": [{\"property\": \"scale\", \"keys\": [[0, 1]]}]}]}",
       "the value of a scale key is 3 numbers"},
      {"{\"clips\": [{\"name\": \"A\", \"tracks\": [{\"property\": \"alpha\", \"keys\": [[1, 0], [0, 1]]}]}]}",
       "keys must be in time order"},
      {"{\"controllers\": [{\"name\": \"C\", \"states\": [{\"name\": \"S\"}], "
       "\"transitions\": [{\"from\": \"S\", \"to\": \"T\", \"trigger\": \"x\"}]}]}",
       "controller \"C\": unknown state \"T\""},
      {"{\"clips\": [", "not valid JSON"},
  };
  for (const Case& c : cases) {
    // A new library for each case, so the count below reflects this text alone.
    ClipLibrary lib;
    std::string error;
    EXPECT_FALSE(lib.LoadText(c.json, "bad.json", &error)) << c.json;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // message begins with the file name.
    EXPECT_EQ(error.rfind("bad.json: ", 0), 0u) << error;
    EXPECT_EQ(lib.ClipCount(), 0u) << "nothing of a bad file is kept";
  }
}
