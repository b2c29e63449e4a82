// The game's analytics reaching jamgrid-server: batches by size and by age, and what is left at
// the end, stored per service in the server's data folder.
#include "online/AnalyticsCollector.h"

#include "OnlineWorld.h"
#include "support/ServerProcesses.h"

namespace jamgrid::test {
namespace {

class AnalyticsCollectorTest : public OnlineWorld {
 protected:
  // The server stops at once when no kept-alive connection waits on it.
  ~AnalyticsCollectorTest() override { NetworkManager::Instance().CloseIdleConnections(); }
  std::string Stored(const std::string& service) {
    const std::string path = server.DataDir() + "/analytics/" + service + ".jsonl";
    return std::filesystem::exists(path) ? testsupport::ReadWholeFile(path) : "";
  }
  size_t Lines(const std::string& service) {
    const std::string s = Stored(service);
    return static_cast<size_t>(std::count(s.begin(), s.end(), '\n'));
  }
  void Settle() {
    EXPECT_TRUE(StepUntil([] { return NetworkManager::Instance().InFlight() == 0; }));
    Step(3);
  }
  testsupport::JamgridServerProcess server;
  std::chrono::system_clock::time_point now = std::chrono::sys_days{std::chrono::year{2026} / 12 / 24};
};

TEST_F(AnalyticsCollectorTest, RecordsReachTheServerInBatchesAndTheRestAtTheEnd) {
  AnalyticsManager manager;
  {
    AnalyticsCollector collector(server.BaseUrl(), [this] { return now; });
    manager.AddSink(&collector);
    manager.SetCommonFields([] { return AnalyticsManager::CommonFields{3, 1, 4}; });
    for (size_t i = 0; i + 1 < AnalyticsCollector::BatchSize; ++i) manager.GiftMoreEvent();
    Settle();
    EXPECT_EQ(Lines("event"), 0u) << "a batch waits until it is full";
    manager.SkinEnterEvent();  // the twentieth record: a hit
    Settle();
    EXPECT_EQ(Lines("event"), AnalyticsCollector::BatchSize - 1);
    EXPECT_EQ(Lines("hit"), 1u);
    EXPECT_NE(Stored("hit").find(R"("time":"2026-12-24T00:00:00.000Z","kind":"event","category":"skin","action":"enter")"),
              std::string::npos)
        << Stored("hit");

    // A lone record goes once it has waited long enough.
    manager.DesignEvent("ui:daily:show");
    Settle();
    EXPECT_EQ(Lines("progression"), 0u);
    now += std::chrono::seconds(11);
    collector.Poll();
    Settle();
    EXPECT_EQ(Lines("progression"), 1u);

    manager.ReviewAppearEvent();
    manager.RemoveSink(&collector);
  }
  Settle();  // the collector's last batch, sent as it went
  EXPECT_EQ(Lines("event"), AnalyticsCollector::BatchSize);
}

TEST_F(AnalyticsCollectorTest, AServerThatIsNotThereCostsNothingButALogLine) {
  AnalyticsManager manager;
  AnalyticsCollector collector("http://127.0.0.1:" + std::to_string(ClosedPort()), [this] { return now; });
  manager.AddSink(&collector);
  for (size_t i = 0; i < AnalyticsCollector::BatchSize; ++i) manager.GiftMoreEvent();
  Settle();
  EXPECT_EQ(collector.Buffered(), 0u) << "a lost batch is not kept";
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "analytics batch not taken"));
}

}  // namespace
}  // namespace jamgrid::test
