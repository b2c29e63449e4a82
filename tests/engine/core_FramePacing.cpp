// Frame pacing: what the engine says is due, and how the pacer spends the time between frames.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/FramePacer.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/tween/Tween.h"

using namespace engine;

namespace {

struct Host : Component {};

Task Sleep(double seconds) { co_await Seconds(seconds); }
Task SleepRealtime(double seconds) { co_await SecondsRealtime(seconds); }
Task EveryFrame() {
  while (true) co_await NextFrame();
}
Task Forever() { co_await Until([] { return false; }); }

struct PacingTest : ::testing::Test {
  HeadlessBackend h{720, 1280, 0.1};
  Host* host = h.GetScene().CreateObject("host")->AddComponent<Host>();
  Engine& Eng() { return h.GetEngine(); }
};

}  // namespace

TEST_F(PacingTest, NothingDueOnAStillSceneAndTimedTasksGiveTheirTime) {
  const double inf = std::numeric_limits<double>::infinity();
  h.Step();
  EXPECT_EQ(Eng().SecondsUntilNextFrame(), inf);
  EXPECT_STREQ(Eng().AwakeReason(), "");

  // A condition is checked on the frames that run anyway; it asks for none.
  host->StartTask(Forever());
  h.Step();
  EXPECT_EQ(Eng().SecondsUntilNextFrame(), inf);

  host->StartTask(Sleep(2.0));
  h.Step();  // 0.1 s of it gone
  EXPECT_NEAR(Eng().SecondsUntilNextFrame(), 1.9, 1e-9);
  // At half speed the same wait takes twice as long in real time; unscaled waits do not stretch.
  Eng().GetTime().TimeScale = 0.5;
  EXPECT_NEAR(Eng().SecondsUntilNextFrame(), 3.8, 1e-9);
  host->StartTask(SleepRealtime(1.0));
  EXPECT_NEAR(Eng().SecondsUntilNextFrame(), 1.0, 1e-9);
  Eng().GetTime().TimeScale = 0;  // frozen game time: only the unscaled wait is ever due
  EXPECT_NEAR(Eng().SecondsUntilNextFrame(), 1.0, 1e-9);
  Eng().GetTime().TimeScale = 1;

  host->StopAllTasks();
  host->StartTask(EveryFrame());
  h.Step();
  EXPECT_EQ(Eng().SecondsUntilNextFrame(), 0);
  EXPECT_STREQ(Eng().AwakeReason(), "frame task");
  host->StopAllTasks();
  h.Step();
  EXPECT_EQ(Eng().SecondsUntilNextFrame(), inf);
}

TEST_F(PacingTest, TweensQueuedWorkAndRequestsKeepTheLoopAwake) {
  SceneObject* box = h.GetScene().CreateObject("box");
  // A tween waiting out its delay changes nothing yet, and still needs its frames.
  Tween::MoveTo(box, Hash("position", glm::vec3(1, 0, 0), "time", 0.5, "delay", 1.0));
  h.Step();
  EXPECT_EQ(box->GetTransform().Position(), glm::vec3(0));
  EXPECT_STREQ(Eng().AwakeReason(), "tween");
  h.StepSeconds(2.0);
  EXPECT_EQ(box->GetTransform().Position(), glm::vec3(1, 0, 0));
  EXPECT_STREQ(Eng().AwakeReason(), "") << "a finished tween lets the loop sleep";

  Eng().MainThread().Post([] {});
  EXPECT_STREQ(Eng().AwakeReason(), "main-thread work");
  h.Step();
  EXPECT_STREQ(Eng().AwakeReason(), "");

  // A request holds until the next frame starts.
  Eng().RequestFrame();
  EXPECT_EQ(Eng().SecondsUntilNextFrame(), 0);
  h.Step();
  EXPECT_GT(Eng().SecondsUntilNextFrame(), 0);
}

TEST(MainThreadQueueTest, PostingWakesTheLoop) {
  MainThreadQueue q;
  int wakes = 0;
  q.SetWakeHook([&] { ++wakes; });
  q.Post([] {});
  q.Post([] {});
  EXPECT_EQ(wakes, 2);
  EXPECT_EQ(q.Drain(), 2u);
}

