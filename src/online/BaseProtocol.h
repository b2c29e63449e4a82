#pragma once
// The common head of every request record sent to the app server. Records for single calls
// derive from it and add their members after these three.
#include <chrono>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace jamgrid {

struct BaseProtocol {
  std::string Version = "0.0.1";
  int64_t Tick = 0;  // UTC at construction, 100-nanosecond ticks since 0001-01-01 00:00
  bool Valid = false;

  BaseProtocol();
  virtual ~BaseProtocol() = default;
  // The record as a JSON object, members in declaration order.
  virtual nlohmann::ordered_json ToJson() const;
  std::string Serialize() const { return ToJson().dump(); }

  // Ticks of a UTC time since 0001-01-01 00:00.
  static int64_t TicksOf(std::chrono::system_clock::time_point utc);
};

}  // namespace jamgrid
