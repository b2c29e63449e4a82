/*
 * Writes analytics records through the file sink into a fresh temporary folder and reads the files
 * back as one JSON object per line. Records come either from a manager the sink is attached to or
 * straight from Write. A fixed clock is passed in where the exact text or length of a line
 * matters, because each record is stamped with the time. Rotation and an unusable folder are
 * covered as well.
 */
#include "services/AnalyticsFileSink.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/platform/Log.h"

namespace jamgrid {
namespace {

struct Scratch {
  std::filesystem::path path;
  Scratch() {
    // mkdtemp fills in the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/jamgrid-analytics-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~Scratch() {
    // Taking an error code keeps remove_all from throwing out of a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// A missing file reads as no records, which the rotation test uses for a generation that should
// not exist. A damaged line makes parse throw and so fails the test.
std::vector<nlohmann::ordered_json> Read(const std::filesystem::path& file) {
  std::vector<nlohmann::ordered_json> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) out.push_back(nlohmann::ordered_json::parse(line));
  return out;
}

// 45296789 ms after midnight is 12:34:56.789.
const auto kAt = std::chrono::sys_days{std::chrono::year{2026} / 12 / 24} + std::chrono::milliseconds(45296789);

TEST(AnalyticsFileSink, EachServiceGetsItsOwnFileOfTimedRecordsReadBack) {
  Scratch dir;
  AnalyticsFileSink sink(dir.path / "analytics", AnalyticsFileSink::RotateBytes, [] { return kAt; });
  AnalyticsManager m;
  m.AddSink(&sink);
  m.StageCompleteBasicEvent({"THE EARTH", "01earth", 7, 12, 33.9f, false}, 33);
  const auto events = Read(dir.path / "analytics/event.jsonl");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].dump(), R"({"time":"2026-12-24T12:34:56.789Z","kind":"event","name":"stage_complete_basic",)"
                              R"("params":{"id":7,"theme_name":"01earth","move":12,"value":33}})");
  for (const char* s : {"hit", "progression", "social"})
    EXPECT_EQ(Read(dir.path / "analytics" / (std::string(s) + ".jsonl")).size(), 1u) << s;
}

TEST(AnalyticsFileSink, AFullFileMovesAsideAndFiveFilesAreKept) {
  Scratch dir;
  // Room for three records a file.
  const nlohmann::ordered_json record{{"kind", "design"}, {"id", "ui:gift:open"}};
  // The extra 1 is the newline after each record.
  const size_t line = AnalyticsFileSink::Stamped(record, kAt).dump().size() + 1;
  AnalyticsFileSink sink(dir.path, 3 * line, [] { return kAt; });
  for (int i = 0; i < 20; ++i) {
    nlohmann::ordered_json r = record;
    r["id"] = "ui:gift:o" + std::to_string(10 + i).substr(0, 2);  // same length, numbered
    sink.Write("progression", r);
  }
  std::vector<size_t> sizes;
  for (int g = 0; g < 6; ++g) sizes.push_back(Read(AnalyticsFileSink::FileOf(dir.path, "progression", g)).size());
  // Twenty records fill six files of three and leave two in the newest. Five files hold 2 + 4 * 3
  // = 14, so o10 to o15 are gone and o16 is the oldest left.
  EXPECT_EQ(sizes, (std::vector<size_t>{2, 3, 3, 3, 3, 0})) << "20 records: the oldest 6 are gone";
  EXPECT_EQ(Read(AnalyticsFileSink::FileOf(dir.path, "progression", 0)).back()["id"], "ui:gift:o29") << "newest last";
  EXPECT_EQ(Read(AnalyticsFileSink::FileOf(dir.path, "progression", 4)).front()["id"], "ui:gift:o16");
}

TEST(AnalyticsFileSink, AFolderThatCannotBeWrittenIsSaidOnceAndNothingElseChanges) {
  Scratch dir;
  std::ofstream(dir.path / "file") << "x";
  engine::LogCapture log;
  // The parent is a regular file, so the folder cannot be created, not even by root.
  AnalyticsFileSink sink(dir.path / "file" / "analytics");
  sink.Write("event", {{"kind", "event"}});
  sink.Write("event", {{"kind", "event"}});
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
}

}  // namespace
}  // namespace jamgrid
