/*
 * Serves HTTP/1.x, over TLS when a certificate is set, on several I/O contexts that Run drives
 * with one thread each. Context 0 accepts sockets and deals them out in turn; the connection table
 * admits each one or evicts an idle one for it. A connection then loops on its own thread: read,
 * parse, let the application judge the header, dispatch, write the answer, start again or close.
 * Other threads reach it only by posting to that thread, apart from its atomic phase, which the
 * table reads to pick victims. Bind comes before Run, and Run returns once Stop has let the
 * remaining work finish.
 */
#include "HttpCore.h"
#include "RouteTable.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <iostream>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <openssl/ssl.h>

namespace jamgrid::server {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using SteadyClock = std::chrono::steady_clock;

namespace {

// TLS 1.2 suites with forward secrecy and an AEAD cipher only (ECDHE key exchange); TLS 1.3's
// suites all have both.
constexpr const char* TLS12_CIPHERS =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:"
    "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";
constexpr const char* TLS13_SUITES = "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256";
constexpr const char CONTINUE_100[] = "HTTP/1.1 100 Continue\r\n\r\n";
// Open files kept for the store, the logs and the listening socket when the connection cap is
// taken from the open-file limit.
constexpr uint64_t RESERVED_FILES = 128;
// After a Connection: close answer, what the client still sends is read and dropped for a while,
// so that a refused upload sees its answer instead of a reset.
constexpr auto LINGER = std::chrono::seconds(2);
// Bounds the drain by volume as well as by time: once more than 2,097,152 bytes have been dropped,
// the connection closes even if the two seconds are not over.
constexpr size_t LINGER_BYTES = 2 * 1024 * 1024;

// Steady time, so a change of the wall clock cannot reorder connections by age; a plain integer,
// so it fits a lock-free style atomic.
int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch()).count();
}

// The size test comes first because the three-iterator std::equal would read past a shorter `b`.
// The casts matter: tolower on a negative char is undefined.
bool IEquals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool ILess(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

// The usual round is Idle, Header, Body (only with a body), Handle, Write, then Idle again. The
// phase decides who may be evicted, what StopSoon closes, how much Read asks for and what OnRead
// does with the bytes.
enum class Phase : int { Idle, Header, Body, Handle, Write, Closing };

}  // namespace

// Lifts the soft limit to the hard one and returns the limit in force: soft 1024 and hard 4096
// give 4096, or 1024 if setrlimit fails. Unlimited is reported as 1,048,576. HttpCore's
// constructor reads the limit itself, so a raise counts for the connection cap only if it is made
// first.
uint64_t RaiseOpenFileLimit() {
  rlimit r{};
  if (getrlimit(RLIMIT_NOFILE, &r) != 0) return 1024;
  if (r.rlim_cur != RLIM_INFINITY && (r.rlim_max == RLIM_INFINITY || r.rlim_cur < r.rlim_max)) {
    rlimit wanted = r;
    wanted.rlim_cur = r.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &wanted) == 0) r = wanted;
  }
  return r.rlim_cur == RLIM_INFINITY ? uint64_t{1} << 20 : static_cast<uint64_t>(r.rlim_cur);
}

// The affinity mask comes first, so a process pinned to 2 of 16 cores gets 2. hardware_concurrency
// may return 0, hence the floor of 1.
int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// Linux silently cuts a listen backlog down to this setting, so asking for exactly that much gets
// the longest queue. Where the file cannot be read, the compile-time constant serves.
int MaxListenBacklog() {
  std::ifstream in("/proc/sys/net/core/somaxconn");
  int value = 0;
  if (in >> value && value > 0) return value;
  return SOMAXCONN;
}

// ---------------------------------------------------------------------------------------------
// The open connections, for the caps: by client address and in all.

struct ConnectionBase : std::enable_shared_from_this<ConnectionBase> {
  explicit ConnectionBase(std::string client) : client(std::move(client)) {}
  virtual ~ConnectionBase() = default;
  // From any thread: the connection closes on its own thread soon.
  virtual void CloseSoon() = 0;
  // From any thread: the server stops; a connection between requests closes, one with a request
  // answers it and then closes.
  virtual void StopSoon() = 0;

  // Called on the connection's own thread. The two relaxed stores are separate steps and publish
  // no other data; other threads use the values only to rank eviction victims.
  void SetPhase(Phase p) {
    phase.store(static_cast<int>(p), std::memory_order_relaxed);
    phaseSinceNs.store(NowNs(), std::memory_order_relaxed);
  }
  Phase CurrentPhase() const { return static_cast<Phase>(phase.load(std::memory_order_relaxed)); }

