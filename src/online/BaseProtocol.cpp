/*
 * Builds the members every request record shares: the constructor stamps the time, and ToJson
 * writes them first.
 */
#include "online/BaseProtocol.h"

#include <chrono>

namespace jamgrid {

int64_t BaseProtocol::TicksOf(std::chrono::system_clock::time_point utc) {
  using namespace std::chrono;
  // 0001-01-01 to 1970-01-01 in the proleptic Gregorian calendar.
  constexpr int64_t epochTicks = 621355968000000000LL;
  // Anything finer than a tick is cut off; the Unix epoch itself gives exactly epochTicks.
  return epochTicks + duration_cast<duration<int64_t, std::ratio<1, 10000000>>>(utc.time_since_epoch()).count();
}

BaseProtocol::BaseProtocol() : Tick(TicksOf(std::chrono::system_clock::now())) {}

nlohmann::ordered_json BaseProtocol::ToJson() const {
  nlohmann::ordered_json j;
  j["Version"] = Version;
  j["Tick"] = Tick;
  j["Valid"] = Valid;
  return j;
}

}  // namespace jamgrid
