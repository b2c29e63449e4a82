// An HTTP proxy on loopback that passes requests to a real server (jamgrid-server) and spoils
// the answers on demand: late, cut in the middle of the body, a 5xx, garbage, a body far larger
// than anything the game reads, no answer at all, or a Date header a day or a year off. The
// fault can change at any time; the next request meets the new one. One request per connection
// (answers say "Connection: close"), one thread per connection, all of them loopback only and
// stopped with the proxy.
//
//   testsupport::JamgridServerProcess server;
//   testsupport::FaultProxy proxy(server.Port());
//   proxy.Set(testsupport::Fault::Hang);      // settings point at proxy.Url()
//
// Header-only, like ServerProcesses.h.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <list>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace jamgrid::testsupport {

enum class Fault {
  None,         // passed on as it is
  Delay,        // passed on after DelaySeconds
  CutMidBody,   // the headers and half the body, then the connection closes
  ServerError,  // 503 with a Date header and a short text, the server not asked
  Garbage,      // 200 with a Date header and a body that is no JSON at all
  HugeBody,     // 200 streaming HugeBytes without a length, until the client gives up
  Hang,         // the request is read and never answered
  WrongDate,    // passed on with the Date header moved by DateOffset
};

inline const char* FaultName(Fault f) {
  switch (f) {
    case Fault::None: return "none";
    case Fault::Delay: return "delay";
    case Fault::CutMidBody: return "cut mid-body";
    case Fault::ServerError: return "503";
    case Fault::Garbage: return "garbage";
    case Fault::HugeBody: return "huge body";
    case Fault::Hang: return "hang";
    case Fault::WrongDate: return "wrong Date";
  }
  return "?";
}

