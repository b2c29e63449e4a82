// POST /analytics: batches checked whole, kept per service, refused without a trace.
#include <gtest/gtest.h>

#include "AnalyticsInbox.h"
#include "BoardServerFixture.h"
#include "support/ServerProcesses.h"

namespace jamgrid::server::testing {
namespace {

// A missing file reads as empty text, so a service that received nothing fails a comparison
// instead of throwing.
std::string Lines(const std::string& dir, const std::string& service) {
  const std::string path = dir + "/" + service + ".jsonl";
  return std::filesystem::exists(path) ? testsupport::ReadWholeFile(path) : "";
}

// A fixed time, passed to Handle directly or through the manual clock, so the "received" stamp can
// be compared as text.
const TimePoint kNow = Utc(2026, 12, 24, 20, 15, 30);

TEST(AnalyticsInbox, ABatchIsKeptAsOneLinePerRecordInItsServicesFile) {
  testsupport::ScratchDir dir("jamgrid-analytics");
  // The test does not create this subfolder, so the inbox has to make it before it can write.
  AnalyticsInbox inbox(dir.Path() + "/analytics");
  const HttpAnswer a = inbox.Handle(R"({"records": [
      {"service": "event", "kind": "event", "time": "t1", "name": "stage_start", "params": {"id": 1}},
      {"service": "hit", "kind": "screenview", "time": "t2", "screen": "/stage_top"},
      {"service": "event", "kind": "user_property", "time": "t3", "name": "graphic", "value": "low"}]})",
                                    kNow);
  ASSERT_EQ(a.status, 200) << a.body;
  // Counts the whole batch, across both files: two records for "event" and one for "hit".
  EXPECT_EQ(Json::parse(a.body)["stored"], 3);
  // The server's time comes first and "service" is left out, since the file name already says it.
  // The other fields keep the order in which they were sent, and records keep their order in the
  // batch.
  EXPECT_EQ(Lines(dir.Path() + "/analytics", "event"),
            "{\"received\":\"2026-12-24T20:15:30.000Z\",\"kind\":\"event\",\"time\":\"t1\",\"name\":\"stage_start\","
            "\"params\":{\"id\":1}}\n"
            "{\"received\":\"2026-12-24T20:15:30.000Z\",\"kind\":\"user_property\",\"time\":\"t3\",\"name\":\"graphic\","
            "\"value\":\"low\"}\n");
  EXPECT_EQ(Lines(dir.Path() + "/analytics", "hit"),
            "{\"received\":\"2026-12-24T20:15:30.000Z\",\"kind\":\"screenview\",\"time\":\"t2\",\"screen\":\"/stage_top\"}\n");
  // A second batch is added to the end.
  ASSERT_EQ(inbox.Handle(R"({"records": [{"service": "hit", "kind": "event"}]})", kNow).status, 200);
  const std::string hits = Lines(dir.Path() + "/analytics", "hit");
  EXPECT_EQ(std::count(hits.begin(), hits.end(), '\n'), 2);
}

TEST(AnalyticsInbox, ABadBatchIsRefusedWholeAndWritesNothing) {
  // The name by itself fills the whole allowance, so the braces and other fields push the record
  // over it.
  const std::string big(ANALYTICS_MAX_RECORD_BYTES, 'x');
  std::string many = R"({"records": [)";
  // The loop includes its upper bound on purpose, which makes one record more than allowed.
  for (size_t i = 0; i <= ANALYTICS_MAX_RECORDS; ++i) many += std::string(i ? "," : "") + R"({"service":"hit","kind":"event"})";
  many += "]}";
  const struct {
    std::string body;
    const char* why;
  } cases[] = {
      {"not json", "JSON object"},
      {R"({"records": {}})", "JSON object"},
      {R"({"records": []})", "1 to 500"},
      {many, "1 to 500"},
      {R"({"records": [{"service": "event", "kind": "event"}, 7]})", "record 1 is not an object"},
      // A service name is a file name on the server: only the four known ones.
      {R"({"records": [{"service": "../../etc/passwd", "kind": "event"}]})", "\"service\" must be one of"},
      {R"({"records": [{"service": "event"}]})", "\"kind\" must be a string"},
      {R"({"records": [{"service": "event", "kind": "event", "name": ")" + big + R"("}]})", "longer than 4096"},
  };
  // The case with the 7 has a valid record in front of it, which would already be on disk if
  // records were written while being checked. Each case gets a fresh folder, so nothing left by
  // one can hide in another.
  for (const auto& c : cases) {
    testsupport::ScratchDir dir("jamgrid-analytics");
    AnalyticsInbox inbox(dir.Path());
    const HttpAnswer a = inbox.Handle(c.body, kNow);
    EXPECT_EQ(a.status, 400) << c.why;
    const std::string message = Json::parse(a.body)["header"]["resultMessage"];
    // Only part of the message is compared, so its wording can change around the reason.
    EXPECT_NE(message.find(c.why), std::string::npos) << message;
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << c.why;
  }
  EXPECT_EQ(AnalyticsInbox("").Handle(R"({"records": [{"service": "hit", "kind": "event"}]})", kNow).status, 404);
}

TEST(AnalyticsInbox, OverTheSocketTheBodyLimitHoldsBeforeTheBodyIsRead) {
  testsupport::ScratchDir dir("jamgrid-analytics");
  StoreUnderTest store(StoreKind::Sqlite);
  ManualClock clock(kNow);
  ServerOptions o;
  o.analyticsDir = dir.Path();
  BoardServer server(store.Get(), clock, o);
  // Goes through the real route, to show that the server passes the body on to an inbox in the
  // configured folder.
  const Reply ok = server.Post("/analytics", R"({"records": [{"service": "social", "kind": "app_event", "value": 1}]})");
  EXPECT_EQ(ok.status, 200);
  EXPECT_NE(Lines(dir.Path(), "social").find("\"app_event\""), std::string::npos);
  // Larger than the game's other bodies, held to its own limit.
  std::string body = R"({"records": [{"service": "hit", "kind": "event", "pad": ")" + std::string(8000, 'x') + R"("}]})";
  // The status tells the two limits apart: 400 means the body was read and a record in it refused,
  // 413 that the body was too large.
  EXPECT_EQ(server.Post("/analytics", body).status, 400) << "a record over 4 KB, but the body itself is let in";
  // One byte over the limit. Spaces are not valid JSON either, so a 400 here would mean the body
  // had been parsed before its size was checked.
  EXPECT_EQ(server.Post("/analytics", std::string(ANALYTICS_MAX_BYTES + 1, ' ')).status, 413);
}

}  // namespace
}  // namespace jamgrid::server::testing
