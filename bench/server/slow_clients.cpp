// The load bench's slow clients: connections that hold a server without asking anything of it,
// on loopback, for a bounded time. Trickling ones send a request line and then one header line
// every --interval-ms, never finishing the header; idle ones connect and send nothing. Each that the
// server closes is opened again at once, so the server holds the full count throughout. Prints
// how many were open at the end and how often the server closed them.
#include <cstring>
#include <utility>

#include <CLI/CLI.hpp>
#include <boost/asio.hpp>

#include <chrono>
#include <iostream>
#include <memory>

namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

struct Counts {
  size_t open = 0;
  size_t closedByServer = 0;
  size_t failedConnects = 0;
};

class SlowClient : public std::enable_shared_from_this<SlowClient> {
 public:
  SlowClient(net::io_context& io, tcp::endpoint to, bool trickle, std::chrono::milliseconds interval, Counts& counts,
             const bool& stopping)
      : io(io), to(to), trickle(trickle), interval(interval), counts(counts), stopping(stopping), socket(io), timer(io) {}

  void Connect() {
    if (stopping) return;
    socket = tcp::socket(io);
    socket.async_connect(to, [self = shared_from_this()](boost::system::error_code ec) {
      if (ec) {
        ++self->counts.failedConnects;
        self->timer.expires_after(std::chrono::milliseconds(100));
        self->timer.async_wait([self](boost::system::error_code) { self->Connect(); });
        return;
      }
      ++self->counts.open;
      self->Watch();
      if (self->trickle) self->Send("GET /version HTTP/1.1\r\nHost: x\r\n");
    });
  }

 private:
  // A read that ends only when the server closes.
  void Watch() {
    socket.async_read_some(net::buffer(scratch), [self = shared_from_this()](boost::system::error_code ec, size_t) {
      if (!ec) return self->Watch();
      if (self->stopping) return;
      --self->counts.open;
      ++self->counts.closedByServer;
      self->timer.cancel();
      self->Connect();
    });
  }

  void Send(const char* text) {
    net::async_write(socket, net::buffer(text, std::strlen(text)),
                     [self = shared_from_this()](boost::system::error_code ec, size_t) {
                       if (ec) return;
                       self->timer.expires_after(self->interval);
                       self->timer.async_wait([self](boost::system::error_code e) {
                         if (!e && self->socket.is_open()) self->Send("X-Slow: 1\r\n");
                       });
                     });
  }

  net::io_context& io;
  tcp::endpoint to;
  bool trickle;
  std::chrono::milliseconds interval;
  Counts& counts;
  const bool& stopping;
  tcp::socket socket;
  net::steady_timer timer;
  char scratch[4096];
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Holds slow connections to a server on loopback for a bounded time.", "bench_server_slow"};
  int port = 0, trickling = 2000, idle = 1000, seconds = 10, intervalMs = 3000;
  app.add_option("--port", port, "the server's port on 127.0.0.1")->required();
  app.add_option("--trickling", trickling, "connections sending a header line every interval")->capture_default_str();
  app.add_option("--idle", idle, "connections sending nothing")->capture_default_str();
  app.add_option("--seconds", seconds, "how long to hold them")->check(CLI::Range(1, 600))->capture_default_str();
  app.add_option("--interval-ms", intervalMs, "between two header lines")->capture_default_str();
  CLI11_PARSE(app, argc, argv);
  net::io_context io(1);
  const tcp::endpoint to(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
  Counts counts;
  bool stopping = false;
  std::vector<std::shared_ptr<SlowClient>> clients;
  for (int i = 0; i < trickling + idle; ++i) {
    clients.push_back(std::make_shared<SlowClient>(io, to, i < trickling, std::chrono::milliseconds(intervalMs), counts,
                                                   stopping));
    clients.back()->Connect();
  }
  net::steady_timer end(io, std::chrono::seconds(seconds));
  end.async_wait([&](boost::system::error_code) {
    std::cout << "slow clients: " << counts.open << " of " << trickling + idle << " open at the end, closed by the server "
              << counts.closedByServer << " times, " << counts.failedConnects << " failed connects" << std::endl;
    stopping = true;
    io.stop();
  });
  io.run();
  return 0;
}