  // Also the key under which the table files the connection, so it must not change while the
  // connection is listed.
  const std::string client;
  std::atomic<int> phase{static_cast<int>(Phase::Idle)};
  std::atomic<int64_t> phaseSinceNs{NowNs()};
};

// Holds weak references, so being listed never keeps a connection alive; its pending handlers do
// that. The raw pointers stay usable under the mutex because a connection's destructor first calls
// Remove, which needs the same mutex, before its base members go. `all` and `byClient` must change
// together.
class ConnectionTable {
 public:
  // Zero means no cap. The values are written without the lock, so set them before the first
  // connection is accepted.
  void SetCaps(size_t total, size_t perClient) {
    maxTotal = total;
    maxPerClient = perClient;
  }

  // Takes a new connection in, making room by closing the oldest idle one (then the oldest still
  // reading its header) where a cap is reached; false when there is no room.
  bool Admit(const std::shared_ptr<ConnectionBase>& c) {
    std::lock_guard lock(mutex);
    // The client's own cap is settled first, at the expense of that client's connections only.
    // With a cap of 1, the eviction empties and erases the client's entry, so `it` is dead
    // afterwards and byClient[...] below makes a new one.
    if (maxPerClient > 0) {
      const auto it = byClient.find(c->client);
      if (it != byClient.end() && it->second.size() >= maxPerClient && !EvictOne(it->second)) return false;
    }
    // An eviction just above has already lowered the total: with 100 of 100 open, it leaves 99 and
    // nobody else is closed.
    if (maxTotal > 0 && all.size() >= maxTotal && !EvictOne(AllSet())) return false;
    all.emplace(c.get(), c);
    byClient[c->client].insert(c.get());
    return true;
  }

  void Remove(ConnectionBase* c) {
    std::lock_guard lock(mutex);
    RemoveLocked(c);
  }

  // When the process is out of file descriptors.
  bool EvictOldestIdle() {
    std::lock_guard lock(mutex);
    return EvictOne(AllSet());
  }

  template <typename F>
  void ForEach(F f) {
    // Strong references are collected under the lock but used and released outside it. Dropping
    // the last one runs the connection's destructor, which calls Remove and would lock this
    // non-recursive mutex a second time.
    std::vector<std::shared_ptr<ConnectionBase>> alive;
    {
      std::lock_guard lock(mutex);
      for (auto& [raw, weak] : all) {
        if (auto c = weak.lock()) alive.push_back(std::move(c));
      }
    }
    for (auto& c : alive) f(*c);
  }

  size_t Size() const {
    std::lock_guard lock(mutex);
    return all.size();
  }

 private:
  // Copies every key, so it costs time in proportion to the open connections while the caller
  // holds the mutex; it is needed only when the total cap is reached or descriptors run out.
  std::unordered_set<ConnectionBase*> AllSet() const {
    std::unordered_set<ConnectionBase*> s;
    s.reserve(all.size());
    for (const auto& item : all) s.insert(item.first);
    return s;
  }

  // Needs the mutex held. Eviction, Close and the destructor may all call it for the same
  // connection; the first call removes it and the others return at the first line. Empty client
  // sets are erased, so `byClient` does not grow with every address ever seen.
  void RemoveLocked(ConnectionBase* c) {
    if (all.erase(c) == 0) return;
    const auto it = byClient.find(c->client);
    if (it == byClient.end()) return;
    it->second.erase(c);
    if (it->second.empty()) byClient.erase(it);
  }

  // Picks the oldest idle connection of `among`, else the oldest one still in its header, takes it
  // out of the table at once (so it is not counted or picked again) and has it closed.
  bool EvictOne(const std::unordered_set<ConnectionBase*>& among) {
    ConnectionBase* victim = nullptr;
    // Header is tried only when no connection is idle: one idle since 50 goes before one in its
    // header since 10. Connections in Body, Handle or Write are not candidates, so a full table of
    // busy ones yields false.
    for (Phase wanted : {Phase::Idle, Phase::Header}) {
      int64_t oldest = std::numeric_limits<int64_t>::max();
      for (ConnectionBase* c : among) {
        if (c->CurrentPhase() != wanted) continue;
        const int64_t since = c->phaseSinceNs.load(std::memory_order_relaxed);
        if (since < oldest) {
          oldest = since;
          victim = c;
        }
      }
      if (victim) break;
    }
    if (!victim) return false;
    const auto it = all.find(victim);
    // Null when the connection is already being destroyed; taking it out still makes room.
    // CloseSoon only posts, so calling it with the mutex held cannot run Close, and its Remove,
    // right here.
    std::shared_ptr<ConnectionBase> alive = it == all.end() ? nullptr : it->second.lock();
    RemoveLocked(victim);
    if (alive) alive->CloseSoon();
    return true;
  }

