/*
 * Turns the requests the connection core delivers into answers. A request passes the header check,
 * the route lookup and, where the call asks for it, the rate limit, and then runs either on the
 * I/O thread or on a store worker. Answers leave through Finish, which adds the common headers,
 * and each one written is logged. The route table and the services are set up in the constructor
 * and shared by the I/O threads and workers. Shutdown runs from the core to the workers to the
 * log, because running jobs still reply through the core.
 */
#include "JamgridServer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

#include "PublicPage.h"

namespace jamgrid::server {

namespace {

// Game-services callers read their own error shape; everything else keeps the leaderboard's.
std::string ErrorFor(std::string_view path, int status, const std::string& message) {
  return path.starts_with(GAMES_PREFIX) ? GameErrorBody(status, message) : ErrorBody(status, message);
}

HttpAnswer ErrorAnswer(std::string_view path, int status, const std::string& message,
                       std::vector<std::pair<std::string, std::string>> headers = {}) {
  return HttpAnswer{status, "application/json", ErrorFor(path, status, message), std::move(headers)};
}

}  // namespace

// The store workers: calls that may block on the store or the disk run here, never on an I/O
// thread, and a slow client holds none of them (its connection waits on its I/O thread).
struct JamgridServer::StorePool {
  explicit StorePool(int threads) {
    // Zero or a negative count still gives one worker, since without any a posted job would wait
    // forever. Threads start in the constructor body, when the mutex, queue and flags they use are
    // already initialised.
    for (int i = 0; i < std::max(1, threads); ++i) workers.emplace_back([this] { Work(); });
  }
  ~StorePool() { Stop(); }

  // Queues a job and wakes a worker only if one is waiting. When all are busy no signal is needed:
  // a worker checks the queue under the same mutex before it sleeps again, so it finds the job by
  // itself.
  void Post(std::function<void()> job) {
    bool wakeOne = false;
    {
      std::lock_guard lock(mutex);
      jobs.push_back(std::move(job));
      queued.store(jobs.size(), std::memory_order_release);
      wakeOne = sleeping > 0;
    }
    if (wakeOne) ready.notify_one();
  }

  // Finishes the jobs queued and joins the workers.
  void Stop() {
    {
      std::lock_guard lock(mutex);
      // A repeated call returns here, as a thread can be joined only once; both Run and the
      // destructors come this way.
      if (stopping) return;
      stopping = true;
    }
    ready.notify_all();
    for (auto& w : workers) w.join();
  }

 private:
  void Work() {
    while (true) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex);
        ++sleeping;
        ready.wait(lock, [&] { return stopping || !jobs.empty(); });
        --sleeping;
        // The wait ends with an empty queue only when stopping is set, so this is the sole exit
        // and the queue is drained first: with three jobs left at Stop, all three still run.
        if (jobs.empty()) return;
        job = std::move(jobs.front());
        jobs.pop_front();
        queued.store(jobs.size(), std::memory_order_release);
      }
      // Runs with the mutex released, so a job that blocks on the store holds up neither Post nor
      // the other workers.
      job();
    }
  }

  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::function<void()>> jobs;
  std::atomic<size_t> queued{0};
  // Workers inside the wait, or woken and not yet holding the mutex again. Changed and read under
  // the mutex only.
  int sleeping = 0;
  std::vector<std::thread> workers;
  bool stopping = false;
};

