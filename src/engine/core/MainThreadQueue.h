#pragma once
// Work finished on another thread (an HTTP completion, a file read) is posted here and runs on the
// main thread when the frame loop drains the queue, so no game code ever runs off the main thread.
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainThreadQueue {
 public:
  // Safe from any thread.
  void Post(std::function<void()> work);
  // Runs everything posted before the call, in posting order. Work posted while draining runs on
  // the next drain, so a callback that re-posts itself cannot stall the frame.
  size_t Drain();
  size_t Pending() const;
  // Called (on the posting thread, outside the lock) after every Post, so a frame loop that sleeps
  // while the game is still can wake for the work. Set it before other threads post.
  void SetWakeHook(std::function<void()> hook) { wake_ = std::move(hook); }

 private:
  std::function<void()> wake_;
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
  std::vector<std::function<void()>> running_;
};

}  // namespace engine
