#pragma once
// Posts the analytics records in batches to the companion server's POST <url>/analytics, each
// record with its service and time: a batch goes when it holds BatchSize records or its oldest
// record is MaxWaitSeconds old (checked at each record and each Poll), and what is left goes when
// the collector is flushed or destroyed. Fire-and-forget: a failed batch is dropped, and at most
// MaxBuffered records wait (the oldest make room).
#include <chrono>
#include <functional>
#include <string>

#include "services/AnalyticsManager.h"

namespace jamgrid {

class AnalyticsCollector : public AnalyticsSink {
 public:
  static constexpr size_t BatchSize = 20;
  static constexpr size_t MaxBuffered = 500;
  static constexpr double MaxWaitSeconds = 10;
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  // `baseUrl` as the setting gives it, without "/analytics".
  explicit AnalyticsCollector(std::string baseUrl, Clock clock = nullptr);
  ~AnalyticsCollector() override;

  void Write(const std::string& service, const nlohmann::ordered_json& record) override;
  // Sends the buffered records when the oldest has waited long enough.
  void Poll();
  // Sends whatever is buffered now.
  void Flush();
  size_t Buffered() const { return buffer.size(); }
  size_t Sent() const { return sent; }

 private:
  std::string url;
  Clock clock;
  nlohmann::ordered_json buffer = nlohmann::ordered_json::array();
  std::chrono::system_clock::time_point oldest{};
  size_t sent = 0;
  bool droppedSaid = false;
};

}  // namespace jamgrid
