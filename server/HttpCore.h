// The event-driven HTTP/1.1 core on Boost.Beast: one I/O thread per usable core, each with its own
// io_context, and each connection a small state machine on one of them. What a request means is
// the application's (JamgridServer): the core reads, times and frames requests and writes answers.
//
// A connection goes through these phases, each with its own clock:
//   idle    waiting for the first byte of a request (a fresh or kept-alive connection): closed
//           after the idle timeout; the first to go when a connection cap is reached.
//   header  from the first byte until the header's end: the whole header within the header
//           timeout, however slowly it trickles.
//   body    the body at a minimum rate: a grace period plus one second per `bodyMinRate` bytes.
//   handle  the application has the request (it may run on a store worker); no clock.
//   write   the answer at the same minimum rate.
// Requests on one connection are read one at a time, so pipelined requests are answered in order.
// Parsing is Beast's strict parser: a malformed or conflicting Content-Length, a header line without
// a colon, a bare CR or a NUL in a value is a 400, and the connection closes.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HttpTypes.h"

namespace jamgrid::server {

// One request as the application sees it.
struct HttpRequest {
  std::string method;
  std::string target;  // as received (path and query, still percent-encoded)
  std::string path;    // percent-decoded path, without the query
  std::string query;   // after '?', as received
  std::string client;  // the peer's address
  std::string authorization;  // the Authorization header, "" when absent
  std::string body;
  bool hasTransferEncoding = false;
  std::optional<uint64_t> contentLength;
};

struct HttpCoreOptions {
  std::string host = "127.0.0.1";
  int port = 0;  // 0 picks a free port
  std::string tlsCert;  // both set: HTTPS
  std::string tlsKey;
  int ioThreads = 0;  // 0: the cores this process may run on
  std::chrono::milliseconds headerTimeout{5000};
  std::chrono::milliseconds idleTimeout{30000};
  std::chrono::milliseconds bodyTimeout{10000};  // the grace period of a body and of an answer
  size_t minRate = 1024;                          // bytes per second past the grace period
  size_t maxConnections = 0;           // 0: as many as the open-file limit leaves room for
  size_t maxConnectionsPerClient = 0;  // 0: no cap per address
  size_t headerLimit = 16 * 1024;
};

// What the application does with requests. Every callback runs on the connection's I/O thread.
struct HttpHandlers {
  // Once the header is in: the largest body the request may have, or an answer to give instead
  // of reading the body (the connection closes after it).
  std::function<std::optional<HttpAnswer>(const HttpRequest&, size_t& bodyLimit)> onHeader;
  // The whole request. `reply` must be called exactly once, from any thread.
  using Reply = std::function<void(HttpAnswer)>;
  std::function<void(HttpRequest&&, Reply)> onRequest;
  // The answer to a request the parser refused (status 400, 413 or 431); the request holds
  // what was read of it.
  std::function<HttpAnswer(int status, const HttpRequest&)> onBadRequest;
  // After an answer is written, for the access log.
  std::function<void(const HttpRequest&, int status, double durationMs)> onAnswered;
};

// Raises the soft open-file limit to the hard limit; returns the soft limit in force afterwards.
uint64_t RaiseOpenFileLimit();

// The cores in this process's affinity mask (at least 1).
int UsableCores();

// The listen backlog the system allows at most (net.core.somaxconn).
int MaxListenBacklog();

class HttpCore {
 public:
  // Throws std::runtime_error when the certificate or the key cannot be loaded.
  HttpCore(HttpCoreOptions options, HttpHandlers handlers);
  ~HttpCore();
  HttpCore(const HttpCore&) = delete;
  HttpCore& operator=(const HttpCore&) = delete;

  // Binds the listening socket (no SO_REUSEPORT) and returns its port; throws std::runtime_error
  // naming the address when it cannot (a port in use among them).
  int Bind();
  // Serves until Stop(); returns once every request in flight is answered.
  void Run();
  // Stops accepting and closes idle connections; safe from any thread, also before Run.
  void Stop();

  bool IsHttps() const;
  int IoThreads() const;
  size_t MaxConnections() const;
  // Open connections right now (for tests and the bench).
  size_t OpenConnections() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl;
};

}  // namespace jamgrid::server
