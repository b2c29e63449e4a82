// A fixed-size pool of store connections: a handler borrows one for the length of a call, so the
// server's worker threads never share a connection.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace jamgrid::server {

template <typename Connection>
class ConnectionPool {
 public:
  using Factory = std::function<std::unique_ptr<Connection>()>;

  ConnectionPool(size_t capacity, Factory factory) : capacity(capacity), factory(std::move(factory)) {}

  class Lease {
   public:
    Lease(ConnectionPool& pool, std::unique_ptr<Connection> c) : pool(&pool), connection(std::move(c)) {}
    Lease(Lease&& other) noexcept = default;
    ~Lease() {
      if (pool && connection) pool->Return(std::move(connection), broken);
    }
    Connection* operator->() { return connection.get(); }
    Connection& operator*() { return *connection; }
    // A connection that failed mid-call is dropped instead of returned; the next borrower gets a new one.
    void MarkBroken() { broken = true; }

   private:
    ConnectionPool* pool;
    std::unique_ptr<Connection> connection;
    bool broken = false;
  };

  Lease Borrow() {
    std::unique_lock lock(mutex);
    available.wait(lock, [&] { return !idle.empty() || created < capacity; });
    if (!idle.empty()) {
      auto c = std::move(idle.back());
      idle.pop_back();
      return Lease(*this, std::move(c));
    }
    ++created;
    lock.unlock();
    try {
      return Lease(*this, factory());
    } catch (...) {
      lock.lock();
      --created;
      available.notify_one();
      throw;
    }
  }

  // Drops every idle connection (at shutdown, so the store closes before the process ends).
  void Clear() {
    std::lock_guard lock(mutex);
    created -= idle.size();
    idle.clear();
  }

 private:
  void Return(std::unique_ptr<Connection> c, bool broken) {
    std::lock_guard lock(mutex);
    if (broken) {
      --created;
    } else {
      idle.push_back(std::move(c));
    }
    available.notify_one();
  }

  size_t capacity;
  Factory factory;
  std::mutex mutex;
  std::condition_variable available;
  std::vector<std::unique_ptr<Connection>> idle;
  size_t created = 0;
};

}  // namespace jamgrid::server
