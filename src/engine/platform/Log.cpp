/*
 * Routes each log line to one process-wide sink or, when that is empty, to standard error. The
 * sink and the mutex guarding it live in function-local statics, and Write and SetSink both go
 * through them. LogCapture builds on SetSink: it installs a sink that appends to a shared,
 * separately locked list, and puts the previous sink back when destroyed.
 */
#include "engine/platform/Log.h"

#include <cstdio>
#include <mutex>

namespace engine {
namespace {
std::mutex& SinkMutex() {
  static std::mutex m;
  return m;
}
LogSink& CurrentSink() {
  static LogSink sink;
  return sink;
}
}  // namespace

namespace Log {
void Write(LogLevel level, const std::string& text) {
  // The sink is copied under the lock and called after it is released, so a sink may itself log or
  // call SetSink without deadlocking.
  LogSink sink;
  {
    std::lock_guard lock(SinkMutex());
    sink = CurrentSink();
  }
  if (sink) {
    sink(level, text);
    return;
  }
  std::fprintf(stderr, "%s: %s\n", level == LogLevel::Error ? "error" : "info", text.c_str());
}
void Info(const std::string& text) { Write(LogLevel::Info, text); }
void Error(const std::string& text) { Write(LogLevel::Error, text); }
LogSink SetSink(LogSink sink) {
  std::lock_guard lock(SinkMutex());
  LogSink previous = std::move(CurrentSink());
  CurrentSink() = std::move(sink);
  return previous;
}
}  // namespace Log

struct LogCapture::Shared {
  mutable std::mutex Mutex;
  std::vector<LogCapture::Line> Lines;
};

LogCapture::LogCapture() : shared_(std::make_shared<Shared>()) {
  // The sink holds only a weak pointer: a copy of it that outlives the capture finds nothing to
  // lock and drops the line.
  std::weak_ptr<Shared> weak = shared_;
  previous_ = Log::SetSink([weak](LogLevel level, const std::string& text) {
    if (auto s = weak.lock()) {
      std::lock_guard lock(s->Mutex);
      s->Lines.push_back({level, text});
    }
  });
}

// Captures that overlap must end in reverse order of creation, or an older sink is put back too
// early.
LogCapture::~LogCapture() { Log::SetSink(std::move(previous_)); }

std::vector<LogCapture::Line> LogCapture::Lines() const {
  std::lock_guard lock(shared_->Mutex);
  return shared_->Lines;
}

bool LogCapture::Contains(LogLevel level, const std::string& fragment) const {
  std::lock_guard lock(shared_->Mutex);
  for (auto& line : shared_->Lines)
    if (line.Level == level && line.Text.find(fragment) != std::string::npos) return true;
  return false;
}

size_t LogCapture::Count(LogLevel level) const {
  std::lock_guard lock(shared_->Mutex);
  size_t n = 0;
  for (auto& line : shared_->Lines) n += line.Level == level;
  return n;
}

void LogCapture::Clear() {
  std::lock_guard lock(shared_->Mutex);
  shared_->Lines.clear();
}

}  // namespace engine
