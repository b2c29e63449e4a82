#pragma once
// The solver's helper threads and the runs of a spread batch (SolverCore.h tells how a layer is
// spread); only the search's own files see them.
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "model/SolverCore.h"

namespace jamgrid::detail {

// Helper threads that run one job at a time together with the caller. Between jobs they sleep in
// a futex wait (after a short spin), so an idle crew costs nothing.
class Search::Crew {
 public:
  explicit Crew(int helpers) : helpers_(helpers) {
    threads_.reserve(static_cast<size_t>(helpers));
    for (int i = 0; i < helpers; ++i) threads_.emplace_back([this, i] { Serve(i + 1); });
  }
  ~Crew() {
    stop_.store(true);
    round_.fetch_add(1);
    round_.notify_all();
    // threads_ is the last member: its threads are joined before anything they use goes.
  }
  int size() const { return helpers_ + 1; }

  // Runs job(0) .. job(n - 1), each once, on the caller and the helpers, whoever is free first,
  // so that a thread the machine holds back holds up little; returns when all are done.
  void ForEach(size_t n, const std::function<void(size_t)>& job) {
    std::atomic<size_t> next{0};
    Run([&](int) {
      for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < n;) job(i);
    });
  }

  // Runs job(0) on the caller and job(1..helpers) on the helpers; returns when all are done, and
  // rethrows the first exception any of them threw.
  void Run(const std::function<void(int)>& job) {
    job_ = &job;
    error_ = nullptr;
    left_.store(static_cast<uint32_t>(helpers_));
    round_.fetch_add(1);
    round_.notify_all();
    try {
      job(0);
    } catch (...) {
      Keep(std::current_exception());
    }
    for (uint32_t n; (n = left_.load()) != 0;) left_.wait(n);
    if (error_) std::rethrow_exception(error_);
  }

 private:
  void Serve(int id) {
    uint32_t seen = 0;
    for (;;) {
      round_.wait(seen);
      seen = round_.load();
      if (stop_.load()) return;
      try {
        (*job_)(id);
      } catch (...) {
        Keep(std::current_exception());
      }
      if (left_.fetch_sub(1) == 1) left_.notify_one();
    }
  }
  void Keep(std::exception_ptr e) {
    std::lock_guard<std::mutex> lock(errorMutex_);
    if (!error_) error_ = e;
  }

  const int helpers_;
  const std::function<void(int)>* job_ = nullptr;
  std::atomic<uint32_t> round_{0};
  std::atomic<uint32_t> left_{0};
  std::atomic<bool> stop_{false};
  std::mutex errorMutex_;
  std::exception_ptr error_;
  std::vector<std::jthread> threads_;
};

// One run of a spread batch: the neighbours of its boards, in discovery order, with their movers.
struct Search::Share {
  std::vector<uint64_t> next;
  std::vector<uint8_t> by;
  size_t made = 0;

  size_t bytes() const { return next.capacity() * sizeof(uint64_t) + by.capacity(); }
};

}  // namespace jamgrid::detail
