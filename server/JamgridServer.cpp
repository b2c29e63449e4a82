#include "JamgridServer.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iostream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "PublicPage.h"

namespace jamgrid::server {

namespace {

using SteadyTime = std::chrono::steady_clock::time_point;

constexpr size_t WORKER_THREADS = 64;

// Handlers, the post-routing step and the logger of one request run on the same worker thread.
thread_local SteadyTime requestStart{};


// Game-services callers read their own error shape; everything else keeps the leaderboard's.
std::string ErrorFor(const httplib::Request& req, int status, const std::string& message) {
  return req.path.starts_with(GAMES_PREFIX) ? GameErrorBody(status, message) : ErrorBody(status, message);
}

void Send(httplib::Response& res, const HttpAnswer& a) {
  res.status = a.status;
  for (const auto& [name, value] : a.headers) res.set_header(name, value);
  res.set_content(a.body, a.contentType);
}

}  // namespace

std::string Rfc3339(TimePoint t) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  const std::time_t s = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&s, &tm);
  char text[40];
  const size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
  std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(ms % 1000));
  return text;
}

std::string HttpDate(TimePoint t) {
  static constexpr const char* DAYS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t s = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&s, &tm);
  // Written by hand: strftime's names follow the locale, the header's never do.
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", DAYS[tm.tm_wday], tm.tm_mday,
                MONTHS[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

JamgridServer::JamgridServer(ServerOptions opts, LeaderboardStore& store, Clock clock)
    : options(std::move(opts)),
      store(store),
      clock(clock),
      leaderboard(store, options.appKeys, clock),
      games(store.Games(), options.games, clock),
      analytics(options.analyticsDir),
      limiter(options.rateLimitPerMinute, clock),
      accessLog(options.accessLog) {
  if (options.tlsCert.empty() != options.tlsKey.empty()) {
    throw std::runtime_error("HTTPS needs both a certificate and a key");
  }
  if (IsHttps()) {
    auto https = std::make_unique<httplib::SSLServer>(options.tlsCert.c_str(), options.tlsKey.c_str());
    if (!https->is_valid()) {
      throw std::runtime_error("cannot load the TLS certificate " + options.tlsCert + " with the key " +
                               options.tlsKey);
    }
    http = std::move(https);
  } else {
    http = std::make_unique<httplib::Server>();
  }
  Route();
}

JamgridServer::~JamgridServer() = default;

void JamgridServer::Route() {
  httplib::Server& s = *http;
  // The rate limit is checked once the body is read (bodies are small, the limit holds them), so
  // a refused request leaves nothing unread on its connection.
  const auto limited = [this](httplib::Server::Handler handler) {
    return [this, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
      if (!limiter.Allow(req.remote_addr)) {
        Send(res, {429, "application/json", ErrorFor(req, 429, "too many requests"), {{"Retry-After", "1"}}});
        return;
      }
      handler(req, res);
    };
  };
  // The library holds every body to one limit; the pre-routing step holds each route to its own.
  s.set_payload_max_length(std::max({options.maxBodyBytes, SAVED_GAME_MAX_BYTES, ANALYTICS_MAX_BYTES}));
  s.set_keep_alive_max_count(1000);
  // Headers and body go out in separate writes; without this, Nagle's algorithm holds the body
  // for the client's delayed ACK (40 ms a request).
  s.set_tcp_nodelay(true);
  // A worker serves one keep-alive connection at a time, so there are more workers than cores.
  s.new_task_queue = [] { return new httplib::ThreadPool(WORKER_THREADS); };

  s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    requestStart = std::chrono::steady_clock::now();
    if (req.has_header("Transfer-Encoding")) {
      // Only a length given up front can be held to the body limit before reading.
      Send(res, {411, "application/json", ErrorFor(req, 411, "a body needs a Content-Length"), {{"Connection", "close"}}});
      return httplib::Server::HandlerResponse::Handled;
    }
    // Refused before the body is read: a saved game may be 1 MB, everything else is small.
    const size_t limit = req.path.starts_with("/games/v1/saves/") ? SAVED_GAME_MAX_BYTES
                         : req.path == "/analytics"                ? ANALYTICS_MAX_BYTES
                                                                   : options.maxBodyBytes;
    if (req.get_header_value<uint64_t>("Content-Length") > limit) {
      Send(res, {413, "application/json", ErrorFor(req, 413, "request body too large"), {{"Connection", "close"}}});
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  // Answers the library makes itself (a body too large, a malformed request, no route) get the
  // same JSON error header as ours.
  s.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& req, httplib::Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    const char* message = res.status == 413 ? "request body too large"
                          : res.status == 404 ? "not found"
                                              : "bad request";
    res.set_content(ErrorFor(req, res.status, message), "application/json");
    return httplib::Server::HandlerResponse::Handled;
  }));

  s.set_post_routing_handler([this](const httplib::Request&, httplib::Response& res) {
    res.set_header("Date", HttpDate(clock()));
    if (!res.has_header("Cache-Control")) res.set_header("Cache-Control", "no-store");
  });

  s.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr) {
    Send(res, {500, "application/json", ErrorFor(req, 500, "internal error"), {}});
  });

  s.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
    AccessRecord r;
    r.time = Rfc3339(clock());
    r.client = req.remote_addr;
    r.method = req.method;
    r.target = req.target.empty() ? req.path : req.target;
    r.status = res.status;
    if (requestStart != SteadyTime{}) {
      r.durationMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - requestStart).count();
    }
    requestStart = SteadyTime{};
    accessLog.Write(r);
  });

  s.Get("/robots.txt", limited([](const httplib::Request&, httplib::Response& res) {
    res.set_content("User-agent: *\nDisallow: /leaderboard/\n", "text/plain");
  }));
  s.Get("/version", limited([](const httplib::Request&, httplib::Response& res) {
    res.set_content(nlohmann::ordered_json{{"name", "jamgrid-server"}, {"version", SERVER_VERSION}}.dump(),
                    "application/json");
  }));
  s.Get("/healthz", [this](const httplib::Request&, httplib::Response& res) {
    // Reads go on while writes fail (a full disk): still 200, saying so.
    const StoreHealth h = store.Health();
    res.status = h.answers ? 200 : 503;
    const char* status = !h.answers ? "store unavailable" : h.writesFailing ? "writes failing" : "ok";
    nlohmann::ordered_json body{{"status", status}};
    // Behind Sentinel, which Redis is the primary right now.
    if (const std::string primary = store.Primary(); !primary.empty()) body["primary"] = primary;
    res.set_content(body.dump(), "application/json");
  });
  s.Get("/", limited([this](const httplib::Request&, httplib::Response& res) {
    try {
      res.set_content(RenderPublicPage(store, clock()), "text/html; charset=utf-8");
    } catch (const std::exception& e) {
      std::cerr << "jamgrid-server: store failure: " << e.what() << std::endl;
      res.status = 503;
      res.set_content("<!DOCTYPE html><title>Jamgrid</title><p>The boards are unavailable right now.</p>\n",
                      "text/html; charset=utf-8");
    }
  }));

  const auto board = limited([this](const httplib::Request& req, httplib::Response& res) {
    Send(res, leaderboard.Handle(req.method, req.target, req.body));
  });
  s.Get("/leaderboard/.*", board);
  s.Post("/leaderboard/.*", board);
  s.Put("/leaderboard/.*", board);
  s.Delete("/leaderboard/.*", board);
  s.Patch("/leaderboard/.*", board);

  s.Post("/analytics", limited([this](const httplib::Request& req, httplib::Response& res) {
    Send(res, analytics.Handle(req.body, clock()));
  }));

  const auto gameCall = limited([this](const httplib::Request& req, httplib::Response& res) {
    const std::string_view target = req.target;
    const size_t q = target.find('?');
    Send(res, games.Handle(req.method, req.path, q == std::string_view::npos ? "" : target.substr(q + 1),
                           req.get_header_value("Authorization"), req.body));
  });
  s.Get("/games/v1/.*", gameCall);
  s.Post("/games/v1/.*", gameCall);
  s.Put("/games/v1/.*", gameCall);
  s.Delete("/games/v1/.*", gameCall);
  s.Patch("/games/v1/.*", gameCall);
}

int JamgridServer::Bind() {
  const int port = options.port == 0 ? http->bind_to_any_port(options.host)
                                     : (http->bind_to_port(options.host, options.port) ? options.port : -1);
  if (port <= 0) {
    throw std::runtime_error("cannot listen on " + options.host + ":" + std::to_string(options.port));
  }
  return port;
}

void JamgridServer::Run() { http->listen_after_bind(); }

void JamgridServer::Stop() { http->stop(); }

}  // namespace jamgrid::server
