/*
 * Runs coroutine tasks in step with the frame loop. Start gives a task its runner and runs it to
 * its first wait; the awaiters note in the runner which coroutine to resume and on what condition,
 * and Tick tests that condition and resumes Leaf. Nested tasks share the runner of the task that
 * awaits them and pass control directly between each other. Finished runners stay in the list
 * until Compact, which Start, Stop and StopAll put off while a tick is walking it.
 */
#include "engine/core/Task.h"

#include <algorithm>
#include <limits>

#include "engine/core/Time.h"
#include "engine/platform/Log.h"

namespace engine {

Task& Task::operator=(Task&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = std::exchange(other.handle_, {});
  }
  return *this;
}

Task::~Task() {
  if (handle_) handle_.destroy();
}

// Returning the parent's handle resumes it at once, within the same tick. A root task has no
// continuation, so it marks the runner finished, and the no-op handle returns control to Resume.
std::coroutine_handle<> Task::FinalAwaiter::await_suspend(Handle h) noexcept {
  promise_type& p = h.promise();
  if (p.Continuation) {
    if (p.Runner) p.Runner->Leaf = p.Continuation;
    return p.Continuation;
  }
  if (p.Runner) p.Runner->Finished = true;
  return std::noop_coroutine();
}

std::coroutine_handle<> Task::await_suspend(Handle parent) noexcept {
  promise_type& child = handle_.promise();
  child.Runner = parent.promise().Runner;
  child.Continuation = parent;
  // Leaf follows the innermost coroutine, so a later tick resumes the child and not the parent
  // waiting for it.
  if (child.Runner) child.Runner->Leaf = handle_;
  return handle_;
}

void Task::await_resume() {
  // An exception stored by the child surfaces in the parent at its co_await, where it can be
  // caught.
  if (handle_ && handle_.promise().Error) std::rethrow_exception(handle_.promise().Error);
}

void NextFrame::await_suspend(Task::Handle h) const noexcept {
  TaskRunner* r = h.promise().Runner;
  if (!r) return;
  r->Leaf = h;
  r->Waiting = TaskRunner::Wait::Frame;
  // At frame 10, Frames = 3 resumes at frame 13; zero or a negative count is treated as 1.
  r->ResumeFrame = r->Scheduler->Time().FrameCount + static_cast<uint64_t>(std::max(1, Frames));
}

void Seconds::await_suspend(Task::Handle h) const noexcept {
  TaskRunner* r = h.promise().Runner;
  if (!r) return;
  r->Leaf = h;
  r->Waiting = TaskRunner::Wait::Time;
  // The extra frame condition makes even a zero duration wait until the next frame.
  r->ResumeFrame = r->Scheduler->Time().FrameCount + 1;
  r->WakeTime = r->Scheduler->Time().Time + Duration;
}

void SecondsRealtime::await_suspend(Task::Handle h) const noexcept {
  TaskRunner* r = h.promise().Runner;
  if (!r) return;
  r->Leaf = h;
  r->Waiting = TaskRunner::Wait::RealTime;
  r->ResumeFrame = r->Scheduler->Time().FrameCount + 1;
  r->WakeTime = r->Scheduler->Time().UnscaledTime + Duration;
}

void Until::await_suspend(Task::Handle h) noexcept {
  TaskRunner* r = h.promise().Runner;
  if (!r) return;
  r->Leaf = h;
  r->Waiting = TaskRunner::Wait::Predicate;
  r->ResumeFrame = r->Scheduler->Time().FrameCount + 1;
  r->Predicate = std::move(Predicate);
}

TaskScheduler::~TaskScheduler() { Clear(); }

void TaskScheduler::Clear() {
  for (auto& r : runners_) {
    r->Stopped = true;
    if (!r->Resuming) r->Root = Task();
  }
  runners_.clear();
}

TaskId TaskScheduler::Start(Task task, Component* owner) {
  if (!task.Valid()) return 0;
  auto runner = std::make_unique<TaskRunner>();
  runner->Scheduler = this;
  runner->Owner = owner;
  runner->Id = nextId_++;
  runner->Root = std::move(task);
  runner->Root.handle_.promise().Runner = runner.get();
  runner->Leaf = runner->Root.handle_;
  // The list holds pointers, so this reference survives when the task starts others and the vector
  // grows.
  TaskRunner& r = *runner;
  runners_.push_back(std::move(runner));
  Resume(r);  // runs to its first co_await
  // Copied before Compact, which may free the runner of a task that ended without waiting.
  const TaskId id = r.Id;
  if (r.Finished || r.Stopped) Finish(r);
  if (!ticking_) Compact();
  return id;
}

