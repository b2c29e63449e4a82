/*
 * Shows reminders through command-line tools, each started by Run, which waits for it to end.
 * Schedule first hands a reminder to the user's systemd as a timer, which does not depend on the
 * game still running. If that fails, this and later reminders are held in memory, and Poll has to
 * be called regularly to show them.
 */
#include "engine/platform/DesktopNotifier.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "engine/platform/Log.h"

extern char** environ;

namespace engine {

int DesktopNotifier::Run(const std::vector<std::string>& argv) {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  // The pointers refer to the strings in argv, which must stay unchanged until the spawn.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Their chatter is not the game's output.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  // A signal can interrupt the wait before the child has ended, so EINTR means wait again.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (!WIFEXITED(status)) return -1;
  // posix_spawnp reports a missing program through the child's exit status 127.
  return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
}

void DesktopNotifier::Schedule(const std::string& title, const std::string& body, int64_t delaySec) {
  if (delaySec < 1) delaySec = 1;
  if (!noSessionManager_) {
    // Process id and serial keep unit names apart, and the shared prefix lets CancelAll find them.
    // The third reminder of process 4321 ends in "4321-3".
    const std::string unit = UnitPrefix + std::to_string(getpid()) + "-" + std::to_string(++serial_);
    const int rc = Run({"systemd-run", "--user", "--quiet", "--collect", "--unit=" + unit,
                        "--on-active=" + std::to_string(delaySec) + "s",
                        "--timer-property=AccuracySec=1s", "notify-send", "--app-name=Jamgrid",
                        "--", title, body});
    if (rc == 0) return;
    noSessionManager_ = true;
    Log::Info("no user session manager for reminders; they are shown while the game runs");
  }
  held_.push_back({Clock::now() + std::chrono::seconds{delaySec}, title, body});
}

void DesktopNotifier::CancelAll() {
  held_.clear();
  if (noSessionManager_) return;
  // systemctl matches the pattern itself against the loaded units; no shell is involved.
  Run({"systemctl", "--user", "--quiet", "stop", std::string(UnitPrefix) + "*.timer"});
}

void DesktopNotifier::Poll(Clock::time_point now) {
  // Reminders still waiting move to the front and due ones to the back, both in the order they
  // were scheduled; one due exactly now is shown.
  auto due = std::stable_partition(held_.begin(), held_.end(),
                                   [now](const Held& h) { return h.due > now; });
  std::vector<Held> show(due, held_.end());
  held_.erase(due, held_.end());
  for (const Held& h : show) Show(h.title, h.body);
}

void DesktopNotifier::Show(const std::string& title, const std::string& body) {
  if (noNotifier_) return;
  if (Run({"notify-send", "--app-name=Jamgrid", "--", title, body}) != 0) {
    // One failure turns notifications off for this object, so later reminders don't start a
    // program again.
    noNotifier_ = true;
    Log::Info("no desktop notification service; reminders are not shown");
  }
}

}  // namespace engine
