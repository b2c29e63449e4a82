#pragma once
// The analytics services on this machine: each service's records appended as JSON lines to
// <dir>/<service>.jsonl, one object per record with its time first, so a player or a developer can
// read exactly what the game reports. A file that would pass RotateBytes is moved aside
// (<service>.1.jsonl, older ones shifted up) and KeptFiles files per service are kept.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "services/AnalyticsManager.h"

namespace jamgrid {

class AnalyticsFileSink : public AnalyticsSink {
 public:
  static constexpr uintmax_t RotateBytes = 1024 * 1024;
  static constexpr int KeptFiles = 5;
  using Now = std::function<std::chrono::system_clock::time_point()>;

  explicit AnalyticsFileSink(std::filesystem::path dir, uintmax_t rotateBytes = RotateBytes, Now now = nullptr);
  void Write(const std::string& service, const nlohmann::ordered_json& record) override;

  // <dir>/<service>.jsonl for generation 0, <dir>/<service>.<n>.jsonl for the older ones.
  static std::filesystem::path FileOf(const std::filesystem::path& dir, const std::string& service, int generation);
  // "2026-12-24T20:15:30.123Z".
  static std::string Timestamp(std::chrono::system_clock::time_point t);
  // The record with "time" put first.
  static nlohmann::ordered_json Stamped(const nlohmann::ordered_json& record, std::chrono::system_clock::time_point t);

 private:
  void Rotate(const std::string& service);
  std::filesystem::path dir;
  uintmax_t rotateBytes;
  Now now;
  bool failedOnce = false;
};

}  // namespace jamgrid
