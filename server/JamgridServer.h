// The HTTP(S) front: the table of calls, the Date header on every answer, the body limits, the
// per-client rate limit and the access log, over the event-driven core (HttpCore). Calls that
// touch the store run on a pool of store workers of their own, so a slow client never holds one.
// All board state is in the store.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AccessLog.h"
#include "AnalyticsInbox.h"
#include "GameServices.h"
#include "HttpCore.h"
#include "LeaderboardService.h"
#include "RateLimiter.h"
#include "RouteTable.h"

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
  // The connection core: I/O threads (0: the usable cores), store workers, timeouts and caps.
  int ioThreads = 0;
  int storeThreads = 16;
  std::chrono::milliseconds headerTimeout{5000};
  std::chrono::milliseconds idleTimeout{30000};
  std::chrono::milliseconds bodyTimeout{10000};
  size_t minRate = 1024;                 // bytes per second a body or an answer may not fall below
  size_t maxConnections = 0;             // 0: as many as the open-file limit allows
  size_t maxConnectionsPerClient = 256;  // 0: no cap per address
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

  // Binds the listening socket and returns its port; throws std::runtime_error when it cannot
  // (naming the address; a port in use says so).
  int Bind();
  // Serves until Stop(); returns once every request in flight is answered.
  void Run();
  // Stops accepting; safe from another thread.
  void Stop();
  // Opens the access log file again (after logrotate moved it: SIGHUP).
  void ReopenAccessLog();

  bool IsHttps() const { return core->IsHttps(); }
  const HttpCore& Core() const { return *core; }

 private:
  // One call of the table; `store`: it may block on the store (or the disk), so it runs on a
  // store worker; `limited`: it counts against the client's rate limit first.
  using CallFunction = HttpAnswer (JamgridServer::*)(const HttpRequest&);
  struct Call {
    CallFunction function = nullptr;
    bool store = true;
    bool limited = true;
  };

  std::optional<HttpAnswer> OnHeader(const HttpRequest& req, size_t& bodyLimit) const;
  void OnRequest(HttpRequest&& req, HttpHandlers::Reply reply);
  HttpAnswer OnBadRequest(int status, const HttpRequest& req) const;
  void OnAnswered(const HttpRequest& req, int status, double durationMs);
  HttpAnswer Finish(HttpAnswer answer) const;
  HttpAnswer Invoke(const Call& call, const HttpRequest& req);

  // One function per call.
  HttpAnswer RobotsTxt(const HttpRequest& req);
  HttpAnswer Version(const HttpRequest& req);
  HttpAnswer Healthz(const HttpRequest& req);
  HttpAnswer PublicPage(const HttpRequest& req);
  HttpAnswer LeaderboardCall(const HttpRequest& req);
  HttpAnswer PostAnalytics(const HttpRequest& req);
  HttpAnswer GamesCall(const HttpRequest& req);

  ServerOptions options;
  LeaderboardStore& store;
  Clock clock;
  RateLimiter limiter;
  LeaderboardService leaderboard;
  GameServices games;
  AnalyticsInbox analytics;
  AccessLog accessLog;
  RouteTable<Call> routes;
  struct StorePool;
  std::unique_ptr<StorePool> storePool;
  std::unique_ptr<HttpCore> core;
};

}  // namespace jamgrid::server
