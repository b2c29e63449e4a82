#include "AccessLog.h"

#include <cmath>
#include <iostream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "LeaderboardRequest.h"

namespace jamgrid::server {

AccessLog::AccessLog(const std::string& destination) : destination(destination), out(stdout), owned(false) {
  if (destination != "-") {
    out = std::fopen(destination.c_str(), "a");
    if (!out) throw std::runtime_error("cannot open the access log " + destination);
    owned = true;
  }
}

AccessLog::~AccessLog() {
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
  const std::string line = Line(record) + "\n";
  std::lock_guard lock(mutex);
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
}

}  // namespace jamgrid::server

namespace jamgrid::server {

bool AccessLog::Reopen() {
  if (!owned) return true;
  std::FILE* fresh = std::fopen(destination.c_str(), "a");
  if (!fresh) {
    std::cerr << "jamgrid-server: cannot reopen the access log " << destination << "; still writing the old file"
              << std::endl;
    return false;
  }
  std::FILE* old = nullptr;
  {
    std::lock_guard lock(mutex);
    old = out;
    out = fresh;
  }
  std::fclose(old);
  return true;
}

}  // namespace jamgrid::server