  mutable std::mutex mutex;
  std::unordered_map<ConnectionBase*, std::weak_ptr<ConnectionBase>> all;
  std::unordered_map<std::string, std::unordered_set<ConnectionBase*>> byClient;
  size_t maxTotal = 0;
  size_t maxPerClient = 0;
};

// ---------------------------------------------------------------------------------------------

struct HttpCore::Impl {
  // In this order: what the connections use outlives the I/O contexts whose handlers hold them.
  HttpCoreOptions options;
  HttpHandlers handlers;
  // Empty for plain HTTP; its presence decides in OnAccepted which stream type a connection gets.
  std::optional<net::ssl::context> tls;
  ConnectionTable table;
  size_t maxConnections = 0;
  // One thread runs each context, so a connection's handlers never overlap and its plain members
  // need no lock.
  std::vector<std::unique_ptr<net::io_context>> contexts;
  // Keep run() from returning while a context has nothing to do; Stop releases them.
  std::vector<net::executor_work_guard<net::io_context::executor_type>> guards;
  // The acceptor and the retry timer both belong to context 0 and are declared after `contexts`,
  // so they are destroyed before it.
  std::optional<tcp::acceptor> acceptor;
  std::optional<net::steady_timer> retry;
  std::atomic<size_t> nextContext{0};
  std::atomic<bool> stopped{false};
  std::once_flag stopOnce;

  void Accept();
  void OnAccepted(const beast::error_code& ec, tcp::socket socket);
  template <typename Stream>
  void Launch(tcp::socket socket, const std::string& client);
};

namespace {

template <typename Stream>
class Connection : public ConnectionBase {
 public:
  static constexpr bool TLS = !std::is_same_v<Stream, beast::tcp_stream>;

  template <typename... Args>
  Connection(HttpCore::Impl& core, std::string client, Args&&... args)
      : ConnectionBase(std::move(client)), core(core), stream(std::forward<Args>(args)...) {}

  // Covers connections that never went through Close, such as those whose handlers are dropped
  // together with their context. For one already removed, or refused by Admit, this does nothing.
  ~Connection() override { core.table.Remove(this); }

  void Start() {
    if constexpr (TLS) {
      // The handshake runs as Header phase and under the header timeout, so a client that stalls
      // in it is timed out and can be evicted like one that stalls in its header.
      SetPhase(Phase::Header);
      Lowest().expires_after(core.options.headerTimeout);
      stream.async_handshake(net::ssl::stream_base::server, [self = Self()](const beast::error_code& ec) {
        if (ec) return self->Close();
        self->NextRequest();
      });
    } else {
      NextRequest();
    }
  }

  // Starts the connection on its own I/O thread.
  void Begin() {
    // OnAccepted runs on context 0, while the stream may belong to another context; from this post
    // on, only that context's thread works on the connection.
    net::post(stream.get_executor(), [self = Self()] { self->Start(); });
  }

  void CloseSoon() override {
    net::post(stream.get_executor(), [self = Self()] { self->Close(); });
  }

  void StopSoon() override {
    net::post(stream.get_executor(), [self = Self()] {
      // Set on the connection's thread, hence a plain bool. A request still sending its body is
      // closed unanswered; in Handle or Write the flag makes Respond announce the close, or
      // NextRequest carry it out.
      self->stopping = true;
      const Phase p = self->CurrentPhase();
      if (p == Phase::Idle || p == Phase::Header || p == Phase::Body) self->Close();
    });
  }

 private:
  // Every asynchronous handler captures this, which keeps the object alive while an operation is
  // pending. It works only on an object owned by a shared_ptr, so not in the constructor; Launch
  // makes it that way.
  std::shared_ptr<Connection> Self() { return std::static_pointer_cast<Connection>(shared_from_this()); }
  beast::tcp_stream& Lowest() { return beast::get_lowest_layer(stream); }

