// What a runaway answer costs the game: a loopback server streams 100 MB without a length, and
// HttpTransfers takes it with the answer cap (4 MB, the default) or without one (0). Reports the
// bytes the client kept and how far its resident memory rose while the transfer ran.
//   build/bin/bench_http_bench
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "online/HttpTransfers.h"

namespace {

// Resident memory now, in bytes (Linux).
long long ResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long long kb = 0;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> kb;
      return kb * 1024;
    }
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

// Answers one request per connection with 200 and `bytes` of body, no length, then closes.
class FloodServer {
 public:
  explicit FloodServer(long long bytes) : bytes(bytes) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(fd, 8);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    thread = std::thread([this] { Serve(); });
  }
  ~FloodServer() {
    stop = true;
    shutdown(fd, SHUT_RDWR);
    close(fd);
    thread.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/flood"; }

 private:
  void Serve() {
    const std::string chunk(1 << 16, 'x');
    while (!stop) {
      const int c = accept(fd, nullptr, nullptr);
      if (c < 0) return;
      char buf[4096];
      recv(c, buf, sizeof buf, 0);
      const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n";
      send(c, head.data(), head.size(), MSG_NOSIGNAL);
      for (long long sent = 0; sent < bytes; sent += static_cast<long long>(chunk.size()))
        if (send(c, chunk.data(), chunk.size(), MSG_NOSIGNAL) <= 0) break;
      close(c);
    }
  }
  long long bytes;
  int fd = -1;
  int port = 0;
  std::atomic<bool> stop{false};
  std::thread thread;
};

void BM_RunawayAnswer(benchmark::State& state) {
  const size_t cap = static_cast<size_t>(state.range(0)) * 1024 * 1024;
  FloodServer server(100LL * 1024 * 1024);
  long long rise = 0, kept = 0;
  for (auto _ : state) {
    jamgrid::HttpTransfers transfers;
    const long long before = ResidentBytes();
    long long peak = before;
    auto response = transfers.Start({.Method = "GET", .Url = server.Url(), .Body = "", .Headers = {}},
                                    {.TimeoutSeconds = 60, .CaFile = "", .MaxAnswerBytes = cap});
    while (!response->Done) {
      transfers.Poll();
      peak = std::max(peak, ResidentBytes());
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    rise = peak - before;
    kept = static_cast<long long>(response->Body.size());
    if (cap > 0 && response->Error.empty()) state.SkipWithError("the capped answer did not fail");
  }
  state.counters["rss_rise_MB"] = static_cast<double>(rise) / (1024 * 1024);
  state.counters["body_kept_MB"] = static_cast<double>(kept) / (1024 * 1024);
}
// Argument: the cap in MB (0: none).
BENCHMARK(BM_RunawayAnswer)->Arg(4)->Arg(0)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
