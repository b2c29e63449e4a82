#pragma once
// The companion server the installed game brings along. When the settings point the online
// services at the default loopback address and nothing answers there, the game starts the
// jamgrid-server that sits beside its own executable (never one found on PATH or named by a
// setting), listening on loopback only, with its data in $XDG_DATA_HOME/jamgrid-server, and stops
// it when the game exits. A server that already answers there is used as it is and left alone.
#include <sys/types.h>

#include <filesystem>
#include <string>

#include "app/Settings.h"

namespace jamgrid {

class LocalServer {
 public:
  static constexpr const char* Host = "127.0.0.1";
  static constexpr int Port = 8787;
  static constexpr const char* ProgramName = "jamgrid-server";

  // Some online address of `settings` is the default loopback one (and starting is allowed).
  static bool Wanted(const Settings& settings);
  // Something accepts connections at host:port within `timeoutMs`.
  static bool Answers(const char* host, int port, int timeoutMs);
  // $XDG_DATA_HOME/jamgrid-server, else ~/.local/share/jamgrid-server; empty when neither is set.
  static std::filesystem::path DefaultDataFolder();

  // `port`: the default one; tests give a free one.
  explicit LocalServer(int port = Port) : port(port) {}
  ~LocalServer();  // stops the server this one started
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  // Starts `programDir`/jamgrid-server when nothing answers at the default address and waits (a
  // few seconds at most) until it does. True when a server answers there afterwards, whoever
  // started it; *note says what happened, for the log.
  bool StartIfNeeded(const std::filesystem::path& programDir, const std::filesystem::path& dataFolder,
                     std::string* note);
  bool Started() const { return pid > 0; }
  // Ends the started server: asked to stop, then killed if it has not within a few seconds.
  void Stop();

 private:
  int port;
  pid_t pid = -1;
};

}  // namespace jamgrid