  void NextRequest() {
    if (stopping || closed) return Close();
    // A Beast parser handles one message, so each request gets a new one.
    parser.emplace();
    parser->header_limit(static_cast<std::uint32_t>(core.options.headerLimit));
    // Lifted for now: Beast checks Content-Length against its limit as the header ends, and its
    // default would refuse a large upload before OnHeader has asked the application.
    parser->body_limit(std::numeric_limits<std::uint64_t>::max());
    request = HttpRequest{};
    request.client = client;
    headerDone = false;
    head = false;
    version = 11;
    // Bytes left in the buffer are the start of a pipelined request. Waiting for a read could then
    // hang, as the client may have nothing more to send, so they are parsed at once.
    if (buffer.size() == 0) {
      SetPhase(Phase::Idle);
      // A body read asks for 64 KiB at a time; giving a large buffer back here keeps waiting
      // connections small.
      if (buffer.capacity() > 16 * 1024) buffer.shrink_to_fit();
      Lowest().expires_after(core.options.idleTimeout);
      Read();
    } else {
      StartHeaderClock();
      Parse();
    }
  }

  void StartHeaderClock() {
    SetPhase(Phase::Header);
    // A fixed deadline for the whole header: a client sending one byte at a time does not extend
    // it.
    requestStart = SteadyClock::now();
    Lowest().expires_at(requestStart + core.options.headerTimeout);
  }

  // A body (or an answer) may take the grace period plus a second per minRate bytes.
  SteadyClock::duration RateAllowance(size_t bytes) const {
    // A configured rate of 0 counts as 1, which avoids dividing by zero. With a rate of 1000, 5000
    // bytes add 5000 * 1000 / 1000 = 5000 ms to the grace period.
    const size_t rate = std::max<size_t>(1, core.options.minRate);
    return core.options.bodyTimeout + std::chrono::milliseconds(bytes * 1000 / rate);
  }

  void Read() {
    const size_t chunk = CurrentPhase() == Phase::Body ? 64 * 1024 : 8 * 1024;
    stream.async_read_some(buffer.prepare(chunk), [self = Self()](const beast::error_code& ec, size_t n) {
      self->OnRead(ec, n);
    });
  }

  void OnRead(const beast::error_code& ec, size_t n) {
    // A timeout, the client's end of stream and a closed socket all arrive here as an error.
    if (ec || closed) return Close();
    buffer.commit(n);
    const Phase p = CurrentPhase();
    if (p == Phase::Idle) {
      // The first bytes of a request end the idle wait and start the header clock.
      StartHeaderClock();
    } else if (p == Phase::Body) {
      bodyBytes += n;
      // Counted from the start of the body, not from now, so the deadline moves only as far as the
      // bytes received have earned.
      Lowest().expires_at(bodyStart + RateAllowance(bodyBytes));
    } else if (p == Phase::Closing) {
      // Lingering after a closing answer: what comes is dropped.
      lingered += n;
      buffer.consume(buffer.size());
      if (lingered > LINGER_BYTES) return Close();
      // The deadline set in Shutdown is not renewed, so all the lingering reads together share the
      // two seconds.
      return Read();
    }
    Parse();
  }

  void Parse() {
    beast::error_code ec;
    while (true) {
      if (!headerDone) {
        // Until OnHeader turns eager on, the parser stops at the end of the header; that lets the
        // application answer before any body byte is parsed.
        const size_t used = parser->put(buffer.data(), ec);
        buffer.consume(used);
        if (ec == http::error::need_more) return Read();
        if (ec) return Refuse(ec);
        if (!parser->is_header_done()) return Read();
        headerDone = true;
        if (!OnHeader()) return;
        continue;
      }
      // True at once for a request without a body. What remains in the buffer belongs to the next
      // request and stays there.
      if (parser->is_done()) return Dispatch();
      if (buffer.size() == 0) return Read();
      const size_t used = parser->put(buffer.data(), ec);
      buffer.consume(used);
      if (ec == http::error::need_more) {
        // Consuming nothing means the parser holds an incomplete piece, such as a chunk header cut
        // in two, so more bytes are needed even though the buffer is not empty. Otherwise what is
        // left is worth another try.
        if (buffer.size() == 0 || used == 0) return Read();
        continue;
      }
      if (ec) return Refuse(ec);
    }
  }

