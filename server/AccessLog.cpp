/*
 * Turns answered requests into JSON lines, gathers them in `pending` and writes them in batches to
 * standard output or an appended file. Write formats a line outside the mutex and adds it under
 * the lock; a background thread, or a full buffer, drains the batch through FlushLocked. `mutex`
 * guards `pending`, `out` and `stopping`, so FlushLocked needs it held while the thread runs.
 */
#include "AccessLog.h"

#include <chrono>
#include <cmath>
#include <iostream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "LeaderboardRequest.h"

namespace jamgrid::server {

namespace {

constexpr size_t FLUSH_BYTES = 64 * 1024;
constexpr auto FLUSH_EVERY = std::chrono::milliseconds(100);

}  // namespace

AccessLog::AccessLog(const std::string& destination) : destination(destination), out(stdout), owned(false) {
  if (destination != "-") {
    out = std::fopen(destination.c_str(), "a");
    if (!out) throw std::runtime_error("cannot open the access log " + destination);
    owned = true;
  }
  // Started last, once the open has succeeded, so a constructor that throws on a bad path leaves
  // no thread to join.
  flusher = std::thread([this] {
    std::unique_lock lock(mutex);
    while (!stopping) {
      wake.wait_for(lock, FLUSH_EVERY);
      FlushLocked();
    }
  });
}

AccessLog::~AccessLog() {
  {
    std::lock_guard lock(mutex);
    stopping = true;
  }
  wake.notify_all();
  flusher.join();
  // The thread has been joined, so no lock is needed; this writes whatever its last pass left.
  FlushLocked();
  if (owned) std::fclose(out);
}

std::string AccessLog::Line(const AccessRecord& r) {
  nlohmann::ordered_json line{{"time", r.time},
                              {"client", r.client},
                              {"method", r.method},
                              {"path", MaskAppKey(r.target)},
                              {"status", r.status},
                              {"durationMs", std::round(r.durationMs * 1000.0) / 1000.0}};
  // Replacement characters instead of an exception: a path is outside input and may be any bytes.
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void AccessLog::Write(const AccessRecord& record) {
  std::string line = Line(record);
  line += '\n';
  std::lock_guard lock(mutex);
  pending += line;
  if (pending.size() >= FLUSH_BYTES) FlushLocked();
}

void AccessLog::Flush() {
  std::lock_guard lock(mutex);
  FlushLocked();
}

void AccessLog::FlushLocked() {
  if (pending.empty()) return;
  std::fwrite(pending.data(), 1, pending.size(), out);
  std::fflush(out);
  pending.clear();
}

bool AccessLog::Reopen() {
  if (!owned) return true;
  // Opened before the lock is taken, so a failure leaves `out` untouched and writers wait only for
  // the flush and swap.
  std::FILE* fresh = std::fopen(destination.c_str(), "a");
  if (!fresh) {
    std::cerr << "jamgrid-server: cannot reopen the access log " << destination << "; still writing the old file"
              << std::endl;
    return false;
  }
  std::FILE* old = nullptr;
  {
    std::lock_guard lock(mutex);
    FlushLocked();
    old = out;
    out = fresh;
  }
  // `out` is used only under the mutex, so after the swap no writer still holds the old file.
  std::fclose(old);
  return true;
}

}  // namespace jamgrid::server
