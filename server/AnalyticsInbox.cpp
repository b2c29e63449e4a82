/*
 * Checks a batch of analytics records and appends them as JSON lines, one file for each service.
 * Handle tests the body's size and shape, rewrites each record into a finished line held in
 * memory, and takes the mutex once the whole batch has passed. SERVICES ties the two halves
 * together: it decides which names are accepted and which files can be written.
 */
#include "AnalyticsInbox.h"

#include <fstream>
#include <iostream>
#include <vector>

#include <nlohmann/json.hpp>

#include "JamgridServer.h"
#include "LeaderboardService.h"

namespace jamgrid::server {

namespace {

using Json = nlohmann::ordered_json;

const char* const SERVICES[] = {"event", "hit", "progression", "social"};

bool KnownService(const std::string& s) {
  for (const char* k : SERVICES)
    if (s == k) return true;
  return false;
}

HttpAnswer Refuse(int status, const std::string& message) { return {status, "application/json", ErrorBody(status, message), {}}; }

}  // namespace

AnalyticsInbox::AnalyticsInbox(std::filesystem::path d) : dir(std::move(d)) {}

HttpAnswer AnalyticsInbox::Handle(const std::string& body, TimePoint now) {
  if (dir.empty()) return Refuse(404, "this server keeps no analytics");
  if (body.size() > ANALYTICS_MAX_BYTES) return Refuse(413, "request body too large");
  // Parsing without exceptions gives a discarded value for malformed text; that is not an object,
  // so it gets the 400 below.
  const Json batch = Json::parse(body, nullptr, false);
  if (!batch.is_object() || !batch.contains("records") || !batch["records"].is_array())
    return Refuse(400, "the body must be a JSON object with a \"records\" array");
  const Json& records = batch["records"];
  if (records.empty() || records.size() > ANALYTICS_MAX_RECORDS)
    return Refuse(400, "a batch holds 1 to " + std::to_string(ANALYTICS_MAX_RECORDS) + " records");

  // Every record is checked before any is written, so a refused batch leaves nothing behind.
  std::vector<std::pair<std::string, std::string>> lines;
  // One time for the whole batch, so its records share the same "received" value.
  const std::string received = Rfc3339(now);
  for (size_t i = 0; i < records.size(); ++i) {
    const Json& r = records[i];
    const std::string where = "record " + std::to_string(i);
    if (!r.is_object()) return Refuse(400, where + " is not an object");
    if (!r.contains("service") || !r["service"].is_string() || !KnownService(r["service"].get<std::string>()))
      return Refuse(400, where + ": \"service\" must be one of event, hit, progression, social");
    if (!r.contains("kind") || !r["kind"].is_string()) return Refuse(400, where + ": \"kind\" must be a string");
    Json line = Json::object();
    line["received"] = received;
    // "service" is left out because the file name carries it, and a "received" sent by the client
    // is dropped so that it cannot overwrite the server's time.
    for (const auto& [k, v] : r.items())
      if (k != "service" && k != "received") line[k] = v;
    std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
    // The limit applies to the line as it will be stored, with "received" added, and not to the
    // text the client sent.
    if (text.size() > ANALYTICS_MAX_RECORD_BYTES)
      return Refuse(400, where + " is longer than " + std::to_string(ANALYTICS_MAX_RECORD_BYTES) + " bytes");
    lines.emplace_back(r["service"].get<std::string>(), std::move(text));
  }

  std::lock_guard<std::mutex> lock(mutex);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // Going service by service keeps the records of one file in batch order, and a service with no
  // records opens no file.
  for (const char* service : SERVICES) {
    std::ofstream out;
    for (const auto& [s, text] : lines) {
      if (s != service) continue;
      // The file name comes from the fixed list above, never from the request.
      if (!out.is_open()) out.open(dir / (std::string(service) + ".jsonl"), std::ios::app | std::ios::binary);
      out << text << '\n';
    }
    if (out.is_open() && !out) {
      std::cerr << "jamgrid-server: analytics cannot be written to " << dir.string() << std::endl;
      return Refuse(503, "analytics cannot be stored right now");
    }
  }
  return {200, "application/json", Json{{"stored", lines.size()}}.dump(), {}};
}

}  // namespace jamgrid::server
