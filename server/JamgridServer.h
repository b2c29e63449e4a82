// The HTTP(S) front: routes, the Date header on every answer, the body limit, the per-client
// rate limit and the access log. All board state is in the store.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "AccessLog.h"
#include "AnalyticsInbox.h"
#include "GameServices.h"
#include "LeaderboardService.h"
#include "RateLimiter.h"

namespace httplib {
class Server;
}

namespace jamgrid::server {

inline constexpr const char* SERVER_VERSION = JAMGRID_SERVER_VERSION;

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 8787;  // 0 picks a free port
  std::vector<std::string> appKeys;
  std::string tlsCert;  // both set: HTTPS
  std::string tlsKey;
  int rateLimitPerMinute = 600;
  size_t maxBodyBytes = 4096;  // every body but a saved game's
  GameServicesOptions games;
  std::string accessLog = "-";
  std::string analyticsDir;  // where POST /analytics keeps its records; empty: not kept (404)
};

// UTC time with milliseconds (2024-05-01T12:00:00.250Z), as the access log and the analytics
// records carry it.
std::string Rfc3339(TimePoint t);

// RFC 1123 date in GMT, as the Date header carries it.
std::string HttpDate(TimePoint t);

class JamgridServer {
 public:
  // Throws std::runtime_error when the certificate or the access log cannot be loaded.
  JamgridServer(ServerOptions options, LeaderboardStore& store, Clock clock);
  ~JamgridServer();

  // Binds the listening socket and returns its port; throws std::runtime_error when it cannot.
  int Bind();
  // Serves until Stop(); returns once every request in flight is answered.
  void Run();
  // Stops accepting; safe from another thread.
  void Stop();

  bool IsHttps() const { return !options.tlsCert.empty(); }

 private:
  void Route();

  ServerOptions options;
  LeaderboardStore& store;
  Clock clock;
  LeaderboardService leaderboard;
  GameServices games;
  AnalyticsInbox analytics;
  RateLimiter limiter;
  AccessLog accessLog;
  std::unique_ptr<httplib::Server> http;
};

}  // namespace jamgrid::server
