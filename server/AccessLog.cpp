/*
 * Turns an answered request into one line of JSON and appends it to a stream its callers share.
 * The text is built before the lock is taken, so the lock covers just the write.
 */
#include "AccessLog.h"

#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "LeaderboardRequest.h"

namespace jamgrid::server {

AccessLog::AccessLog(const std::string& destination) : out(stdout), owned(false) {
  if (destination != "-") {
    out = std::fopen(destination.c_str(), "a");
    if (!out) throw std::runtime_error("cannot open the access log " + destination);
    // Set after a successful open, so the destructor closes a file but leaves standard output
    // open.
    owned = true;
  }
}

AccessLog::~AccessLog() {
  if (owned) std::fclose(out);
}

std::string AccessLog::Line(const AccessRecord& r) {
  // The ordered type keeps the keys in this order; a duration of 1.23456 ms is logged as 1.235.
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
  const std::string line = Line(record) + "\n";
  std::lock_guard lock(mutex);
  std::fwrite(line.data(), 1, line.size(), out);
  // Flushed per line, so a line does not wait in the buffer for later ones.
  std::fflush(out);
}

}  // namespace jamgrid::server
