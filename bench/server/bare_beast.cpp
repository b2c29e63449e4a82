// The load bench's ceiling: a bare Boost.Beast server on loopback that answers every request with
// a fixed 200, one io_context per core as jamgrid-server has, nothing else. Prints
// "listening on 127.0.0.1:PORT" and serves until SIGTERM or SIGINT.
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <iostream>
#include <memory>
#include <thread>
#include <vector>

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {

// Each pending read or write handler holds a shared_ptr to the session, and nothing else does.
// Read and Write start each other in turn, so a connection has one operation in flight; a handler
// that returns without starting the next drops the last reference, which destroys the stream and
// closes the socket.
class Session : public std::enable_shared_from_this<Session> {
 public:
  explicit Session(tcp::socket socket) : stream(std::move(socket)) {}
  void Read() {
    // Beast wants an empty message to read into. The buffer is not cleared, since it may already
    // hold the first bytes of the next request.
    request = {};
    http::async_read(stream, buffer, request, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return;
      self->Write();
    });
  }

 private:
  void Write() {
    response.emplace(http::status::ok, 11);
    response->set(http::field::content_type, "text/plain");
    response->body() = "ok\n";
    response->keep_alive(request.keep_alive());
    // Sets Content-Length from the body, so it has to come after the body is filled in; a client
    // on a kept-alive connection needs it to find the end of the answer.
    response->prepare_payload();
    http::async_write(stream, *response, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec || !self->response->keep_alive()) return;
      self->Read();
    });
  }

  beast::tcp_stream stream;
  beast::flat_buffer buffer;
  http::request<http::string_body> request;
  std::optional<http::response<http::string_body>> response;
};

}  // namespace

int main(int argc, char** argv) {
  const int threads = argc > 1 ? std::max(1, std::atoi(argv[1])) : static_cast<int>(std::thread::hardware_concurrency());
  std::vector<std::unique_ptr<net::io_context>> contexts;
  for (int i = 0; i < threads; ++i) contexts.push_back(std::make_unique<net::io_context>(1));
  tcp::acceptor acceptor(*contexts[0], tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
  acceptor.listen(net::socket_base::max_listen_connections);
  size_t next = 0;
  std::function<void()> accept = [&] {
    // Connections are dealt out in turn: with three contexts they go to 0, 1, 2, then 0 again. The
    // accepted socket is bound to this context, whose single thread then runs the session's
    // handlers.
    net::io_context& ctx = *contexts[next++ % contexts.size()];
    acceptor.async_accept(ctx.get_executor(), [&](beast::error_code ec, auto socket) {
      if (ec) return;
      tcp::socket s(std::move(socket));
      s.set_option(tcp::no_delay(true), ec);
      std::make_shared<Session>(std::move(s))->Read();
      accept();
    });
  };
  accept();
  net::signal_set stop(*contexts[0], SIGTERM, SIGINT);
  stop.async_wait([&](beast::error_code, int) {
    for (auto& c : contexts) c->stop();
  });
  std::cout << "listening on 127.0.0.1:" << acceptor.local_endpoint().port() << std::endl;
  std::vector<std::thread> pool;
  for (size_t i = 1; i < contexts.size(); ++i) pool.emplace_back([c = contexts[i].get()] {
      // Without the guard, run() would return at once on a context that has no connection yet.
      // Context 0 needs none: the pending accept and signal wait keep it busy.
      auto guard = net::make_work_guard(*c);
      c->run();
    });
  contexts[0]->run();
  for (auto& c : contexts) c->stop();
  for (auto& t : pool) t.join();
  return 0;
}