TEST(FramePacerTest, BusyFramesFollowTheDisplayAndStillFramesSleep) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* Name;
    bool VSync;
    bool Drew, Input;
    double DueIn;
    double FrameTook;  // seconds from FrameStarted to Next
    double Seconds;    // expected wait
    bool UntilEvent;
  };
  const double p = 1.0 / 60;
  const Case cases[] = {
      {"drawn, vsync waits in the swap", true, true, false, inf, 0.004, 0, false},
      {"drawn, no vsync: the limiter holds the rest of the period", false, true, false, inf, 0.004, p - 0.004, false},
      {"a slow frame waits for nothing", false, true, false, inf, 0.030, 0, false},
      {"input without a change still runs the next frame soon", false, false, true, inf, 0.004, p - 0.004, false},
      {"something due every frame", true, false, false, 0, 0.004, 0, false},
      {"still, nothing due: the heartbeat", true, false, false, inf, 0.004, 0.25, true},
      {"still, a task due soon", true, false, false, 0.1, 0.004, 0.1, true},
      {"still without vsync: never sooner than the period", false, false, false, 0.001, 0.004, p - 0.004, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FramePacer pacer({.RefreshRate = 60, .VSync = c.VSync, .Heartbeat = 0.25});
    pacer.FrameStarted(10.0);
    const FramePacer::Wait w = pacer.Next(10.0 + c.FrameTook, c.Drew, c.Input, c.DueIn);
    EXPECT_NEAR(w.Seconds, c.Seconds, 1e-9);
    EXPECT_EQ(w.UntilEvent, c.UntilEvent);
  }
}

TEST(FramePacerTest, AmbientFramesKeepTheirOwnRateAndInputEndsTheirWait) {
  const double p = 1.0 / 60, a = 1.0 / 30;
  struct Case {
    const char* Name;
    double AmbientRate;
    bool VSync, Drew, Input, Ambient;
    double Seconds;
    bool UntilEvent;
  };
  const Case cases[] = {
      {"ambient frame at 30 Hz waits out its longer period, waking on input", 30, false, true, false, true, a - 0.004, true},
      {"the same with the driver's vertical sync", 30, true, true, false, true, a - 0.004, true},
      {"input in the frame: the display's rate", 30, false, true, true, true, p - 0.004, false},
      {"a whole frame drawn: the display's rate", 30, false, true, false, false, p - 0.004, false},
      {"no ambient rate (a GPU): the display's rate", 0, false, true, false, true, p - 0.004, false},
      {"an ambient rate above the display's changes nothing", 120, false, true, false, true, p - 0.004, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FramePacer pacer({.RefreshRate = 60, .VSync = c.VSync, .Heartbeat = 0.25, .AmbientRate = c.AmbientRate});
    pacer.FrameStarted(10.0);
    const FramePacer::Wait w = pacer.Next(10.004, c.Drew, c.Input, 0, c.Ambient);
    EXPECT_NEAR(w.Seconds, c.Seconds, 1e-9);
    EXPECT_EQ(w.UntilEvent, c.UntilEvent);
  }
  // Slow ambient frames do not make a driver's vertical sync look like one that never waits.
  FramePacer pacer({.RefreshRate = 60, .VSync = true, .AmbientRate = 30});
  double t = 0;
  for (int i = 0; i < 100; ++i) {
    pacer.FrameStarted(t);
    pacer.Next(t + 0.001, true, false, 0, true);
    t += 0.002;
  }
  EXPECT_FALSE(pacer.Limiting());
}

TEST(FramePacerTest, AVerticalSyncThatDoesNotWaitIsReplacedByTheLimiter) {
  const double p = 1.0 / 144;
  FramePacer pacer({.RefreshRate = 144, .VSync = true});
  EXPECT_NEAR(pacer.Period(), p, 1e-12);
  // A driver that really waits: frames a period apart, for as long as one likes.
  double t = 0;
  for (int i = 0; i < 100; ++i) {
    pacer.FrameStarted(t);
    EXPECT_EQ(pacer.Next(t + 0.001, true, false, 0).Seconds, 0);
    t += p;
  }
  EXPECT_FALSE(pacer.Limiting());
  // Still frames in between do not count as fast ones.
  for (int i = 0; i < 60; ++i) {
    pacer.FrameStarted(t);
    pacer.Next(t + 0.0001, false, false, std::numeric_limits<double>::infinity());
    t += 0.0002;
  }
  EXPECT_FALSE(pacer.Limiting());

  // A driver that returns at once: busy frames a millisecond apart.
  FramePacer fast({.RefreshRate = 144, .VSync = true});
  t = 0;
  int frames = 0;
  while (!fast.Limiting() && frames < 100) {
    fast.FrameStarted(t);
    fast.Next(t + 0.0005, true, false, 0);
    t += 0.001;
    ++frames;
  }
  EXPECT_TRUE(fast.Limiting());
  EXPECT_LE(frames, 32) << "judged within a short window";
  fast.FrameStarted(t);
  EXPECT_NEAR(fast.Next(t + 0.001, true, false, 0).Seconds, p - 0.001, 1e-9);
  // Once the limiter holds frames to the period, it stays.
  for (int i = 0; i < 100; ++i) {
    t += p;
    fast.FrameStarted(t);
    fast.Next(t + 0.001, true, false, 0);
  }
  EXPECT_TRUE(fast.Limiting());

  // A refresh rate the display does not report sensibly falls back to 60 Hz.
  EXPECT_NEAR(FramePacer({.RefreshRate = 0}).Period(), 1.0 / 60, 1e-12);
}
