/*
 * Turns each record into one JSON line and appends it to its service's file, which is opened
 * afresh for each write. Write stamps the record first, then compares the finished line with the
 * room left, so that Rotate can shift the older generations before the append creates a new
 * generation 0. File system errors go into an error code that is not acted on; only a failing
 * output stream is reported.
 */
#include "services/AnalyticsFileSink.h"

#include <cstdio>
#include <ctime>
#include <fstream>

#include "engine/platform/Log.h"

namespace jamgrid {

AnalyticsFileSink::AnalyticsFileSink(std::filesystem::path d, uintmax_t rotate, Now n)
    : dir(std::move(d)), rotateBytes(rotate), now(std::move(n)) {
  // An empty clock means the system clock; passing one in makes the stamps predictable.
  if (!now) now = [] { return std::chrono::system_clock::now(); };
}

std::filesystem::path AnalyticsFileSink::FileOf(const std::filesystem::path& dir, const std::string& service,
                                                int generation) {
  return dir / (generation == 0 ? service + ".jsonl" : service + "." + std::to_string(generation) + ".jsonl");
}

std::string AnalyticsFileSink::Timestamp(std::chrono::system_clock::time_point t) {
  // Milliseconds are split because gmtime_r takes whole seconds: 1500 ms gives second 1 and rest
  // 500, so "1970-01-01T00:00:01.500Z".
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  const std::time_t s = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&s, &tm);
  char text[40];
  const size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
  std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(ms % 1000));
  return text;
}

nlohmann::ordered_json AnalyticsFileSink::Stamped(const nlohmann::ordered_json& record,
                                                  std::chrono::system_clock::time_point t) {
  nlohmann::ordered_json out{{"time", Timestamp(t)}};
  // A record that has its own "time" replaces the stamp's value, but the key stays first.
  for (const auto& [k, v] : record.items()) out[k] = v;
  return out;
}

void AnalyticsFileSink::Rotate(const std::string& service) {
  std::error_code ec;
  std::filesystem::remove(FileOf(dir, service, KeptFiles - 1), ec);
  // Runs from old to new so that each target name is already free: with five kept files, 4 is
  // deleted, then 3 becomes 4, down to 0 becoming 1. The other direction would overwrite files not
  // yet moved.
  for (int g = KeptFiles - 2; g >= 0; --g) {
    const auto from = FileOf(dir, service, g);
    if (std::filesystem::exists(from, ec)) std::filesystem::rename(from, FileOf(dir, service, g + 1), ec);
  }
}

void AnalyticsFileSink::Write(const std::string& service, const nlohmann::ordered_json& record) {
  // Without indentation the dump holds no line breaks, and invalid UTF-8 is replaced instead of
  // throwing.
  const std::string line = Stamped(record, now()).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const auto file = FileOf(dir, service, 0);
  const uintmax_t size = std::filesystem::exists(file, ec) ? std::filesystem::file_size(file, ec) : 0;
  // An empty or absent file is not rotated, so a single line longer than the limit is still
  // written. Landing exactly on the limit also stays in the current file.
  if (size > 0 && size + line.size() > rotateBytes) Rotate(service);
  std::ofstream out(file, std::ios::app | std::ios::binary);
  out << line;
  if (!out && !failedOnce) {
    // Reports are fire-and-forget: said once, then dropped.
    failedOnce = true;
    engine::Log::Error("analytics records cannot be written to " + dir.string());
  }
}

}  // namespace jamgrid
