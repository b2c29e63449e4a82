// POST /analytics: batches of the game's analytics records, kept as JSON lines per service in the
// server's data folder (<dir>/<service>.jsonl), one object per record with the time it came in.
// A batch is checked whole before anything is written: a bad one is refused and stores nothing.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>

#include "HttpTypes.h"
#include "WeekdayBoards.h"

namespace jamgrid::server {

inline constexpr size_t ANALYTICS_MAX_BYTES = 256 * 1024;  // one batch's body
inline constexpr size_t ANALYTICS_MAX_RECORDS = 500;        // records in one batch
inline constexpr size_t ANALYTICS_MAX_RECORD_BYTES = 4096;  // one record, as JSON text

class AnalyticsInbox {
 public:
  // `dir` empty: the server keeps no analytics and the endpoint answers 404.
  explicit AnalyticsInbox(std::filesystem::path dir);

  // The body is {"records": [{"service": "event" | "hit" | "progression" | "social", ...}, ...]}.
  HttpAnswer Handle(const std::string& body, TimePoint now);

 private:
  std::filesystem::path dir;
  std::mutex mutex;  // one batch's lines stay together
};

}  // namespace jamgrid::server