std::string Rfc3339(TimePoint t) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  // Splits the milliseconds into whole seconds and a rest: 1714564800250 gives 1714564800 and 250,
  // printed as 2024-05-01T12:00:00.250Z.
  const std::time_t s = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&s, &tm);
  char text[40];
  const size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
  // Starts at n, over strftime's terminating zero, so the fraction follows the seconds directly.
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
  // tm_wday counts from Sunday and tm_mon from January, both from 0, and tm_year from 1900:
  // weekday 3, month 4 and year 124 give "Wed, 01 May 2024".
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", DAYS[tm.tm_wday], tm.tm_mday,
                MONTHS[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

// The options member is declared first and so takes over opts before the other members are built;
// they must read options, as opts has been moved from. The game services get a pointer to the same
// limiter the routes use.
JamgridServer::JamgridServer(ServerOptions opts, LeaderboardStore& store, Clock clock)
    : options(std::move(opts)),
      store(store),
      clock(clock),
      limiter(options.rateLimitPerMinute, clock),
      leaderboard(store, options.appKeys, clock),
      games(store.Games(), options.games, clock, &limiter),
      analytics(options.analyticsDir),
      accessLog(options.accessLog) {
  // The calls. GET routes take HEAD too (the answer without its body). The game-services calls
  // keep their own table and limit signed-in calls per account, the rest per address.
  routes.Add("GET", "/robots.txt", {&JamgridServer::RobotsTxt, false});
  routes.Add("GET", "/version", {&JamgridServer::Version, false});
  routes.Add("GET", "/healthz", {&JamgridServer::Healthz, true, false});
  routes.Add("GET", "/", {&JamgridServer::PublicPage});
  routes.Add("POST", "/analytics", {&JamgridServer::PostAnalytics});
  // Both prefixes are entered for every one of these methods, so the service decides about a
  // method it does not take; the leaderboard parser has its own MethodNotAllowed result, which the
  // table's 404 would hide.
  for (const char* method : {"GET", "POST", "PUT", "DELETE", "PATCH"}) {
    routes.Add(method, "/leaderboard/**", {&JamgridServer::LeaderboardCall});
    routes.Add(method, "/games/v1/**", {&JamgridServer::GamesCall, true, false});
  }

  HttpCoreOptions core;
  core.host = options.host;
  core.port = options.port;
  core.tlsCert = options.tlsCert;
  core.tlsKey = options.tlsKey;
  core.ioThreads = options.ioThreads;
  core.headerTimeout = options.headerTimeout;
  core.idleTimeout = options.idleTimeout;
  core.bodyTimeout = options.bodyTimeout;
  core.minRate = options.minRate;
  core.maxConnections = options.maxConnections;
  core.maxConnectionsPerClient = options.maxConnectionsPerClient;
  HttpHandlers handlers;
  handlers.onHeader = [this](const HttpRequest& req, size_t& limit) { return OnHeader(req, limit); };
  handlers.onRequest = [this](HttpRequest&& req, HttpHandlers::Reply reply) { OnRequest(std::move(req), std::move(reply)); };
  handlers.onBadRequest = [this](int status, const HttpRequest& req) { return OnBadRequest(status, req); };
  handlers.onAnswered = [this](const HttpRequest& req, int status, double ms) { OnAnswered(req, status, ms); };
  // Built before the pool: a certificate that cannot be loaded throws here, before any worker
  // thread exists. The callbacks capture this, so the core must not outlive the server.
  this->core = std::make_unique<HttpCore>(std::move(core), std::move(handlers));
  storePool = std::make_unique<StorePool>(options.storeThreads);
}

// The workers are joined here, not left to member destruction, which would destroy the core first
// while queued jobs may still reply through it.
JamgridServer::~JamgridServer() {
  core->Stop();
  storePool->Stop();
}

HttpAnswer JamgridServer::Finish(HttpAnswer a) const {
  a.headers.push_back({"Date", HttpDate(clock())});
  const bool cacheControl = std::any_of(a.headers.begin(), a.headers.end(),
                                        [](const auto& h) { return h.first == "Cache-Control"; });
  // A call that sets its own Cache-Control keeps it; the name is compared exactly, case included.
  if (!cacheControl) a.headers.push_back({"Cache-Control", "no-store"});
  return a;
}

std::optional<HttpAnswer> JamgridServer::OnHeader(const HttpRequest& req, size_t& bodyLimit) const {
  if (req.hasTransferEncoding) {
    // Only a length given up front can be held to the body limit before reading.
    return Finish(ErrorAnswer(req.path, 411, "a body needs a Content-Length", {{"Connection", "close"}}));
  }
  // Refused before the body is read: a saved game may be 1 MB, everything else is small.
  bodyLimit = req.path.starts_with("/games/v1/saves/") ? SAVED_GAME_MAX_BYTES
              : req.path == "/analytics"                ? ANALYTICS_MAX_BYTES
                                                        : options.maxBodyBytes;
  // A length equal to the limit passes: with the default of 4096, 4096 is read and 4097 refused.
  // The connection closes because the unread body would otherwise be taken for the next request.
  if (req.contentLength && *req.contentLength > bodyLimit) {
    return Finish(ErrorAnswer(req.path, 413, "request body too large", {{"Connection", "close"}}));
  }
  return std::nullopt;
}

HttpAnswer JamgridServer::OnBadRequest(int status, const HttpRequest& req) const {
  const char* message = status == 413 ? "request body too large"
                        : status == 431 ? "request header too large"
                                        : "bad request";
  return Finish(ErrorAnswer(req.path, status, message, {{"Connection", "close"}}));
}

void JamgridServer::OnRequest(HttpRequest&& req, HttpHandlers::Reply reply) {
  // Only the lookup treats HEAD as GET; the call itself still sees HEAD in req.method.
  const auto match = routes.Find(req.method == "HEAD" ? std::string_view("GET") : std::string_view(req.method), req.path);
  // A path no call takes, or a method it does not take, is a 404 as it has always been.
  if (!match.route) return reply(Finish(ErrorAnswer(req.path, 404, "not found")));
  const Call& call = match.route->handler;
  // Comes after the lookup, so an unknown path uses up none of the client's allowance, and before
  // the pool, so a refused call never takes a worker.
  if (call.limited && !limiter.Allow(req.client)) {
    return reply(Finish(ErrorAnswer(req.path, 429, "too many requests", {{"Retry-After", "1"}})));
  }
  if (!call.store) return reply(Finish(Invoke(call, req)));
  // The job owns the request and the reply, because this function returns before it runs. The call
  // is held by reference, which relies on the route table staying unchanged after construction.
  storePool->Post([this, &call, req = std::move(req), reply = std::move(reply)] { reply(Finish(Invoke(call, req))); });
}

// Turns an exception into a 500 whose body omits the details, which go to stderr. One that escaped
// from a job would leave the worker's thread function and end the process.
HttpAnswer JamgridServer::Invoke(const Call& call, const HttpRequest& req) {
  try {
    return (this->*call.function)(req);
  } catch (const std::exception& e) {
    std::cerr << "jamgrid-server: " << req.method << " failed: " << e.what() << std::endl;
    return ErrorAnswer(req.path, 500, "internal error");
  }
}

// The time logged is the moment the answer was written, not when the request arrived; durationMs
// allows counting back.
void JamgridServer::OnAnswered(const HttpRequest& req, int status, double durationMs) {
  AccessRecord r;
  r.time = Rfc3339(clock());
  r.client = req.client;
  r.method = req.method;
  r.target = req.target;
  r.status = status;
  r.durationMs = durationMs;
  accessLog.Write(r);
}

HttpAnswer JamgridServer::RobotsTxt(const HttpRequest&) {
  return HttpAnswer{200, "text/plain", "User-agent: *\nDisallow: /leaderboard/\n", {}};
}

HttpAnswer JamgridServer::Version(const HttpRequest&) {
  return HttpAnswer{200, "application/json",
                    nlohmann::ordered_json{{"name", "jamgrid-server"}, {"version", SERVER_VERSION}}.dump(), {}};
}

HttpAnswer JamgridServer::Healthz(const HttpRequest&) {
  // Reads go on while writes fail (a full disk): still 200, saying so.
  const StoreHealth h = store.Health();
  // An unreachable store outranks failing writes, and only it changes the status to 503.
  const char* status = !h.answers ? "store unavailable" : h.writesFailing ? "writes failing" : "ok";
  nlohmann::ordered_json body{{"status", status}};
  // Behind Sentinel, which Redis is the primary right now.
  if (const std::string primary = store.Primary(); !primary.empty()) body["primary"] = primary;
  return HttpAnswer{h.answers ? 200 : 503, "application/json", body.dump(), {}};
}

// Catches store failures itself so that a browser gets an HTML page with a 503 instead of the JSON
// 500 from Invoke.
HttpAnswer JamgridServer::PublicPage(const HttpRequest&) {
  try {
    return HttpAnswer{200, "text/html; charset=utf-8", RenderPublicPage(store, clock()), {}};
  } catch (const std::exception& e) {
    std::cerr << "jamgrid-server: store failure: " << e.what() << std::endl;
    return HttpAnswer{503, "text/html; charset=utf-8",
                      "<!DOCTYPE html><title>Jamgrid</title><p>The boards are unavailable right now.</p>\n", {}};
  }
}

// Hands over the raw target, still percent-encoded with its query, because the leaderboard parser
// does its own splitting and decoding. GamesCall passes the decoded path and the query separately.
HttpAnswer JamgridServer::LeaderboardCall(const HttpRequest& req) {
  return leaderboard.Handle(req.method, req.target, req.body);
}

HttpAnswer JamgridServer::PostAnalytics(const HttpRequest& req) { return analytics.Handle(req.body, clock()); }

HttpAnswer JamgridServer::GamesCall(const HttpRequest& req) {
  return games.Handle(req.method, req.path, req.query, req.authorization, req.body, req.client);
}

int JamgridServer::Bind() { return core->Bind(); }

// Good for one run per server: the pool is joined at the end and never started again.
void JamgridServer::Run() {
  core->Run();
  storePool->Stop();
  // Every answered request's line is out once Run returns.
  accessLog.Flush();
}

// Leaves the workers running, since requests in flight still need them; Run joins them once the
// core has returned.
void JamgridServer::Stop() { core->Stop(); }

void JamgridServer::ReopenAccessLog() { accessLog.Reopen(); }

}  // namespace jamgrid::server
