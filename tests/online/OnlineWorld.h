#pragma once
// A small world for the online client: an engine stepped by hand, a device clock the test moves,
// an in-memory preference store, a catalog with a daily set and the player's record, and HTTP
// servers on loopback that the test controls (the leaderboard tests run the real jamgrid-server).
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "catalog/StageManager.h"
#include "engine/core/Engine.h"
#include "engine/platform/Log.h"
#include "engine/platform/Platform.h"
#include "engine/platform/PreferenceStore.h"
#include "online/DailyPuzzleManager.h"
#include "online/NetworkManager.h"
#include "online/OnlineEngine.h"
#include "online/TimeManager.h"
#include "player/UserData.h"

namespace jamgrid::test {

// An HTTP server on a free loopback port, run on its own thread until destroyed.
class LoopbackServer {
 public:
  explicit LoopbackServer(std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>());
  ~LoopbackServer();
  httplib::Server& Http() { return *server; }
  int Port() const { return port; }
  std::string Url(const std::string& scheme = "http") const;
  void Stop();

 private:
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  int port = 0;
};

// A time source: answers every request with a Date header of the time it is set to.
class TimeSource {
 public:
  TimeSource();
  std::string Url() const { return server.Url(); }
  void SetTime(std::chrono::sys_seconds utc) { time = utc.time_since_epoch().count(); }
  std::atomic<bool> SendDate{true};
  std::atomic<bool> Garbled{false};
  std::atomic<int> Requests{0};

 private:
  std::atomic<int64_t> time{0};
  LoopbackServer server;
};

// A socket that accepts connections and never answers.
class SilentServer {
 public:
  SilentServer();
  ~SilentServer();
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }

 private:
  int fd = -1;
  int port = 0;
  std::atomic<bool> stop{false};
  std::thread thread;
  std::vector<int> accepted;
};

// A request header's value ("" when absent), read from the header list itself.
std::string HeaderOf(const httplib::Request& req, const std::string& name);

// A port on loopback that nothing listens on.
int ClosedPort();

// The screens' side of the daily rules and the clock, answered by the test: an unset answer
// behaves as if there were no screens.
struct TestPopups : DailyPopups {
  std::function<void(const std::string&, std::function<void()>, std::function<void()>)> twoButton;
  std::function<void(const std::string&)> message;
  bool CanAsk() const override { return bool(twoButton); }
  void ShowTwoButtonPopup(const std::string& text, std::function<void()> confirm, std::function<void()> cancel) override {
    if (twoButton) twoButton(text, std::move(confirm), std::move(cancel));
    else DailyPopups::ShowTwoButtonPopup(text, std::move(confirm), std::move(cancel));
  }
  void ShowMessagePopup(const std::string& text) override {
    if (message) message(text);
  }
};
struct TestDailyReset : DailyResetGate {
  std::function<bool()> possible;
  std::function<void()> reset;
  bool IsPossibleResetDaily() const override { return possible && possible(); }
  void ResetDaily() override {
    if (reset) reset();
    else DailyResetGate::ResetDaily();
  }
};

class OnlineWorld : public ::testing::Test {
 protected:
  OnlineWorld();
  ~OnlineWorld() override;

  // Steps frames until `pred` holds or `seconds` of real time went by; true when it held.
  bool StepUntil(const std::function<bool()>& pred, double seconds = 5);
  void Step(int frames = 1);
  // Device clock: local time = UTC + offset.
  void SetDeviceTime(int year, int month, int day, int hour, int minute, double second, int offsetMinutes = 0);
  std::chrono::sys_seconds DeviceUtcSeconds() const;
  TimeManager& Clock() { return TimeManager::Instance(); }
  // Synchronizes the clock against `source` set to the device time plus `skew`.
  void SyncClock(TimeSource& source, std::chrono::seconds skew = std::chrono::seconds{0});

  engine::Engine eng{engine::EngineConfig{1.0 / 60, 720, 1280}};
  engine::ManualLocalClock deviceClock;
  engine::MemoryPreferenceStore prefs;
  std::unique_ptr<StageManager> catalog;
  engine::LogCapture log;
  TestPopups screenPopups;
  TestDailyReset dailyReset;
};

}  // namespace jamgrid::test