  // The header is in: the application may refuse the request before its body is read.
  bool OnHeader() {
    // Returns false when Parse must stop: either an answer is being written or the 100 Continue
    // write will call Parse again. The strings are copied because the request is later moved to
    // the handler and the parser is replaced.
    auto& m = parser->get();
    request.method = std::string(m.method_string());
    request.target = std::string(m.target());
    const size_t q = request.target.find('?');
    // Split before decoding, so an encoded question mark stays in the path. For "/a%20b?x=1" the
    // decoder gets "/a%20b" and the query stays "x=1" as sent; without a '?', `q` is npos and the
    // whole target is the path.
    request.path = DecodeTargetPath(std::string_view(request.target).substr(0, q));
    if (q != std::string::npos) request.query = request.target.substr(q + 1);
    request.authorization = std::string(m[http::field::authorization]);
    request.hasTransferEncoding = m.count(http::field::transfer_encoding) > 0;
    if (const auto length = parser->content_length()) request.contentLength = *length;
    version = m.version();
    head = m.method() == http::verb::head;
    // Stays unlimited unless the application lowers it through the reference it is given.
    size_t limit = std::numeric_limits<size_t>::max();
    if (core.handlers.onHeader) {
      if (std::optional<HttpAnswer> early = core.handlers.onHeader(request, limit)) {
        // The body is left unread, so its bytes would be taken for the next request if the
        // connection were kept.
        keepAlive = false;
        Respond(std::move(*early));
        return false;
      }
    }
    if (request.contentLength && *request.contentLength > limit) {
      keepAlive = false;
      Respond(core.handlers.onBadRequest(413, request));
      return false;
    }
    // Must be set before any body byte is parsed. It catches chunked bodies, which announce no
    // length: the parser fails with body_limit once they pass it, and Refuse answers 413.
    parser->body_limit(static_cast<std::uint64_t>(limit));
    parser->eager(true);
    if (parser->is_done()) return true;
    SetPhase(Phase::Body);
    bodyStart = SteadyClock::now();
    // Body bytes that came in the same read as the header count towards the allowance too.
    bodyBytes = buffer.size();
    Lowest().expires_at(bodyStart + RateAllowance(bodyBytes));
    if (IEquals(m[http::field::expect], "100-continue")) {
      // The client may hold its body back until it sees this line, so reading goes on only after
      // the write. The array is static and outlives the operation; the minus 1 leaves out its
      // terminating NUL.
      net::async_write(stream, net::buffer(CONTINUE_100, sizeof CONTINUE_100 - 1),
                       [self = Self()](const beast::error_code& ec, size_t) {
                         if (ec) return self->Close();
                         self->Parse();
                       });
      return false;
    }
    return true;
  }

  // After a parse error the start of the next request is unknown, so the connection cannot be
  // kept. If the header itself failed, the request passed on holds little more than the client's
  // address.
  void Refuse(const beast::error_code& ec) {
    const int status = ec == http::error::header_limit ? 431 : ec == http::error::body_limit ? 413 : 400;
    keepAlive = false;
    Respond(core.handlers.onBadRequest(status, request));
  }

  void Dispatch() {
    SetPhase(Phase::Handle);
    // No time limit while the application works. No read is pending either, so a client that
    // leaves meanwhile is not noticed until later.
    Lowest().expires_never();
    keepAlive = parser->keep_alive();
    requestStart = SteadyClock::now();
    request.body = std::move(parser->get().body());
    // Copied for the log, because the request is moved into the handler below.
    logMethod = request.method;
    logTarget = request.target;
    // Keeps this context running until the reply arrives, even after Stop has released its own
    // guards; otherwise the posted answer might find no thread to run it.
    auto guard = net::make_work_guard(stream.get_executor());
    HttpHandlers::Reply reply = [self = Self(), guard = std::move(guard)](HttpAnswer answer) mutable {
      auto executor = self->stream.get_executor();
      // Posting lets the handler reply from any thread. The reply gives its reference away here,
      // so it may be called only once; the guard goes after the post, so the context has work
      // throughout.
      net::post(executor, [self = std::move(self), answer = std::move(answer)]() mutable {
        self->Respond(std::move(answer));
      });
      guard.reset();
    };
    try {
      core.handlers.onRequest(std::move(request), std::move(reply));
    } catch (const std::exception& e) {
      std::cerr << "jamgrid-server: request handler failed: " << e.what() << std::endl;
      // The client gets no answer, only a closed connection; a reply that was posted before the
      // throw finds `closed` set in Respond and is dropped.
      Close();
    }
  }

