/*
 * Checks the easing curves against closed formulas, then runs tweens in a headless scene that
 * advances in fixed 0.1 s frames, so that expected values can be worked out by hand. The curve
 * tests call Ease directly. The tween tests pack argument names and values into a Hash, pass it to
 * Tween and run frames with h.Step; positions and scales are read after stepping, because a tween
 * moves its object as frames pass. The last test reads captured log messages instead of running
 * frames.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/headless/HeadlessBackend.h"
#include "engine/platform/Log.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"

using namespace engine;

namespace {

struct EaseCase {
  EaseType type;
  float t;
  // May lie outside 0 to 1: EaseInBack at 0.5 is about -0.088 and EaseOutBack about 1.088.
  float expected;
};

}  // namespace

TEST(EaseTest, CurvesMatchTheirFormulas) {
  const float PI = 3.14159265f;
  // EaseInOutQuad and EaseInOutExpo are sampled on both sides of 0.5 because each half has its own
  // formula: quad gives 2 · 0.25² = 0.125 at 0.25 and 1 − 2 · 0.25² = 0.875 at 0.75. The elastic
  // case works out to 0.03125 · 0.5 + 1 = 1.015625.
  const EaseCase cases[] = {
      {EaseType::Linear, 0.3f, 0.3f},
      {EaseType::EaseInQuad, 0.5f, 0.25f},
      {EaseType::EaseOutQuad, 0.5f, 0.75f},
      {EaseType::EaseInOutQuad, 0.25f, 0.125f},
      {EaseType::EaseInOutQuad, 0.75f, 0.875f},
      {EaseType::EaseInCubic, 0.5f, 0.125f},
      {EaseType::EaseOutCubic, 0.5f, 0.875f},
      {EaseType::EaseInQuart, 0.5f, 0.0625f},
      {EaseType::EaseOutQuint, 0.5f, 1 - 0.03125f},
      {EaseType::EaseInSine, 0.5f, 1 - std::cos(PI / 4)},
      {EaseType::EaseOutSine, 0.5f, std::sin(PI / 4)},
      {EaseType::EaseInOutSine, 0.25f, (1 - std::cos(PI / 4)) / 2},
      // 1 − 2^(−10t) and the two halves of 2^(20t−10)/2
      {EaseType::EaseOutExpo, 0.5f, 1 - 1.0f / 32},
      {EaseType::EaseOutExpo, 0.1f, 0.5f},
      {EaseType::EaseInExpo, 0.5f, 1.0f / 32},
      {EaseType::EaseInOutExpo, 0.25f, 1.0f / 64},
      {EaseType::EaseInOutExpo, 0.5f, 0.5f},
      {EaseType::EaseInOutExpo, 0.75f, 1 - 1.0f / 64},
      {EaseType::EaseInCirc, 0.5f, 1 - std::sqrt(0.75f)},
      {EaseType::EaseOutCirc, 0.5f, std::sqrt(0.75f)},
      // back overshoots: (c+1)t³ − ct² with c = 1.70158
      {EaseType::EaseInBack, 0.5f, 2.70158f * 0.125f - 1.70158f * 0.25f},
      {EaseType::EaseOutBack, 0.5f, 1 + 2.70158f * -0.125f + 1.70158f * 0.25f},
      // bounce: second arc, 7.5625 (t − 1.5/2.75)² + 0.75
      {EaseType::EaseOutBounce, 0.5f, 7.5625f * std::pow(0.5f - 1.5f / 2.75f, 2.0f) + 0.75f},
      {EaseType::EaseInBounce, 0.5f, 1 - (7.5625f * std::pow(0.5f - 1.5f / 2.75f, 2.0f) + 0.75f)},
      {EaseType::EaseOutElastic, 0.5f, std::pow(2.0f, -5.0f) * std::sin((5 - 0.75f) * 2 * PI / 3) + 1},
  };
  for (const EaseCase& c : cases)
    EXPECT_NEAR(Ease(c.type, c.t), c.expected, 1e-5f) << EaseName(c.type) << " at " << c.t;
}

// Walks the enum by integer value, so it relies on the values being contiguous from 0 and on
// Spring being the last. A curve added after Spring would not be checked here.
TEST(EaseTest, EveryCurveStartsAtZeroEndsAtOneAndReadsItsName) {
  for (int i = 0; i <= static_cast<int>(EaseType::Spring); ++i) {
    const auto type = static_cast<EaseType>(i);
    // The ends are compared exactly. A bare 2^(10t−10) would give about 0.001 at t = 0, so
    // exponential curves have to return their end values exactly.
    EXPECT_EQ(Ease(type, 0.0f), 0.0f) << EaseName(type);
    EXPECT_EQ(Ease(type, 1.0f), 1.0f) << EaseName(type);
    EXPECT_EQ(Ease(type, -2.0f), 0.0f) << "clamped below";
    EXPECT_EQ(Ease(type, 3.0f), 1.0f) << "clamped above";
    EXPECT_EQ(EaseFromName(EaseName(type)), type);
  }
  // Names match whatever their case, and an unknown name gives an empty optional rather than a
  // default curve.
  EXPECT_EQ(EaseFromName("EASEOUTEXPO"), EaseType::EaseOutExpo);
  EXPECT_FALSE(EaseFromName("easeOutWobble").has_value());
}

// Each test gets its own backend and scene. The scene reference is bound from h, so h has to be
// declared first.
struct TweenTest : ::testing::Test {
  HeadlessBackend h{1080, 1920, 0.1};
  Scene& scene = h.GetScene();
};

TEST_F(TweenTest, MoveToFollowsTheEaseAndCallsBackOnceAtTheEnd) {
  SceneObject* parent = scene.CreateObject("parent");
  parent->GetTransform().SetPosition({10, 0, 0});
  SceneObject* o = scene.CreateObject("o", parent);
  int completed = 0;
  Tween::MoveTo(o, Hash("position", glm::vec3(0, 2, 0), "islocal", true, "time", 1.0, "easetype", "linear",
                        "oncomplete", [&] { ++completed; }));
  h.Step(5);  // 0.5 s
  EXPECT_NEAR(o->GetTransform().LocalPosition().y, 1.0f, 1e-4f);
  EXPECT_NEAR(o->GetTransform().Position().x, 10.0f, 1e-4f) << "a local move leaves the parent's offset";
  // Brings the total to 1.1 s, one frame beyond the end, so rounding in the summed steps cannot
  // leave the tween just short. The frame to spare would also expose a second oncomplete call.
  h.Step(6);
  EXPECT_EQ(o->GetTransform().LocalPosition(), glm::vec3(0, 2, 0));
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(Tween::Count(o), 0);
}

TEST_F(TweenTest, WorldPositionDelayAndTheGameSpellingOfTheEase) {
  SceneObject* parent = scene.CreateObject("parent");
  parent->GetTransform().SetPosition({10, 0, 0});
  SceneObject* o = scene.CreateObject("o", parent);
  // Without "islocal" the target is in world space: o starts at world x = 10 through its parent
  // and has to end at local x = -10. The key "easyType" must work like "easetype".
  Tween::MoveTo(o, Hash("position", glm::vec3(0, 0, 0), "time", 1.0, "delay", 0.5, "easyType", "easeOutExpo"));
  h.Step(5);
  EXPECT_NEAR(o->GetTransform().Position().x, 10.0f, 1e-4f) << "nothing moves during the delay";
  h.Step(5);  // 0.5 s into the move
  // EaseOutExpo at 0.5 is 0.96875, which leaves 10 · 0.03125 = 0.3125. A linear move would still
  // be at 5, so this also proves the ease was recognised.
  EXPECT_NEAR(o->GetTransform().Position().x, 10.0f * (1 - Ease(EaseType::EaseOutExpo, 0.5f)), 1e-3f);
  h.Step(6);
  EXPECT_NEAR(o->GetTransform().Position().x, 0.0f, 1e-5f);
}

TEST_F(TweenTest, ValueToReportsEveryStepAndPingPongReturns) {
  SceneObject* o = scene.CreateObject("o");
  std::vector<float> seen;
  int passes = 0;
  // One pass takes four frames, so eight frames report 0.25, 0.5, 0.75, 1 and then 0.75, 0.5,
  // 0.25, 0. The oncomplete callback runs at the end of each pass, not once for the whole loop.
  Tween::ValueTo(o, Hash("from", 0.0f, "to", 1.0f, "time", 0.4, "easetype", "linear", "looptype", "pingPong",
                         "onupdate", [&](float v) { seen.push_back(v); }, "oncomplete", [&] { ++passes; }));
  h.Step(8);
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_NEAR(seen[1], 0.5f, 1e-4f);
  EXPECT_NEAR(seen[3], 1.0f, 1e-4f);
  EXPECT_NEAR(seen[5], 0.5f, 1e-4f) << "on the way back";
  EXPECT_NEAR(seen[7], 0.0f, 1e-4f);
  EXPECT_EQ(passes, 2);
  EXPECT_EQ(Tween::Count(o), 1) << "a loop keeps running";
}

TEST_F(TweenTest, StopEndsWithoutCallbacksAndANewTweenOfAKindReplacesTheOld) {
  SceneObject* o = scene.CreateObject("o");
  bool called = false;
  Tween::ScaleTo(o, Hash("scale", glm::vec3(2), "time", 1.0, "oncomplete", [&] { called = true; }));
  h.Step(2);
  const float reached = o->GetTransform().LocalScale().x;
  EXPECT_GT(reached, 1.0f);
  // The second scale tween starts from where the first got to.
  Tween::ScaleTo(o, Hash("scale", glm::vec3(0.5f), "time", 0.2, "easetype", "linear"));
  h.Step(1);
  // One frame is half of the 0.2 s tween, so the scale is midway between reached and 0.5; from
  // 1.2, for example, it would be 0.85. If the old tween were still running, it would pull the
  // scale towards 2.
  EXPECT_NEAR(o->GetTransform().LocalScale().x, reached + (0.5f - reached) * 0.5f, 1e-4f);
  h.Step(3);
  EXPECT_NEAR(o->GetTransform().LocalScale().x, 0.5f, 1e-5f);
  EXPECT_FALSE(called) << "the replaced tween never completes";

  Tween::MoveTo(o, Hash("position", glm::vec3(5), "time", 1.0, "name", "slide", "oncomplete", [&] { called = true; }));
  h.Step(2);
  Tween::Stop(o, "slide");
  const glm::vec3 at = o->GetTransform().Position();
  // Two seconds is well past the 1 s duration, so a tween that survived Stop would have moved the
  // object and set called by now.
  h.Step(20);
  EXPECT_EQ(o->GetTransform().Position(), at);
  EXPECT_FALSE(called);
}

TEST_F(TweenTest, TweensPauseWithTheirObjectAndIgnoreTimeScaleWhenAsked) {
  SceneObject* o = scene.CreateObject("o");
  SceneObject* p = scene.CreateObject("p");
  Tween::MoveTo(o, Hash("position", glm::vec3(1, 0, 0), "time", 1.0, "easetype", "linear"));
  Tween::MoveTo(p, Hash("position", glm::vec3(1, 0, 0), "time", 1.0, "easetype", "linear", "ignoretimescale", true));
  h.Step(2);
  o->SetActive(false);
  h.GetEngine().GetTime().TimeScale = 0;
  h.Step(3);
  // o keeps the 0.2 from its first two frames, while p ignores the zero time scale and reaches 0.5
  // after five.
  EXPECT_NEAR(o->GetTransform().Position().x, 0.2f, 1e-4f);
  EXPECT_NEAR(p->GetTransform().Position().x, 0.5f, 1e-4f);
  h.GetEngine().GetTime().TimeScale = 1;
  o->SetActive(true);
  h.Step(3);
  // The paused tween resumes from 0.2 and adds three frames of 0.1; the paused time is not caught
  // up.
  EXPECT_NEAR(o->GetTransform().Position().x, 0.5f, 1e-4f);
}

TEST_F(TweenTest, BadArgumentsAreLoggedAndNamed) {
  LogCapture log;
  SceneObject* o = scene.CreateObject("box");
  // A missing target leaves nothing to tween towards, so no tween is created. The bad arguments
  // below are only logged, and a tween is still returned.
  EXPECT_EQ(Tween::MoveTo(o, Hash("time", 1.0)), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "needs \"position\""));
  Tween* t = Tween::MoveTo(o, Hash("position", glm::vec3(1), "tiem", 2.0, "easetype", "wobble", "time", "soon"));
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "unknown argument \"tiem\""));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "unknown ease type \"wobble\""));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "\"time\" on \"box\" should be a number of seconds, not text"));
  // The text "soon" is rejected and the misspelled "tiem" is not taken for "time", so neither
  // changes the duration.
  EXPECT_EQ(t->Time, 1.0f) << "defaults stay";
}
