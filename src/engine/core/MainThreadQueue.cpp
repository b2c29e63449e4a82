/*
 * Collects callbacks under a mutex and runs them in batches by swapping two vectors.
 */
#include "engine/core/MainThreadQueue.h"

namespace engine {

void MainThreadQueue::Post(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(work));
  }
  if (wake_) wake_();
}

size_t MainThreadQueue::Drain() {
  {
    std::lock_guard lock(mutex_);
    // After the swap the callbacks run without the lock, so one may call Post without deadlocking.
    running_.swap(pending_);
  }
  const size_t n = running_.size();
  for (auto& work : running_)
    if (work) work();
  running_.clear();
  return n;
}

size_t MainThreadQueue::Pending() const {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

}  // namespace engine
