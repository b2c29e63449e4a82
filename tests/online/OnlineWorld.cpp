/*
 * Builds the surroundings of the online tests: loopback servers, each on its own thread, and a
 * fixture that wires engine, clock, preferences and catalog into the client's static managers.
 * Step and StepUntil advance frames by hand on the test's thread while the servers answer in real
 * time. SyncClock joins the two: it sets a TimeSource from the device clock and steps until the
 * client has finished its attempt. The managers are given plain pointers to the fixture's members,
 * so the destructor detaches them before those members go.
 */
#include "OnlineWorld.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <regex>

namespace jamgrid::test {

using namespace std::chrono;
using json = nlohmann::json;

LoopbackServer::LoopbackServer(std::unique_ptr<httplib::Server> s) : server(std::move(s)) {
  // One request per connection: a kept-alive connection would hold Stop() up for seconds.
  server->set_keep_alive_max_count(1);
  // Bound before the thread starts, so the port is known when the constructor returns; the wait
  // below makes sure the server is running by then.
  port = server->bind_to_any_port("127.0.0.1");
  thread = std::thread([this] { server->listen_after_bind(); });
  while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackServer::~LoopbackServer() { Stop(); }

void LoopbackServer::Stop() {
  server->stop();
  // The check lets a test call Stop() itself and the destructor call it again.
  if (thread.joinable()) thread.join();
}

std::string LoopbackServer::Url(const std::string& scheme) const {
  return scheme + "://127.0.0.1:" + std::to_string(port);
}

namespace {

// Gives the HTTP date form, always in GMT, such as "Mon, 02 Mar 2026 12:00:00 GMT". gmtime_r fills
// a local struct, which matters because this runs on a server thread.
std::string HttpDateOf(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return text;
}

}  // namespace

TimeSource::TimeSource() {
  server.Http().Get(".*", [this](const httplib::Request&, httplib::Response& res) {
    ++Requests;
    if (SendDate) res.set_header("Date", Garbled ? "yesterday at noon" : HttpDateOf(time.load()));
    res.set_content("User-agent: *\nDisallow:\n", "text/plain");
  });
}

// Header names are compared without regard to case, as HTTP requires; the first match wins.
std::string HeaderOf(const httplib::Request& req, const std::string& name) {
  for (const auto& [k, v] : req.headers)
    if (strcasecmp(k.c_str(), name.c_str()) == 0) return v;
  return "";
}

// ---- sockets ----

namespace {

// Only binds, despite its name: SilentServer goes on to listen, ClosedPort does not. Port 0 lets
// the system pick a free one, which getsockname reads back; on failure the result is -1 and port
// is left alone.
int ListenOnLoopback(int& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return -1;
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

}  // namespace

SilentServer::SilentServer() {
  fd = ListenOnLoopback(port);
  ::listen(fd, 8);
  thread = std::thread([this] {
    while (!stop) {
      pollfd p{fd, POLLIN, 0};
      // The 20 ms limit lets the loop notice stop even when nobody connects. Accepted sockets are
      // kept open, so a client runs into its own timeout instead of seeing a close.
      if (::poll(&p, 1, 20) > 0) {
        int c = ::accept(fd, nullptr, nullptr);
        if (c >= 0) accepted.push_back(c);
      }
    }
  });
}

SilentServer::~SilentServer() {
  stop = true;
  // Joined before accepted is read, since the thread adds to that list without a lock.
  thread.join();
  for (int c : accepted) ::close(c);
  ::close(fd);
}

int ClosedPort() {
  int port = 0;
  int fd = ListenOnLoopback(port);
  ::close(fd);  // bound, never listened: connections are refused
  return port;
}

// ---- the world ----

namespace {

StageAsset DailyAsset(int i) {
  StageAsset a;
  a.name = "Daily_" + std::to_string(i);
  a.stage = "**.";
  a.move = 8;
  return a;
}

}  // namespace

OnlineWorld::OnlineWorld() {
  SetOnlineEngine(&eng);
  DailyPuzzleManager::SetPopups(&screenPopups);
  TimeManager::SetDailyReset(&dailyReset);
  engine::SetDeviceClock(&deviceClock);
  SetDeviceTime(2026, 3, 2, 12, 0, 0);  // a Monday
  StageCatalog c;
  c.DailyPuzzleSet.name = c.DailyPuzzleSet.key = StageManager::DailyPuzzleSetName;
  for (int i = 0; i < 5; ++i) c.DailyPuzzleSet.stages.push_back(DailyAsset(i));
  StageSet basic;
  basic.name = basic.key = "earth";
  for (int i = 0; i < 50; ++i) {
    StageAsset a = DailyAsset(i);
    a.name = "Earth_" + std::to_string(i);
    basic.stages.push_back(a);
  }
  c.stageSets.push_back(basic);
  catalog = std::make_unique<StageManager>(std::move(c));
  catalog->LoadStages();
  catalog->SetPreferences(&prefs);
  UserDataEnvironment env;
  env.prefs = &prefs;
  env.catalog = catalog.get();
  // The space, the plus and the non-ASCII letter make a missing encoding show up in addresses.
  env.userId = "player one+\xC3\xA9";
  env.deviceNow = [] { return TimeManager::DeviceLocalTime(); };
  env.trustedSynchronized = [] { return TimeManager::Existing() && TimeManager::Existing()->IsSync; };
  env.trustedNow = [] { return TimeManager::Instance().SynchronizedTime(); };
  UserData::SetEnvironment(env);
  DailyPuzzleManager::SetPreferences(&prefs);
  NetworkManager::TimeoutSeconds = 5;
}

OnlineWorld::~OnlineWorld() {
  // Goes first, while the preferences and the catalog it was given still exist.
  UserData::ResetInstance();
  // The events are static and outlive the test, while their handlers may refer to its local
  // variables.
  for (DailyEvent* e : {&DailyPuzzleManager::RankChanged, &DailyPuzzleManager::ScoreChanged,
                        &DailyPuzzleManager::TotalCountChanged, &DailyPuzzleManager::ClearCountChanged,
                        &DailyPuzzleManager::WorldAverageChanged, &DailyPuzzleManager::FirstScoreChanged,
                        &DailyPuzzleManager::BoardLoadFailedChanged})
    e->Clear();
  DailyPuzzleManager::BoardLoadFailed = false;
  DailyPuzzleManager::SetPopups(nullptr);
  DailyPuzzleManager::SetPreferences(nullptr);
  TimeManager::SetDailyReset(nullptr);
  engine::SetDeviceClock(nullptr);
  // The engine (a member) goes after this body; the managers go with it.
}

void OnlineWorld::Step(int frames) {
  for (int i = 0; i < frames; ++i) eng.Step();
}

// The condition is tested before each frame, so one that already holds costs no frame. The short
// sleep gives server threads time to answer, and the last check counts what the final frame
// achieved.
bool OnlineWorld::StepUntil(const std::function<bool()>& pred, double seconds) {
  const auto end = steady_clock::now() + duration<double>(seconds);
  while (steady_clock::now() < end) {
    if (pred()) return true;
    eng.Step();
    std::this_thread::sleep_for(milliseconds(1));
  }
  return pred();
}

void OnlineWorld::SetDeviceTime(int year, int month, int day, int hour, int minute, double second, int offset) {
  const sys_days d{std::chrono::year{year} / month / day};
  // The arguments are local time, so the offset is taken off to get UTC: 12:00 at offset 540 is
  // stored as 03:00.
  deviceClock.Current = system_clock::time_point{d} + hours{hour} + minutes{minute} +
                        duration_cast<system_clock::duration>(duration<double>(second)) - minutes{offset};
  deviceClock.OffsetMinutes = offset;
}

sys_seconds OnlineWorld::DeviceUtcSeconds() const { return floor<seconds>(deviceClock.Current); }

void OnlineWorld::SyncClock(TimeSource& source, seconds skew) {
  TimeManager::TimeSourceUrl = source.Url();
  source.SetTime(DeviceUtcSeconds() + skew);
  bool done = false;
  // Both outcomes only end the wait; IsSync decides below whether it worked, and the log lines
  // explain a failure.
  Clock().Sync([&] { done = true; }, [&](LocalTime) { done = true; });
  ASSERT_TRUE(StepUntil([&] { return done; }));
  std::string lines;
  for (const auto& l : log.Lines()) lines += l.Text + "\n";
  ASSERT_TRUE(Clock().IsSync) << lines;
}

}  // namespace jamgrid::test