  void Respond(HttpAnswer answer) {
    if (closed) return;
    // Empty when the request was answered without reaching Dispatch, by OnHeader or Refuse;
    // `request` has not been moved from in that case.
    if (logMethod.empty()) {
      logMethod = request.method;
      logTarget = request.target;
    }
    if (stopping) keepAlive = false;
    std::vector<std::pair<std::string, std::string>> fields;
    fields.reserve(answer.headers.size() + 3);
    bool hasContentType = false;
    for (auto& [name, value] : answer.headers) {
      // The application can ask for a close, but its Connection field is not copied: the one
      // header that may go out is written below, from `keepAlive`.
      if (IEquals(name, "Connection")) {
        if (IEquals(value, "close")) keepAlive = false;
        continue;
      }
      if (IEquals(name, "Content-Type")) hasContentType = true;
      fields.emplace_back(std::move(name), std::move(value));
    }
    if (!hasContentType && !answer.contentType.empty()) fields.emplace_back("Content-Type", answer.contentType);
    if (!keepAlive) {
      fields.emplace_back("Connection", "close");
    } else if (version < 11) {
      // Persistence is the default in HTTP/1.1 but not in 1.0, so an older client has to be told.
      fields.emplace_back("Connection", "keep-alive");
    }
    const size_t size = answer.body.size();
    fields.emplace_back("Content-Length", std::to_string(size));
    // In name order, as the answers have always been.
    std::stable_sort(fields.begin(), fields.end(), [](const auto& a, const auto& b) { return ILess(a.first, b.first); });
    response.emplace(static_cast<http::status>(answer.status), 11);
    // insert, unlike set, keeps repeated names such as several Set-Cookie fields, and the stable
    // sort above leaves them in the order given.
    for (auto& [name, value] : fields) response->insert(name, value);
    status = answer.status;
    // HEAD: the length of the answer a GET would get, and no body.
    if (!head) response->body() = std::move(answer.body);
    SetPhase(Phase::Write);
    Lowest().expires_after(RateAllowance(size));
    // The write refers to `response` until it completes, which is why it is a member and is reset
    // only in OnWritten.
    http::async_write(stream, *response, [self = Self()](const beast::error_code& ec, size_t) { self->OnWritten(ec); });
  }

  void OnWritten(const beast::error_code& ec) {
    if (!ec && core.handlers.onAnswered) {
      HttpRequest logged;
      logged.method = std::move(logMethod);
      logged.target = std::move(logTarget);
      logged.client = client;
      const double ms = std::chrono::duration<double, std::milli>(SteadyClock::now() - requestStart).count();
      core.handlers.onAnswered(logged, status, ms);
    }
    // Moving leaves the strings in an unspecified state; Respond relies on empty() to tell whether
    // Dispatch has filled them for the next request.
    logMethod.clear();
    logTarget.clear();
    response.reset();
    if (ec) return Close();
    if (!keepAlive) return Shutdown();
    NextRequest();
  }

  // After a closing answer: TLS says close_notify; plain TCP stops sending and reads what is left
  // for a moment, so the client reads the answer instead of a reset.
  void Shutdown() {
    SetPhase(Phase::Closing);
    Lowest().expires_after(LINGER);
    if constexpr (TLS) {
      stream.async_shutdown([self = Self()](const beast::error_code&) { self->Close(); });
    } else {
      beast::error_code ignored;
      Lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
      buffer.consume(buffer.size());
      // Ends in OnRead: at the client's end of stream, the deadline or the byte cap.
      Read();
    }
  }

  // Runs once; later calls return at the test. Closing the socket makes pending operations
  // complete with an error, and their handlers come back here harmlessly. Leaving the table now
  // frees the place under the caps before the last reference is gone.
  void Close() {
    if (closed) return;
    closed = true;
    SetPhase(Phase::Closing);
    beast::error_code ignored;
    Lowest().socket().shutdown(tcp::socket::shutdown_both, ignored);
    Lowest().close();
    core.table.Remove(this);
  }

  HttpCore::Impl& core;
  Stream stream;
  beast::flat_buffer buffer;
  std::optional<http::request_parser<http::string_body>> parser;
  std::optional<http::response<http::string_body>> response;
  HttpRequest request;
  std::string logMethod, logTarget;
  SteadyClock::time_point requestStart{}, bodyStart{};
  size_t bodyBytes = 0;
  size_t lingered = 0;
  unsigned version = 11;
  int status = 0;
  bool head = false;
  bool headerDone = false;
  bool keepAlive = true;
  bool stopping = false;
  bool closed = false;
};

}  // namespace

void HttpCore::Impl::Accept() {
  if (stopped) return;
  // Deals connections out in turn: with 4 contexts they go to 0, 1, 2, 3, 0 and so on. The socket
  // is tied to the chosen context, while the completion handler runs on the acceptor's, context 0.
  net::io_context& ctx = *contexts[nextContext.fetch_add(1, std::memory_order_relaxed) % contexts.size()];
  acceptor->async_accept(ctx.get_executor(), [this](const beast::error_code& ec, auto socket) {
    OnAccepted(ec, tcp::socket(std::move(socket)));
  });
}

