/*
 * Checks coroutine tasks, the queue that brings work to the main thread, and the frame clock. A
 * task runs to its first await inside StartTask, then resumes during Step, after Update and before
 * LateUpdate. It belongs to a component, and stopping it, switching its object off or destroying
 * that object frees its frame along with those of the tasks it awaits.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/platform/Log.h"

using namespace engine;

namespace {

// Adds nothing to Component; it is there to own tasks.
struct Host : Component {};

// Counts live coroutine frames: a frame that is destroyed destroys its Probe.
struct Probe {
  // Points at the test's counter, which must outlive the coroutine frame.
  int* Live;
  explicit Probe(int* live) : Live(live) { ++*Live; }
  ~Probe() { --*Live; }
};

struct FrameTaskTest : ::testing::Test {
  HeadlessBackend h{1080, 1920, 0.1};  // ten frames per second keeps the arithmetic readable
  Host* host = h.GetScene().CreateObject("host")->AddComponent<Host>();
  uint64_t Frame() { return h.GetEngine().GetTime().FrameCount; }
};

// Notes the frame number before each await and once after the last, so a count of 3 gives four
// entries. The frame holds references, so the vector and the time state must outlive the task.
Task RecordFrames(std::vector<uint64_t>& at, const TimeState& time, int count) {
  for (int i = 0; i < count; ++i) {
    at.push_back(time.FrameCount);
    co_await NextFrame();
  }
  at.push_back(time.FrameCount);
}

}  // namespace

TEST_F(FrameTaskTest, TaskRunsToFirstAwaitAtOnceThenOncePerFrame) {
  std::vector<uint64_t> at;
  h.Step(2);
  host->StartTask(RecordFrames(at, h.GetEngine().GetTime(), 3));
  EXPECT_EQ(at, (std::vector<uint64_t>{2}));
  // Three frames finish the task; the other two show that nothing more is recorded.
  h.Step(5);
  EXPECT_EQ(at, (std::vector<uint64_t>{2, 3, 4, 5}));
  EXPECT_EQ(h.GetEngine().Tasks().Count(), 0u);
}

TEST_F(FrameTaskTest, SecondsUntilAndTimeScale) {
  struct Case {
    const char* Name;
    double TimeScale;
    bool Realtime;
    double Wait;
    uint64_t ResumesAtFrame;  // started before frame 1
  };
  // 0.1 s per frame: 0.35 s is over during frame 4; at time scale 0.5, during frame 7.
  const Case cases[] = {
      {"seconds", 1.0, false, 0.35, 4},
      {"zero still waits a frame", 1.0, false, 0.0, 1},
      {"scaled", 0.5, false, 0.35, 7},
      {"realtime ignores scale", 0.5, true, 0.35, 4},
  };
  for (const Case& c : cases) {
    // A backend per case starts the frame count at 0 and keeps one case's time scale out of the
    // next.
    HeadlessBackend b(100, 100, 0.1);
    b.GetEngine().GetTime().TimeScale = c.TimeScale;
    Host* owner = b.GetScene().CreateObject("o")->AddComponent<Host>();
    uint64_t resumed = 0;
    // All inputs are parameters because a coroutine keeps those in its frame, while captures stay
    // behind in the lambda object.
    auto task = [](bool realtime, double wait, const TimeState& t, uint64_t& out) -> Task {
      if (realtime) {
        co_await SecondsRealtime(wait);
      } else {
        co_await Seconds(wait);
      }
      out = t.FrameCount;
    };
    owner->StartTask(task(c.Realtime, c.Wait, b.GetEngine().GetTime(), resumed));
    b.Step(10);
    EXPECT_EQ(resumed, c.ResumesAtFrame) << c.Name;
  }

  bool flag = false, passed = false;
  auto waiter = [](bool& f, bool& p) -> Task {
    // The condition reads the caller's flag through a reference, so setting it later is seen on
    // the next frame.
    co_await Until([&] { return f; });
    p = true;
  };
  host->StartTask(waiter(flag, passed));
  h.Step(3);
  EXPECT_FALSE(passed);
  flag = true;
  h.Step();
  EXPECT_TRUE(passed);
}

TEST_F(FrameTaskTest, StoppingEndsTasksWithoutCallbacksAndFreesNestedFrames) {
  int live = 0;
  int callbacks = 0;
  auto child = [](int* live) -> Task {
    Probe p(live);
    // Far longer than the test runs, so these tasks end only by being stopped.
    co_await Seconds(100);
  };
  auto parent = [&](int* live) -> Task {
    Probe p(live);
    co_await child(live);
    ++callbacks;  // must never run
  };
  const TaskId a = host->StartTask(parent(&live));
  host->StartTask(parent(&live));
  // Two parents, each awaiting one child, make four live frames. Stopping one parent must free its
  // child too, which leaves two.
  EXPECT_EQ(live, 4);
  EXPECT_TRUE(host->IsTaskRunning(a));
  host->StopTask(a);
  EXPECT_FALSE(host->IsTaskRunning(a));
  EXPECT_EQ(live, 2);
  host->StopAllTasks();
  EXPECT_EQ(live, 0);
  h.Step(3);
  EXPECT_EQ(callbacks, 0);

  // Destroying the owner ends its tasks at the end of the frame; deactivating ends them at once.
  host->StartTask(parent(&live));
  h.GetScene().Destroy(&host->Object());
  h.Step();
  EXPECT_EQ(live, 0);
  // The first host was destroyed with its object, so a new owner is needed.
  Host* other = h.GetScene().CreateObject("other")->AddComponent<Host>();
  other->StartTask(parent(&live));
  other->Object().SetActive(false);
  EXPECT_EQ(live, 0);
  EXPECT_EQ(callbacks, 0);

  LogCapture log;
  // The id 0 means that no task was started, and no Probe is left behind.
  EXPECT_EQ(other->StartTask(parent(&live)), 0u) << "no task on an inactive object";
  EXPECT_EQ(live, 0);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "inactive"));
}

TEST_F(FrameTaskTest, TasksAwaitOtherTasksAndSeeTheirErrors) {
  std::vector<std::string> steps;
  auto inner = [&](int n) -> Task {
    for (int i = 0; i < n; ++i) {
      steps.push_back("inner" + std::to_string(i));
      co_await NextFrame();
    }
  };
  // Throws after an await, so the error surfaces in a later frame and not inside StartTask.
  auto failing = []() -> Task {
    co_await NextFrame();
    throw std::runtime_error("bad answer");
  };
  auto outer = [&]() -> Task {
    steps.push_back("start");
    co_await inner(2);
    steps.push_back("after inner");
    try {
      co_await failing();
    } catch (const std::exception& e) {
      steps.push_back(std::string("caught ") + e.what());
    }
  };
  host->StartTask(outer());
  // Two frames of waiting in inner and one in failing fit within five.
  h.Step(5);
  EXPECT_EQ(steps, (std::vector<std::string>{"start", "inner0", "inner1", "after inner", "caught bad answer"}));

  LogCapture log;
  // Nobody awaits this task, so its error has no catch block to reach.
  host->StartTask(failing());
  h.Step(2);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "bad answer")) << "an uncaught error is logged, not lost";
  EXPECT_EQ(h.GetEngine().Tasks().Count(), 0u);
}

TEST_F(FrameTaskTest, TaskStoppingItselfRunsToItsNextAwaitOnly) {
  int after = 0;
  auto selfStop = [&](Host* owner) -> Task {
    owner->StopAllTasks();
    ++after;  // still runs: the stop takes effect at the next co_await
    co_await NextFrame();
    ++after;
  };
  host->StartTask(selfStop(host));
  h.Step(3);
  // Still 1 after three frames: the code behind the await was never reached.
  EXPECT_EQ(after, 1);
  EXPECT_EQ(h.GetEngine().Tasks().Count(), 0u);
}

TEST_F(FrameTaskTest, TasksRunAfterUpdateAndBeforeLateUpdate) {
  std::vector<std::string> order;
  struct Hooks : Component {
    std::vector<std::string>* Order;
    void Update() override { Order->push_back("Update"); }
    void LateUpdate() override { Order->push_back("LateUpdate"); }
  };
  auto* hooks = h.GetScene().CreateObject("hooks")->AddComponent<Hooks>();
  // Set before the first step, since Update and LateUpdate use it unchecked.
  hooks->Order = &order;
  h.Step();
  // Drops the entries of the first frame so that exactly one frame is compared.
  order.clear();
  auto task = [&]() -> Task {
    while (true) {
      co_await NextFrame();
      order.push_back("task");
    }
  };
  // The loop awaits before it records, so starting the task adds no entry.
  hooks->StartTask(task());
  h.Step();
  EXPECT_EQ(order, (std::vector<std::string>{"Update", "task", "LateUpdate"}));
}

TEST(MainThreadQueue, PostsFromOtherThreadsRunOnTheFrameInOrder) {
  HeadlessBackend h;
  MainThreadQueue& q = h.GetEngine().MainThread();
  const std::thread::id mainId = std::this_thread::get_id();
  std::vector<int> ran;
  // Atomic because a callback run on the wrong thread would write it there. The plain vector needs
  // no lock as long as callbacks run on the main thread.
  std::atomic<bool> offMain{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // t is captured by value, since the loop changes it while the threads run.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i)
        q.Post([&, t, i] {
          if (std::this_thread::get_id() != mainId) offMain = true;
          ran.push_back(t * 1000 + i);
        });
    });
  }
  // After the joins all 400 posts are queued, so an empty vector proves that they waited.
  for (auto& th : threads) th.join();
  EXPECT_TRUE(ran.empty()) << "nothing runs before the frame drains the queue";
  h.Step();
  EXPECT_EQ(ran.size(), 400u);
  EXPECT_FALSE(offMain);
  // Each thread's posts keep their order.
  for (int t = 0; t < 4; ++t) {
    // Values are t * 1000 + i: 2005 is post 5 of thread 2, and 2005 / 1000 gives the thread back.
    // Order between threads is left open.
    int last = -1;
    for (int v : ran)
      if (v / 1000 == t) {
        EXPECT_GT(v, last);
        last = v;
      }
  }
  // Work posted while draining waits for the next frame.
  int reposts = 0;
  // Has a named type so that the lambda can post itself again. Draining until the queue is empty
  // would never end here, so one run per step shows that each drain stops at what was queued
  // before it.
  std::function<void()> again = [&] {
    ++reposts;
    q.Post(again);
  };
  q.Post(again);
  h.Step();
  EXPECT_EQ(reposts, 1);
  h.Step();
  EXPECT_EQ(reposts, 2);
}

// Sets the clock by hand, so each frame's elapsed time is the difference between two values of
// Now.
TEST(Time, DeviceClockDrivesFramesWithCapAndScale) {
  Engine e;
  ManualDeviceClock clock;
  e.SetClock(&clock);
  clock.Now = 100;
  e.Step();  // first frame: no elapsed time yet
  EXPECT_EQ(e.GetTime().DeltaTime, 0);
  clock.Now = 100.02;
  e.Step();
  EXPECT_NEAR(e.GetTime().DeltaTime, 0.02, 1e-9);
  clock.Now = 110;  // a long stall counts as MaxDeltaTime
  e.Step();
  EXPECT_NEAR(e.GetTime().DeltaTime, e.GetTime().MaxDeltaTime, 1e-9);
  // A scale of 0 pauses scaled time only: the unscaled delta is still 0.1, and the frame is
  // counted as the fourth.
  e.GetTime().TimeScale = 0;
  clock.Now = 110.1;
  e.Step();
  EXPECT_EQ(e.GetTime().DeltaTime, 0);
  EXPECT_NEAR(e.GetTime().UnscaledDeltaTime, 0.1, 1e-9);
  EXPECT_EQ(e.GetTime().FrameCount, 4u);
}
