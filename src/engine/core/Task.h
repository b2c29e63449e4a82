#pragma once
// Frame tasks: C++20 coroutines that run in steps, resumed by the frame loop.
//
//   Task Blink(Image* img) {
//     while (true) { img->Color.a = 0; co_await Seconds(0.5); img->Color.a = 1; co_await NextFrame(); }
//   }
//   component->StartTask(Blink(img));
//
// A task runs at once until its first co_await. It may co_await another Task (which then runs as
// part of it). Stopping a task destroys its coroutine frames, nested ones included, without
// running any more of its code: callbacks the task would have called later are never called.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

class Component;
class TaskScheduler;
struct TaskRunner;

class [[nodiscard]] Task {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept;
    void await_resume() const noexcept {}
  };

  struct promise_type {
    TaskRunner* Runner = nullptr;           // the started task this coroutine runs in
    std::coroutine_handle<> Continuation;   // the coroutine awaiting this one, if any
    std::exception_ptr Error;

    Task get_return_object() { return Task(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { Error = std::current_exception(); }
  };

  Task() = default;
  explicit Task(Handle h) : handle_(h) {}
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task& operator=(Task&& other) noexcept;
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task();

  bool Valid() const { return static_cast<bool>(handle_); }
  bool Done() const { return !handle_ || handle_.done(); }

  // Awaiting a task from another task runs it in place.
  bool await_ready() const noexcept { return Done(); }
  std::coroutine_handle<> await_suspend(Handle parent) noexcept;
  void await_resume();

 private:
  friend class TaskScheduler;
  Handle handle_;
};

// Resume on the next frame (or after `Frames` frames).
struct NextFrame {
  int Frames = 1;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

// Resume once `Duration` seconds of scaled game time have passed (never in the same frame).
struct Seconds {
  double Duration = 0;
  explicit Seconds(double s) : Duration(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

// As Seconds, in unscaled time (ignores the time scale).
struct SecondsRealtime {
  double Duration = 0;
  explicit SecondsRealtime(double s) : Duration(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

// Resume on the first frame the predicate holds; continues at once if it already holds.
struct Until {
  std::function<bool()> Predicate;
  explicit Until(std::function<bool()> p) : Predicate(std::move(p)) {}
  bool await_ready() const { return Predicate(); }
  void await_suspend(Task::Handle h) noexcept;
  void await_resume() const noexcept {}
};

// Identifies a started task; 0 is "no task".
using TaskId = uint64_t;

struct TimeState;

// State of one started task; owned by the scheduler.
struct TaskRunner {
  enum class Wait { None, Frame, Time, RealTime, Predicate };
  TaskScheduler* Scheduler = nullptr;
  Component* Owner = nullptr;
  TaskId Id = 0;
  Task Root;
  std::coroutine_handle<> Leaf;  // innermost coroutine to resume
  Wait Waiting = Wait::None;
  uint64_t ResumeFrame = 0;
  double WakeTime = 0;
  std::function<bool()> Predicate;
  bool Finished = false;
  bool Stopped = false;
  bool Resuming = false;
};

// Runs started tasks once per frame. Owned by the engine; components reach it through StartTask.
class TaskScheduler {
 public:
  explicit TaskScheduler(const TimeState& time) : time_(time) {}
  ~TaskScheduler();
  TaskScheduler(const TaskScheduler&) = delete;
  TaskScheduler& operator=(const TaskScheduler&) = delete;

  TaskId Start(Task task, Component* owner);
  void Stop(TaskId id);
  void StopAll(Component* owner);
  bool IsRunning(TaskId id) const;
  size_t Count() const;
  // Resumes every task whose wait is over.
  void Tick();
  // Real seconds until a task is due: 0 when one waits for a frame, the time to the earliest
  // timed wait otherwise (scaled waits stretched by the time scale), infinity when none waits on
  // time. Conditions (Until) are not counted: they are checked on the frames that run anyway.
  double SecondsUntilDue() const;
  // Destroys every task (engine shutdown).
  void Clear();

  const TimeState& Time() const { return time_; }

 private:
  void Resume(TaskRunner& runner);
  void Finish(TaskRunner& runner);
  void Compact();

  const TimeState& time_;
  std::vector<std::unique_ptr<TaskRunner>> runners_;
  TaskId nextId_ = 1;
  int ticking_ = 0;
};

}  // namespace engine