void HttpCore::Impl::OnAccepted(const beast::error_code& ec, tcp::socket socket) {
  if (ec == net::error::operation_aborted || stopped) return;
  if (ec) {
    // Out of descriptors: make room by closing the oldest idle connection, then try again shortly.
    if (ec == net::error::no_descriptors || ec.value() == ENFILE || ec == net::error::no_buffer_space ||
        ec == net::error::no_memory) {
      table.EvictOldestIdle();
      // The eviction has only posted its close, so the descriptor is not free yet; trying again at
      // once would fail in a tight loop.
      retry->expires_after(std::chrono::milliseconds(20));
      retry->async_wait([this](const beast::error_code& e) {
        if (!e) Accept();
      });
      return;
    }
    return Accept();
  }
  beast::error_code ignored;
  socket.set_option(tcp::no_delay(true), ignored);
  net::ip::address address = socket.remote_endpoint(ignored).address();
  // An IPv6 listener that also takes IPv4 reports such clients in mapped form. Turning it back
  // gives one client one name for the per-client cap and the log.
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    address = net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6());
  }
  const std::string client = address.to_string(ignored);
  if (tls) {
    Launch<beast::ssl_stream<beast::tcp_stream>>(std::move(socket), client);
  } else {
    Launch<beast::tcp_stream>(std::move(socket), client);
  }
  Accept();
}

template <typename Stream>
void HttpCore::Impl::Launch(tcp::socket socket, const std::string& client) {
  std::shared_ptr<Connection<Stream>> c;
  if constexpr (Connection<Stream>::TLS) {
    c = std::make_shared<Connection<Stream>>(*this, client, std::move(socket), *tls);
  } else {
    c = std::make_shared<Connection<Stream>>(*this, client, std::move(socket));
  }
  // Admitted before it starts, so the connection is counted before it can read anything.
  if (!table.Admit(c)) return;  // no room: the socket closes with `c`
  c->Begin();
}

HttpCore::HttpCore(HttpCoreOptions options, HttpHandlers handlers) : impl(std::make_unique<Impl>()) {
  impl->options = std::move(options);
  impl->handlers = std::move(handlers);
  const HttpCoreOptions& o = impl->options;
  // Both or neither: with only one of them set, starting as plain HTTP would hide the mistake.
  if (o.tlsCert.empty() != o.tlsKey.empty()) throw std::runtime_error("HTTPS needs both a certificate and a key");
  if (!o.tlsCert.empty()) {
    impl->tls.emplace(net::ssl::context::tls_server);
    SSL_CTX* ctx = impl->tls->native_handle();
    impl->tls->set_options(net::ssl::context::default_workarounds | net::ssl::context::no_sslv2 |
                           net::ssl::context::no_sslv3 | net::ssl::context::no_tlsv1 |
                           net::ssl::context::no_tlsv1_1 | net::ssl::context::single_dh_use |
                           net::ssl::context::no_compression);
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_options(ctx, SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_NO_RENEGOTIATION);
    // Stops at the first failure. The key check comes last, as it compares the key with the
    // certificate loaded before it.
    const bool loaded = SSL_CTX_set_cipher_list(ctx, TLS12_CIPHERS) == 1 &&
                        SSL_CTX_set_ciphersuites(ctx, TLS13_SUITES) == 1 &&
                        SSL_CTX_use_certificate_chain_file(ctx, o.tlsCert.c_str()) == 1 &&
                        SSL_CTX_use_PrivateKey_file(ctx, o.tlsKey.c_str(), SSL_FILETYPE_PEM) == 1 &&
                        SSL_CTX_check_private_key(ctx) == 1;
    if (!loaded) {
      throw std::runtime_error("cannot load the TLS certificate " + o.tlsCert + " with the key " + o.tlsKey);
    }
  }
  const int threads = o.ioThreads > 0 ? o.ioThreads : UsableCores();
  for (int i = 0; i < threads; ++i) {
    impl->contexts.push_back(std::make_unique<net::io_context>(1));
    impl->guards.push_back(net::make_work_guard(*impl->contexts.back()));
  }
  impl->retry.emplace(*impl->contexts[0]);
  // Each connection is one descriptor; the rest of the process keeps a few.
  rlimit r{};
  uint64_t files = getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur != RLIM_INFINITY ? r.rlim_cur : 1u << 20;
  // A limit of 1024 leaves 1024 - 128 = 896 connections; one of 200 is too small for the reserve
  // and is halved to 100. A configured cap can lower this room but not exceed it, so 5000 becomes
  // 896.
  const uint64_t room = files > RESERVED_FILES * 2 ? files - RESERVED_FILES : files / 2;
  impl->maxConnections = o.maxConnections > 0 ? std::min<uint64_t>(o.maxConnections, room) : room;
  impl->table.SetCaps(impl->maxConnections, o.maxConnectionsPerClient);
}

