#include "online/AnalyticsCollector.h"

#include "engine/platform/Log.h"
#include "online/NetworkManager.h"
#include "services/AnalyticsFileSink.h"

namespace jamgrid {

AnalyticsCollector::AnalyticsCollector(std::string baseUrl, Clock c) : url(std::move(baseUrl) + "/analytics"), clock(std::move(c)) {
  if (!clock) clock = [] { return std::chrono::system_clock::now(); };
}

// Sent only while the network still runs: at the very end of the game there is no frame left to
// carry it, and those records stay in the local files.
AnalyticsCollector::~AnalyticsCollector() {
  if (NetworkManager::Existing()) Flush();
}

void AnalyticsCollector::Write(const std::string& service, const nlohmann::ordered_json& record) {
  const auto now = clock();
  if (buffer.size() >= MaxBuffered) {
    buffer.erase(buffer.begin());
    if (!droppedSaid) {
      droppedSaid = true;
      engine::Log::Info("analytics collector " + url + " is not keeping up; the oldest records are dropped");
    }
  }
  if (buffer.empty()) oldest = now;
  nlohmann::ordered_json r{{"service", service}};
  const nlohmann::ordered_json stamped = AnalyticsFileSink::Stamped(record, now);
  for (const auto& [k, v] : stamped.items()) r[k] = v;
  buffer.push_back(std::move(r));
  if (buffer.size() >= BatchSize) Flush();
  else Poll();
}

void AnalyticsCollector::Poll() {
  if (buffer.empty()) return;
  if (std::chrono::duration<double>(clock() - oldest).count() >= MaxWaitSeconds) Flush();
}

void AnalyticsCollector::Flush() {
  if (buffer.empty()) return;
  nlohmann::ordered_json batch{{"records", std::move(buffer)}};
  buffer = nlohmann::ordered_json::array();
  sent += batch["records"].size();
  // The answer changes nothing: a refused or lost batch is not sent again.
  NetworkManager::Instance().SendPostRequest(
      url, batch.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace), [](const std::string&) {},
      [u = url](const std::string& error) { engine::Log::Info("analytics batch not taken by " + u + ": " + error); });
}

}  // namespace jamgrid