class FaultProxy {
 public:
  explicit FaultProxy(int upstreamPort) : upstream(upstreamPort) {
    listener = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listener, 64) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      if (listener >= 0) close(listener);
      throw std::runtime_error("the fault proxy cannot listen on loopback");
    }
    port = ntohs(addr.sin_port);
    acceptor = std::thread([this] { AcceptLoop(); });
  }
  ~FaultProxy() {
    stop = true;
    acceptor.join();
    std::lock_guard<std::mutex> lock(mutex);
    for (std::thread& t : workers) t.join();
    close(listener);
  }
  FaultProxy(const FaultProxy&) = delete;
  FaultProxy& operator=(const FaultProxy&) = delete;

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }
  void Set(Fault f) { fault = f; }
  Fault Current() const { return fault; }

  std::atomic<double> DelaySeconds{3};
  std::atomic<long long> DateOffsetSeconds{25 * 3600};
  std::atomic<long long> HugeBytes{100LL * 1024 * 1024};
  // Requests read, and the most body bytes one HugeBody answer got written before its client
  // stopped reading (long before HugeBytes when the client caps what it takes).
  std::atomic<int> Requests{0};
  std::atomic<long long> HugeBytesSent{0};
  // Requests whose path starts with this prefix, counted apart (the time source's, say).
  std::atomic<int> CountedRequests{0};
  std::string CountedPrefix = "/robots.txt";

 private:
  // Waits for `fd` to be readable (or writable) in short steps, so a stop is never missed.
  bool WaitFor(int fd, short events, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!stop && std::chrono::steady_clock::now() < end) {
      pollfd p{fd, events, 0};
      const int r = poll(&p, 1, 20);
      if (r > 0) return true;
      if (r < 0 && errno != EINTR) return false;
    }
    return false;
  }
  bool SendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
      if (!WaitFor(fd, POLLOUT, 5)) return false;
      const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
      if (n <= 0) return false;
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }
  bool SendAll(int fd, const std::string& s) { return SendAll(fd, s.data(), s.size()); }
  void Pause(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!stop && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  static std::string HttpDate(long long offsetSeconds) {
    const std::time_t t = std::time(nullptr) + offsetSeconds;
    std::tm tm{};
    gmtime_r(&t, &tm);
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[tm.tm_wday], tm.tm_mday,
                  months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
  }

  static size_t HeadEnd(const std::string& s) {
    const size_t at = s.find("\r\n\r\n");
    return at == std::string::npos ? std::string::npos : at + 4;
  }
  static long long ContentLength(const std::string& head) {
    std::string lower = head;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t at = lower.find("\r\ncontent-length:");
    return at == std::string::npos ? 0 : std::atoll(head.c_str() + at + 17);
  }
  // The head with every header named `name` taken out.
  static std::string WithoutHeader(const std::string& head, const std::string& name) {
    std::string out;
    size_t start = 0;
    while (start < head.size()) {
      size_t end = head.find("\r\n", start);
      if (end == std::string::npos) end = head.size();
      const std::string line = head.substr(start, end - start);
      const bool match = line.size() > name.size() && line[name.size()] == ':' &&
                         strncasecmp(line.c_str(), name.c_str(), name.size()) == 0;
      if (!match && !line.empty()) out += line + "\r\n";
      start = end + 2;
    }
    return out;
  }

  void AcceptLoop() {
    while (!stop) {
      if (!WaitFor(listener, POLLIN, 0.1)) continue;
      const int client = accept(listener, nullptr, nullptr);
      if (client < 0) continue;
      std::lock_guard<std::mutex> lock(mutex);
      workers.emplace_back([this, client] {
        Serve(client);
        close(client);
      });
    }
  }

  void Serve(int client) {
    std::string request;
    char buf[65536];
    while (HeadEnd(request) == std::string::npos) {
      if (!WaitFor(client, POLLIN, 10)) return;
      const ssize_t n = recv(client, buf, sizeof buf, 0);
      if (n <= 0) return;
      request.append(buf, static_cast<size_t>(n));
    }
    const size_t headEnd = HeadEnd(request);
    const long long length = ContentLength(request.substr(0, headEnd));
    while (static_cast<long long>(request.size() - headEnd) < length) {
      if (!WaitFor(client, POLLIN, 10)) return;
      const ssize_t n = recv(client, buf, sizeof buf, 0);
      if (n <= 0) return;
      request.append(buf, static_cast<size_t>(n));
    }
    ++Requests;
    const size_t pathStart = request.find(' ') + 1;
    if (request.compare(pathStart, CountedPrefix.size(), CountedPrefix) == 0) ++CountedRequests;
    const Fault f = fault;
    if (f == Fault::Hang) {
      // Until the client gives up (or the proxy stops).
      while (!stop) {
        if (WaitFor(client, POLLIN, 0.1) && recv(client, buf, sizeof buf, MSG_DONTWAIT) == 0) return;
      }
      return;
    }
    if (f == Fault::ServerError) {
      const std::string body = "the server is busy";
      SendAll(client, "HTTP/1.1 503 Service Unavailable\r\nDate: " + HttpDate(0) +
                          "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
                          "\r\nConnection: close\r\n\r\n" + body);
      return;
    }
    if (f == Fault::Garbage) {
      const std::string body = "\x8f\x01<html>%% not what you asked for {{{ \xff\xfe";
      SendAll(client, "HTTP/1.1 200 OK\r\nDate: " + HttpDate(0) + "\r\nContent-Type: application/json\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
      return;
    }
    if (f == Fault::HugeBody) {
      if (!SendAll(client, "HTTP/1.1 200 OK\r\nDate: " + HttpDate(0) +
                               "\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n"))
        return;
      std::string chunk(65536, 'x');
      long long sent = 0;
      while (sent < HugeBytes && !stop && SendAll(client, chunk)) {
        sent += static_cast<long long>(chunk.size());
        long long most = HugeBytesSent;
        while (sent > most && !HugeBytesSent.compare_exchange_weak(most, sent)) {
        }
      }
      return;
    }
    std::string answer = Forward(request, headEnd);
    if (answer.empty()) return;
    const size_t answerHeadEnd = HeadEnd(answer);
    if (f == Fault::WrongDate && answerHeadEnd != std::string::npos) {
      const std::string head = WithoutHeader(answer.substr(0, answerHeadEnd - 2), "Date");
      answer = head + "Date: " + HttpDate(DateOffsetSeconds) + "\r\n\r\n" + answer.substr(answerHeadEnd);
    }
    if (f == Fault::Delay) Pause(DelaySeconds);
    if (f == Fault::CutMidBody) {
      // Half the body (half the head when there is no body), then the connection closes.
      const size_t keep = answerHeadEnd == std::string::npos || answer.size() == answerHeadEnd
                              ? answer.size() / 2
                              : answerHeadEnd + (answer.size() - answerHeadEnd) / 2;
      SendAll(client, answer.data(), keep);
      return;
    }
    SendAll(client, answer);
  }

  // The request sent on to the server with "Connection: close", and its whole answer.
  std::string Forward(const std::string& request, size_t headEnd) {
    const int server = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(upstream));
    if (server < 0 || connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      if (server >= 0) close(server);
      return "";
    }
    const std::string head = WithoutHeader(request.substr(0, headEnd - 2), "Connection") + "Connection: close\r\n\r\n";
    std::string answer;
    if (SendAll(server, head + request.substr(headEnd))) {
      char buf[65536];
      while (WaitFor(server, POLLIN, 10)) {
        const ssize_t n = recv(server, buf, sizeof buf, 0);
        if (n <= 0) break;
        answer.append(buf, static_cast<size_t>(n));
      }
    }
    close(server);
    return answer;
  }

  const int upstream;
  int listener = -1;
  int port = 0;
  std::atomic<Fault> fault{Fault::None};
  std::atomic<bool> stop{false};
  std::thread acceptor;
  std::mutex mutex;
  std::list<std::thread> workers;
};

}  // namespace jamgrid::testsupport