HttpCore::~HttpCore() {
  // Stop does not wait for the I/O threads, so Run must have returned before the object is
  // destroyed.
  Stop();
}

int HttpCore::Bind() {
  const HttpCoreOptions& o = impl->options;
  const std::string where = o.host + ":" + std::to_string(o.port);
  beast::error_code ec;
  net::ip::address address = net::ip::make_address(o.host == "localhost" ? "127.0.0.1" : o.host, ec);
  if (ec) {
    // A host name: its first address.
    tcp::resolver resolver(*impl->contexts[0]);
    // A blocking lookup, made before anything is served.
    const auto found = resolver.resolve(o.host, std::to_string(o.port), ec);
    if (ec || found.empty()) throw std::runtime_error("cannot listen on " + where + ": unknown host");
    address = found.begin()->endpoint().address();
  }
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(o.port));
  tcp::acceptor& a = impl->acceptor.emplace(*impl->contexts[0]);
  a.open(endpoint.protocol(), ec);
  // Each step runs only if the ones before it succeeded, so `ec` keeps the first failure for the
  // message at the end.
  if (!ec) {
    // SO_REUSEADDR only (binding over connections in TIME_WAIT); never SO_REUSEPORT, so a second
    // server on a port in use fails here instead of sharing it.
    a.set_option(net::socket_base::reuse_address(true), ec);
  }
  if (!ec && address.is_v6()) a.set_option(net::ip::v6_only(false), ec);
  if (!ec) a.bind(endpoint, ec);
  if (ec == net::error::address_in_use) {
    throw std::runtime_error("cannot listen on " + where + ": the port is in use (is another jamgrid-server running?)");
  }
  if (!ec) a.listen(MaxListenBacklog(), ec);
  if (ec) throw std::runtime_error("cannot listen on " + where + ": " + ec.message());
  // Only queues the first accept; clients that connect before Run wait in the listen backlog.
  impl->Accept();
  // Asked of the socket, so with a configured port of 0 the caller learns which port the system
  // chose.
  return a.local_endpoint().port();
}

void HttpCore::Run() {
  std::vector<std::thread> threads;
  // The calling thread drives context 0 itself, so Run blocks until Stop has been called and the
  // last connections are done.
  for (size_t i = 1; i < impl->contexts.size(); ++i) {
    threads.emplace_back([ctx = impl->contexts[i].get()] {
      // An exception from a handler leaves run() with work still queued. Entering it again keeps
      // the context's other connections served; a normal return means there is no work left.
      while (true) {
        try {
          ctx->run();
          return;
        } catch (const std::exception& e) {
          std::cerr << "jamgrid-server: I/O thread: " << e.what() << std::endl;
        }
      }
    });
  }
  while (true) {
    try {
      impl->contexts[0]->run();
      break;
    } catch (const std::exception& e) {
      std::cerr << "jamgrid-server: I/O thread: " << e.what() << std::endl;
    }
  }
  for (auto& t : threads) t.join();
}

void HttpCore::Stop() {
  // May be called from any thread and more than once; the destructor calls it as well. The
  // contexts are not stopped outright, so answers in progress still go out.
  std::call_once(impl->stopOnce, [this] {
    impl->stopped = true;
    // The acceptor and the timer are used on context 0's thread, and Asio objects must not be
    // touched from two threads at once.
    net::post(*impl->contexts[0], [impl = impl.get()] {
      beast::error_code ignored;
      if (impl->acceptor) impl->acceptor->close(ignored);
      impl->retry->cancel();
    });
    impl->table.ForEach([](ConnectionBase& c) { c.StopSoon(); });
    // Released last, when the closing work is already queued, so no context runs dry before it has
    // seen that work.
    for (auto& g : impl->guards) g.reset();
  });
}

bool HttpCore::IsHttps() const { return impl->tls.has_value(); }
int HttpCore::IoThreads() const { return static_cast<int>(impl->contexts.size()); }
size_t HttpCore::MaxConnections() const { return impl->maxConnections; }
// Counts the table's entries: an evicted connection leaves the count at once, before its socket is
// closed.
size_t HttpCore::OpenConnections() const { return impl->table.Size(); }

}  // namespace jamgrid::server
