#pragma once
// Reminders that reach the player on the desktop even with the game closed: each is a transient
// user timer of the session manager (`systemd-run --user`) that shows it through the notification
// service (`notify-send`). Every unit the game makes is named "jamgrid-reminder-…", so cancelling
// stops exactly those. Without a user session manager, reminders are held here and shown while the
// game runs (Poll); without a notification service, that is logged once and nothing else happens.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class DesktopNotifier {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr const char* UnitPrefix = "jamgrid-reminder-";

  void Schedule(const std::string& title, const std::string& body, int64_t delaySec);
  void CancelAll();
  // Shows the held reminders that are due at `now` (only without a session manager).
  void Poll(Clock::time_point now = Clock::now());

  // Runs `argv` (searched on PATH, no shell), waiting for it; its exit status, -1 when it could
  // not be started.
  static int Run(const std::vector<std::string>& argv);

 private:
  struct Held {
    Clock::time_point due;
    std::string title, body;
  };
  void Show(const std::string& title, const std::string& body);
  bool noSessionManager_ = false;
  bool noNotifier_ = false;
  int64_t serial_ = 0;
  std::vector<Held> held_;
};

}  // namespace engine
