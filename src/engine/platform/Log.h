#pragma once
// The engine's log: plain text lines at an information or an error level. By default lines go to
// standard error; a sink replaces that (tests capture lines, the game may add a file).
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

enum class LogLevel { Info, Error };

using LogSink = std::function<void(LogLevel, const std::string&)>;

namespace Log {
void Info(const std::string& text);
void Error(const std::string& text);
void Write(LogLevel level, const std::string& text);
// Replaces the sink; an empty function restores standard error. Returns the previous sink.
LogSink SetSink(LogSink sink);
}  // namespace Log

// Collects log lines while alive (and still passes nothing to standard error); for tests.
class LogCapture {
 public:
  struct Line {
    LogLevel Level;
    std::string Text;
  };
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<Line> Lines() const;
  // True when some line at `level` contains `fragment`.
  bool Contains(LogLevel level, const std::string& fragment) const;
  size_t Count(LogLevel level) const;
  void Clear();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  LogSink previous_;
};

}  // namespace engine
