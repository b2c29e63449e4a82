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

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
  std::vector<std::function<void()>> running_;
};

}  // namespace engine
