/*
 * Keeps one process-wide sink behind a mutex, both built on first use, so logging also works
 * during static initialization.
 */
#include "model/Log.h"

#include <cstdio>
#include <mutex>

namespace jamgrid {
namespace {
std::mutex& SinkMutex() {
  static std::mutex m;
  return m;
}
ModelLogSink& Sink() {
  static ModelLogSink sink;
  return sink;
}
}  // namespace

void SetModelLogSink(ModelLogSink sink) {
  std::lock_guard lock(SinkMutex());
  Sink() = std::move(sink);
}

void ModelLog(LogLevel level, const std::string& text) {
  ModelLogSink sink;
  {
    // Only the copy is made under the lock, so a sink may itself log or replace the sink without
    // deadlock.
    std::lock_guard lock(SinkMutex());
    sink = Sink();
  }
  if (sink) {
    sink(level, text);
  } else if (level == LogLevel::Error) {
    std::fprintf(stderr, "error: %s\n", text.c_str());
  }
}

}  // namespace jamgrid
