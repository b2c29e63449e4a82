// One JSON line per answered request: time, client, method, path (key masked), status, duration.
// Lines are gathered in memory and written out at least every 100 ms (or every 64 KB), so the log
// costs no system call per request; all of them are written when the log is closed or reopened.
#pragma once

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace jamgrid::server {

struct AccessRecord {
  std::string time;  // RFC 3339, UTC, milliseconds
  std::string client;
  std::string method;
  std::string target;  // as received; masked on writing
  int status = 0;
  double durationMs = 0;
};

class AccessLog {
 public:
  // "-" writes to standard output; otherwise appends to the file. Throws std::runtime_error when
  // the file cannot be opened.
  explicit AccessLog(const std::string& destination);
  ~AccessLog();
  AccessLog(const AccessLog&) = delete;
  AccessLog& operator=(const AccessLog&) = delete;

  void Write(const AccessRecord& record);
  // Writes out every line gathered so far.
  void Flush();
  // Opens the file again by its name (after logrotate moved it away); lines gathered before go to
  // the old file. Standard output stays as it is. False, with the old file kept, when it cannot.
  bool Reopen();
  static std::string Line(const AccessRecord& record);

 private:
  void FlushLocked();

  std::string destination;
  std::FILE* out;
  bool owned;
  std::mutex mutex;
  std::string pending;
  std::condition_variable wake;
  bool stopping = false;
  std::thread flusher;
};

}  // namespace jamgrid::server
