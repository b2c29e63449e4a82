// The server's settings: command-line flags over a JSON config file over the defaults.
#pragma once

#include <string>
#include <vector>

namespace jamgrid::server {

inline constexpr const char* LOCAL_APP_KEY = "JAMGRIDLOCAL0001";

struct ServerConfig {
  std::string listen = "127.0.0.1:8787";
  std::string data;  // empty: $XDG_DATA_HOME/jamgrid-server
  std::string store = "sqlite";
  std::vector<std::string> appKeys;  // empty: the local-play key
  std::string tlsCert;
  std::string tlsKey;
  std::string timeZone;  // empty: the machine's local zone
  int rateLimit = 600;   // requests per minute per client, 0 for none
  std::string accessLog = "-";
  // Game services: the identifiers the game reports to (empty: the defaults) and how long a
  // session token lives.
  std::vector<std::string> leaderboards;
  std::vector<std::string> achievements;
  int sessionHours = 24;
  // On Redis: a write is acknowledged only once this many replicas have it (0: at once).
  int redisWaitReplicas = 0;
  int redisWaitTimeoutMs = 1000;
  // Refuse to start on a store that may lose an acknowledged write (Redis without appendfsync always).
  bool requireDurable = false;
  // Link codes: attempts per minute per client address (0: none), and wrong codes per minute over
  // the whole server before every link attempt backs off (0: no back-off).
  int linkRateLimit = 10;
  int linkGuessLimit = 60;
  // The connection core: I/O threads (0: the usable cores), store workers, the seconds a request's
  // header, an idle connection and a body's grace period may take, the bytes per second a body or
  // an answer may not fall below, and the connection caps (0: from the open-file limit / none).
  int ioThreads = 0;
  int storeThreads = 16;
  int headerTimeout = 5;
  int idleTimeout = 30;
  int bodyTimeout = 10;
  int minRate = 1024;
  int maxConnections = 0;
  int maxClientConnections = 256;
};

struct ConfigOutcome {
  enum class Kind { Run, Exit };
  Kind kind = Kind::Run;
  int exitCode = 0;
  ServerConfig config;
};

// Parses the command line (and the config file it names). Writes help, version or errors to the
// given streams and says whether to run.
ConfigOutcome ParseServerConfig(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

// Reads the JSON config file over `config`; members given on the command line are in `fromCli`
// and are left alone. Returns an error text, empty on success.
std::string ApplyConfigFile(const std::string& path, ServerConfig& config, const std::vector<std::string>& fromCli);

// Checks what the flags cannot: the listen address, keys, TLS pair. Returns an error text or "".
std::string ValidateConfig(const ServerConfig& config);

// "host:port" → parts; false when malformed.
bool SplitHostPort(const std::string& listen, std::string& host, int& port);

std::string DefaultDataDir();

}  // namespace jamgrid::server
