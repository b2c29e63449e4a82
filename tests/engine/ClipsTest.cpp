/*
 * Checks clip loading, sampling, playback and the trigger-driven animator on a headless engine,
 * with no window or real clock. The fixture steps 0.05 s per frame, so each expected time is a
 * number of frames times 0.05 compared with a clip length from the data file; changing either
 * breaks the numbers. Fixture tests share one library that is loaded once and only read, while the
 * tests of loading itself fill their own. Sampling sets a pose at once, whereas playing needs Step
 * calls to move on.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/platform/AssetsDirectory.h"
#include "engine/platform/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

using namespace engine;

namespace {

// A small set of widget clips and a popup controller (tests/engine/data/clips.json).
const ClipLibrary& Shipped() {
  // The lambda runs on the first call only, so the file is read once per test run. The object
  // stays at one address until the program ends, which keeps the Library pointers handed to
  // Animation components valid. A load error is reported in whichever test calls first, and the
  // library is still returned.
  static ClipLibrary lib = [] {
    ClipLibrary l;
    std::string error;
    EXPECT_TRUE(l.LoadFile(std::string(JAMGRID_TEST_DATA) + "/clips.json", &error)) << error;
    return l;
  }();
  return lib;
}

// The object `path` below `root`, made (with an Image) when missing.
SceneObject* Ensure(Scene& scene, SceneObject* root, const std::string& path) {
  // Takes one name per turn: "A/B" gives "A" with start moving to 2, then "B" with start moving to
  // the end. An empty path skips the loop and returns the root itself, which is how a track
  // without a path reaches the animated object.
  SceneObject* at = root;
  size_t start = 0;
  while (start < path.size()) {
    const size_t slash = path.find('/', start);
    const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    SceneObject* next = at->FindChild(name);
    // An existing child is reused, so two tracks on one path share an object and a later lookup
    // finds the one made before sampling.
    if (!next) {
      next = scene.CreateObject(name, at);
      next->AddComponent<Image>();
    }
    at = next;
    start = slash == std::string::npos ? path.size() : slash + 1;
  }
  return at;
}

struct ClipTest : ::testing::Test {
  // Must be declared before scene, whose initializer reads it. The last argument is the frame
  // length in seconds.
  HeadlessBackend h{1080, 1920, 0.05};
  Scene& scene = h.GetScene();
  // Each call builds a separate canvas and button, so one test can pose two widgets independently.
  // Nothing plays yet; the Animation only knows where to look clips up.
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

// Loads all files into one library, then gives each clip a fresh object tree shaped by its track
// paths. Each clip is sampled at both ends and each channel is read back from the component it
// drives.
TEST_F(ClipTest, EveryShippedClipFileLoadsAndEachClipHitsItsFirstAndLastKeys) {
  const std::filesystem::path dir = engine::AssetsDirectory() / "clips";
  std::vector<std::filesystem::path> files;
  // Iterating over a directory that does not exist would throw, so a missing one is treated like
  // an empty one and the test is skipped.
  if (std::filesystem::is_directory(dir))
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().extension() == ".json") files.push_back(e.path());
  if (files.empty()) GTEST_SKIP() << "no clip files in " << dir;
  ClipLibrary lib;
  for (const auto& f : files) {
    std::string error;
    ASSERT_TRUE(lib.LoadFile(f, &error)) << error;
  }
  ASSERT_GT(lib.ClipCount(), 0u);
  for (const std::string& name : lib.ClipNames()) {
    const AnimationClip& clip = *lib.FindClip(name);
    SceneObject* root = scene.CreateObject(name);
    root->AddComponent<RectTransform>();
    root->AddComponent<Image>();
    auto* anim = root->AddComponent<Animation>();
    anim->Library = &lib;
    // The targets must exist before Sample, since the check below reads back what the sample wrote
    // into them.
    for (const ClipTrack& t : clip.Tracks) Ensure(scene, root, t.Path);
    for (float at : {0.0f, clip.Length}) {
      anim->Sample(name, at);
      for (size_t i = 0; i < clip.Tracks.size(); ++i) {
        const ClipTrack& t = clip.Tracks[i];
        // With tracks 0 and 2 both driving Alpha on the same path, track 0 is skipped and track 2
        // is compared.
        bool overwritten = false;  // a later track on the same channel wins; check only the last
        for (size_t j = i + 1; j < clip.Tracks.size(); ++j)
          overwritten |= clip.Tracks[j].Path == t.Path && clip.Tracks[j].Property == t.Property;
        if (overwritten) continue;
        // The exact comparison with 0 is sound because the value comes straight from the list
        // above. Both ends need at least one key in the track.
        const glm::vec4 want = at == 0 ? t.Keys.front().Value : t.Keys.back().Value;
        SceneObject* o = Ensure(scene, root, t.Path);
        const Transform& tr = o->GetTransform();
        const std::string what = name + " " + t.Path + " at " + std::to_string(at);
        // One-number channels keep their value in want.x whatever axis they drive, so a Y key is
        // compared as position y against want.x. Three-number channels drop the fourth component.
        switch (t.Property) {
          case ClipProperty::X: EXPECT_FLOAT_EQ(tr.LocalPosition().x, want.x) << what; break;
          case ClipProperty::Y: EXPECT_FLOAT_EQ(tr.LocalPosition().y, want.x) << what; break;
          case ClipProperty::UniformScale: EXPECT_FLOAT_EQ(tr.LocalScale().y, want.x) << what; break;
          case ClipProperty::ScaleX: EXPECT_FLOAT_EQ(tr.LocalScale().x, want.x) << what; break;
          case ClipProperty::ScaleY: EXPECT_FLOAT_EQ(tr.LocalScale().y, want.x) << what; break;
          case ClipProperty::Alpha: EXPECT_FLOAT_EQ(o->GetComponent<Image>()->Color.a, want.x) << what; break;
          case ClipProperty::Position: EXPECT_EQ(tr.LocalPosition(), glm::vec3(want)) << what; break;
          case ClipProperty::Scale: EXPECT_EQ(tr.LocalScale(), glm::vec3(want)) << what; break;
          // An Active key is a number read as a switch: 0.5 or more is on, less is off. The root's
          // own switch is not compared.
          case ClipProperty::Active:
            if (o != root) {
              EXPECT_EQ(o->ActiveSelf(), want.x >= 0.5f) << what;
            }
            break;
          default: break;  // turns: compared as quaternions elsewhere
        }
      }
    }
  }
}

// Samples one clip before, on, between and after its keys. No frame is stepped, so the poses come
// from Sample alone.
TEST_F(ClipTest, ShippedClipsSampleToTheirKeys) {
  const AnimationClip* show = Shipped().FindClip("Button_Show");
  ASSERT_NE(show, nullptr);
  EXPECT_FLOAT_EQ(show->Length, 0.35f);
  SceneObject* button = MakeButton();
  auto* anim = button->GetComponent<Animation>();
  auto* image = button->GetComponent<Image>();

  ASSERT_TRUE(anim->Sample("Button_Show", 0.0f));
  // Scale in z stays 1 while x and y go to 0, so the clip's scale acts in the plane of the widget
  // only.
  EXPECT_EQ(button->GetTransform().LocalScale(), glm::vec3(0, 0, 1));
  EXPECT_FLOAT_EQ(image->Color.a, 0.0f);
  anim->Sample("Button_Show", 0.22f);
  EXPECT_NEAR(button->GetTransform().LocalScale().x, 1.12f, 1e-5f) << "on a key";
  EXPECT_FLOAT_EQ(image->Color.a, 1.0f) << "alpha held after its last key";
  // Between keys with "smooth": u = 0.5 eases to 0.5, halfway between 1.12 and 1.
  anim->Sample("Button_Show", 0.285f);
  // Here u is (0.285 - 0.22) / (0.35 - 0.22) = 0.065 / 0.13 = 0.5, with the last key at the clip's
  // end.
  EXPECT_NEAR(button->GetTransform().LocalScale().x, 1.06f, 1e-4f);
  // A time far past the end holds the last pose; Sample does not wrap around.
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
  // Five frames in all make 0.25 s, past the 0.2 s length. The clip has to end by itself and still
  // write its final pose, not stay on that of the frame before.
  h.Step(3);
  EXPECT_FALSE(anim->IsPlaying());
  EXPECT_EQ(button->GetTransform().LocalScale(), glm::vec3(0, 0, 1)) << "the last frame is applied";

  anim->Play("Glow_Pulse");
  // The time wraps instead of stopping: 40 frames of 0.05 s are 2 s, less one full loop of 1.2 s
  // leaves 0.8 s.
  h.Step(40);  // 2 s of a 1.2 s loop
  EXPECT_TRUE(anim->IsPlaying("Glow_Pulse"));
  EXPECT_NEAR(anim->Time(), 0.8f, 1e-4f);
  anim->Stop();
  // A copy, not a reference, so that a change made by the next five frames would show.
  const glm::vec4 color = button->GetComponent<Image>()->Color;
  h.Step(5);
  EXPECT_EQ(button->GetComponent<Image>()->Color, color) << "stopped clips hold their pose";

  // The capture has to exist before the failing call, or the error line would be missed.
  LogCapture log;
  EXPECT_FALSE(anim->Play("Button_Wobble"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "no animation clip \"Button_Wobble\" for \"Button\""));
}

// The same clip fades in two ways, chosen by AlphaMakesGroup. Button_Hide is sampled at 0.2, its
// end, where alpha is 0.
TEST_F(ClipTest, AlphaGoesToTheGraphicOrToAGroupMadeForTheWholeWidget) {
  SceneObject* plain = MakeButton();
  plain->GetComponent<Animation>()->Sample("Button_Hide", 0.2f);
  EXPECT_FLOAT_EQ(plain->GetComponent<Image>()->Color.a, 0.0f);
  EXPECT_EQ(plain->GetComponent<CanvasGroup>(), nullptr);

  SceneObject* widget = MakeButton();
  auto* anim = widget->GetComponent<Animation>();
  // Has to be set before the sample that writes alpha. MakeButton adds no CanvasGroup, so the one
  // found below was made on demand.
  anim->AlphaMakesGroup = true;
  anim->Sample("Button_Hide", 0.2f);
  ASSERT_NE(widget->GetComponent<CanvasGroup>(), nullptr);
  EXPECT_FLOAT_EQ(widget->GetComponent<CanvasGroup>()->Alpha, 0.0f);
  EXPECT_FLOAT_EQ(widget->GetComponent<Image>()->Color.a, 1.0f) << "the group fades it, its colour stays";
}

TEST_F(ClipTest, BackwardsPlayEndsOnTheFirstPoseAndSwitchingOffStops) {
  SceneObject* button = MakeButton();
  auto* anim = button->GetComponent<Animation>();
  ASSERT_TRUE(anim->PlayBackwards("Button_Hide"));
  // No frame has been stepped yet: PlayBackwards itself puts the widget on the last pose.
  EXPECT_EQ(button->GetTransform().LocalScale(), glm::vec3(0, 0, 1)) << "starts on the last pose";
  h.Step(2);
  // Halfway through 0.2 s the time is 0.1 from either end, so this value alone does not show the
  // direction; the poses before and after do.
  EXPECT_NEAR(anim->Time(), 0.1f, 1e-5f);
  h.Step(3);
  EXPECT_FALSE(anim->IsPlaying());
  EXPECT_EQ(button->GetTransform().LocalScale(), glm::vec3(1, 1, 1));

  anim->Play("Button_Show");
  // Button_Show has only just started, and the other clip's end pose must win and stay.
  anim->SampleEnd("Button_Hide");
  EXPECT_FALSE(anim->IsPlaying()) << "a sample stops what plays";
  EXPECT_EQ(button->GetTransform().LocalScale(), glm::vec3(0, 0, 1));

  anim->Play("Glow_Pulse");
  // The stop takes effect inside SetActive, without waiting for a frame.
  button->SetActive(false);
  EXPECT_FALSE(anim->IsPlaying()) << "a wait for the end does not hang on a hidden widget";
  // Lists needs both conditions: the name is in Clips and the library has that clip. The three
  // checks cover both true, then each one false alone.
  anim->Clips = {"Button_Show", "No_Such_Clip"};
  EXPECT_TRUE(anim->Lists("Button_Show"));
  EXPECT_FALSE(anim->Lists("Button_Hide")) << "not named by this widget";
  EXPECT_FALSE(anim->Lists("No_Such_Clip")) << "named but not in the library";
}

TEST_F(ClipTest, AnimatorFollowsTriggersAndClipEnds) {
  SceneObject* popup = scene.CreateObject("Popup");
  SceneObject* panel = scene.CreateObject("Panel", popup);
  // Starts switched off so that finding it on later proves the clip did it.
  panel->SetActive(false);
  popup->AddComponent<CanvasGroup>();
  popup->AddComponent<Animation>()->Library = &Shipped();
  auto* animator = popup->AddComponent<Animator>();
  animator->Controller = "Popup";
  // The first frame puts the animator into its starting state.
  h.Step();
  EXPECT_EQ(animator->CurrentState(), "Hidden");
  h.Step(3);
  EXPECT_EQ(animator->CurrentState(), "Hidden") << "no trigger, no change";

  animator->SetTrigger("Show");
  h.Step();
  EXPECT_EQ(animator->CurrentState(), "Showing");
  EXPECT_TRUE(panel->ActiveSelf()) << "the clip switched the panel on";
  // No trigger is set here: the end of the clip moves the animator from Showing to Shown.
  h.Step(7);  // 0.35 s > 0.3 s clip
  EXPECT_EQ(animator->CurrentState(), "Shown");
  EXPECT_FLOAT_EQ(popup->GetComponent<CanvasGroup>()->Alpha, 1.0f);

  animator->SetTrigger("Hide");
  // Six frames are 0.3 s. One trigger is enough to play the hiding clip and arrive back at Hidden,
  // with the panel off again.
  h.Step(6);
  EXPECT_EQ(animator->CurrentState(), "Hidden");
  EXPECT_FALSE(panel->ActiveSelf());
  EXPECT_FLOAT_EQ(popup->GetComponent<CanvasGroup>()->Alpha, 0.0f);
}

// Uses "prop" for "property" and a "smooth" flag for the interpolation. A one-number "scale"
// becomes UniformScale, and "rotation" becomes RotationZ. A track without "path" drives the object
// that owns the Animation.
TEST(ClipLibraryTest, TheShortChannelFormOfScreenClipsReadsAsTheLongOne) {
  ClipLibrary lib;
  std::string error;
  ASSERT_TRUE(lib.LoadText(R"({"clips": [{"name": "Pop", "tracks": [
      {"prop": "scale", "smooth": true, "path": "Control", "keys": [[0, 0.5], [0.2, 1]]},
      {"prop": "x", "keys": [[0, -40], [0.2, 0]]},
      {"prop": "rotation", "keys": [[0, 0], [0.2, 90]]}]}]})",
                           "short.json", &error))
      << error;
  const AnimationClip* pop = lib.FindClip("Pop");
  ASSERT_NE(pop, nullptr);
  EXPECT_EQ(pop->Tracks[0].Property, ClipProperty::UniformScale);
  EXPECT_EQ(pop->Tracks[0].Interpolation, ClipInterpolation::Smooth);
  EXPECT_EQ(pop->Tracks[1].Property, ClipProperty::X);
  EXPECT_EQ(pop->Tracks[2].Property, ClipProperty::RotationZ);
  HeadlessBackend h;
  SceneObject* root = h.GetScene().CreateObject("root");
  root->GetTransform().SetLocalPosition({0, 7, 0});
  SceneObject* control = h.GetScene().CreateObject("Control", root);
  auto* anim = root->AddComponent<Animation>();
  anim->Library = &lib;
  // Halfway through each track: 0.5 to 1 gives 0.75, -40 to 0 gives -20, and 0 to 90 degrees gives
  // 45. Smooth easing also maps 0.5 to 0.5, so the first value matches a linear blend.
  anim->Sample("Pop", 0.1f);
  EXPECT_FLOAT_EQ(control->GetTransform().LocalScale().x, 0.75f);
  EXPECT_FLOAT_EQ(root->GetTransform().LocalPosition().x, -20.0f);
  EXPECT_FLOAT_EQ(root->GetTransform().LocalPosition().y, 7.0f) << "one channel leaves the others alone";
  EXPECT_NEAR(root->GetTransform().LocalEulerAngles().z, 45.0f, 1e-3f);
}

TEST(ClipLibraryTest, MalformedFilesAreRejectedWithTheReason) {
  struct Case {
    const char* json;
    const char* reason;
  };
  // A clip without a name is reported by its index, one with a name by that name.
  const Case cases[] = {
      {"{\"clips\": 3}", "\"clips\" must be a list"},
      {"{\"clips\": [{\"tracks\": []}]}", "clip 0: \"name\" is missing"},
      {"{\"clips\": [{\"name\": \"A\", \"tracks\": [{\"property\": \"size\", \"keys\": [[0, 1]]}]}]}",
       "clip \"A\": unknown property \"size\""},
      {"{\"clips\": [{\"name\": \"A\", \"tracks\": [{\"property\": \"position\", \"keys\": [[0, 1]]}]}]}",
       "the value of a position key is 3 numbers"},
      {"{\"clips\": [{\"name\": \"A\", \"tracks\": [{\"prop\": \"x\", \"smooth\": 1, \"keys\": [[0, 1]]}]}]}",
       "\"smooth\" must be true or false"},
      {"{\"clips\": [{\"name\": \"A\", \"tracks\": [{\"property\": \"alpha\", \"keys\": [[1, 0], [0, 1]]}]}]}",
       "keys must be in time order"},
      {"{\"controllers\": [{\"name\": \"C\", \"states\": [{\"name\": \"S\"}], "
       "\"transitions\": [{\"from\": \"S\", \"to\": \"T\", \"trigger\": \"x\"}]}]}",
       "controller \"C\": unknown state \"T\""},
      {"{\"clips\": [", "not valid JSON"},
  };
  for (const Case& c : cases) {
    // A new library for each case, so the count of 0 below speaks for this text alone.
    ClipLibrary lib;
    std::string error;
    EXPECT_FALSE(lib.LoadText(c.json, "bad.json", &error)) << c.json;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // Searching backwards from position 0 can match only at the start, so the message must begin
    // with the file name.
    EXPECT_EQ(error.rfind("bad.json: ", 0), 0u) << error;
    EXPECT_EQ(lib.ClipCount(), 0u) << "nothing of a bad file is kept";
  }
}