void TaskScheduler::Resume(TaskRunner& r) {
  // The old wait is cleared first, because the next awaiter reached during resume writes the new
  // one.
  r.Waiting = TaskRunner::Wait::None;
  r.Predicate = nullptr;
  // While this is set, Stop and StopAll only mark the runner, since a coroutine must not be
  // destroyed while it executes. The caller of Resume then finishes it.
  r.Resuming = true;
  r.Leaf.resume();
  r.Resuming = false;
}

void TaskScheduler::Finish(TaskRunner& r) {
  // Only a task that ended by itself has its error logged; one that was stopped is dropped
  // silently.
  if (r.Finished && !r.Stopped) {
    auto& error = r.Root.handle_.promise().Error;
    if (error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        Log::Error(std::string("frame task failed: ") + e.what());
      } catch (...) {
        Log::Error("frame task failed");
      }
    }
  }
  r.Stopped = true;
  r.Root = Task();  // destroys every frame of the task
}

void TaskScheduler::Stop(TaskId id) {
  for (auto& r : runners_) {
    if (r->Id != id || r->Stopped) continue;
    r->Stopped = true;
    // A task stopping itself keeps running until its next co_await; it is destroyed then.
    if (!r->Resuming) Finish(*r);
  }
  // Removing entries during a tick would shift the indexes Tick is using, so the cleanup is left
  // to the end of Tick.
  if (!ticking_) Compact();
}

void TaskScheduler::StopAll(Component* owner) {
  bool any = false;
  for (auto& r : runners_) {
    if (r->Owner != owner || r->Stopped) continue;
    any = true;
    r->Stopped = true;
    if (!r->Resuming) Finish(*r);
  }
  if (any && !ticking_) Compact();
}

bool TaskScheduler::IsRunning(TaskId id) const {
  for (auto& r : runners_)
    if (r->Id == id) return !r->Stopped && !r->Finished;
  return false;
}

size_t TaskScheduler::Count() const {
  size_t n = 0;
  for (auto& r : runners_) n += !r->Stopped && !r->Finished;
  return n;
}

void TaskScheduler::Tick() {
  ++ticking_;
  const uint64_t frame = time_.FrameCount;
  // Tasks started during the tick are appended; they have already run to their first wait.
  for (size_t i = 0; i < runners_.size(); ++i) {
    TaskRunner& r = *runners_[i];
    // A task still resuming further up the call stack is skipped, because resuming a coroutine
    // that is not suspended is undefined.
    if (r.Stopped || r.Finished || r.Resuming) continue;
    bool ready = false;
    switch (r.Waiting) {
      case TaskRunner::Wait::None: ready = true; break;
      case TaskRunner::Wait::Frame: ready = frame >= r.ResumeFrame; break;
      case TaskRunner::Wait::Time: ready = frame >= r.ResumeFrame && time_.Time >= r.WakeTime; break;
      case TaskRunner::Wait::RealTime:
        ready = frame >= r.ResumeFrame && time_.UnscaledTime >= r.WakeTime;
        break;
      // The frame test comes first, so the predicate is not called in the frame that began the
      // wait.
      case TaskRunner::Wait::Predicate: ready = frame >= r.ResumeFrame && r.Predicate(); break;
    }
    if (!ready) continue;
    Resume(r);
    if (r.Finished || r.Stopped) Finish(r);
  }
  --ticking_;
  Compact();
}

// Tells how long the loop may sleep: 0 when a task waits on frames, infinity when no timed wait is
// pending. Predicate waits do not shorten the result, as their moment cannot be computed.
double TaskScheduler::SecondsUntilDue() const {
  double due = std::numeric_limits<double>::infinity();
  for (const auto& r : runners_) {
    if (r->Stopped || r->Finished) continue;
    switch (r->Waiting) {
      case TaskRunner::Wait::None:
      case TaskRunner::Wait::Frame: return 0;
      case TaskRunner::Wait::Time:
        // Converts game time to real time: 3 game seconds left at TimeScale 2 are due in 1.5. At
        // scale 0 game time stands still, so the wait gives no due time.
        if (time_.TimeScale > 0) due = std::min(due, std::max(0.0, (r->WakeTime - time_.Time) / time_.TimeScale));
        break;
      case TaskRunner::Wait::RealTime: due = std::min(due, std::max(0.0, r->WakeTime - time_.UnscaledTime)); break;
      case TaskRunner::Wait::Predicate: break;
    }
  }
  return due;
}

void TaskScheduler::Compact() {
  // A stopped runner that is still resuming is kept, because the Resume call above it on the stack
  // still uses it.
  runners_.erase(std::remove_if(runners_.begin(), runners_.end(),
                                [](auto& r) { return (r->Stopped || r->Finished) && !r->Resuming; }),
                 runners_.end());
}

}  // namespace engine
