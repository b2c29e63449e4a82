// HTTP framing over raw sockets: pipelining in order, the strict parser, the deadlines of a slow
// header, an idle connection and a slow body, and the connection caps.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>
#include <thread>

#include "BoardServerFixture.h"

namespace jamgrid::server::testing {
namespace {

using namespace std::chrono_literals;

// One TCP connection to the server, driven byte by byte.
class RawClient {
 public:
  explicit RawClient(int port) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("cannot connect");
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  ~RawClient() { close(fd); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  // False once the server has closed (a write then fails).
  bool Send(const std::string& bytes) {
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }

  // Reads until the server closes or `quiet` passes with nothing new; `closed` says which.
  std::string Read(std::chrono::milliseconds quiet, bool* closed = nullptr) {
    std::string out;
    bool eof = false;
    while (true) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(quiet.count())) <= 0) break;
      char buffer[65536];
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) {
        eof = true;
        break;
      }
      out.append(buffer, static_cast<size_t>(n));
    }
    if (closed) *closed = eof;
    return out;
  }

  // Reads until `count` whole answers are in (each with its body), or the server closes, or
  // `limit` passes.
  std::string ReadAnswers(size_t count, std::chrono::milliseconds limit = 60s) {
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (Answers(out).size() < count && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buffer[65536];
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      out.append(buffer, static_cast<size_t>(n));
    }
    return out;
  }

  // Waits up to `limit` for the server to close; true when it did.
  bool ClosedWithin(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buffer[4096];
      const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN)) return true;
    }
    return false;
  }

  struct Answer {
    int status = 0;
    std::string head;
    std::string body;
  };
  // The whole answers in a byte stream, in order.
  static std::vector<Answer> Answers(const std::string& bytes) {
    std::vector<Answer> out;
    size_t at = 0;
    while (true) {
      const size_t end = bytes.find("\r\n\r\n", at);
      if (end == std::string::npos || bytes.compare(at, 9, "HTTP/1.1 ") != 0) return out;
      Answer a;
      a.head = bytes.substr(at, end + 4 - at);
      a.status = std::stoi(bytes.substr(at + 9, 3));
      std::smatch m;
      size_t length = 0;
      if (std::regex_search(a.head, m, std::regex("\r\nContent-Length: (\\d+)\r\n"))) length = std::stoul(m[1]);
      if (a.status == 100) length = 0;
      if (bytes.size() < end + 4 + length) return out;
      a.body = bytes.substr(end + 4, length);
      out.push_back(std::move(a));
      at = end + 4 + length;
    }
  }

 private:
  int fd = -1;
};

class FramingTest : public BoardTest {
 protected:
  ServerOptions Options() override {
    ServerOptions o;
    o.rateLimitPerMinute = 0;
    o.headerTimeout = 1s;
    o.idleTimeout = 1s;
    o.bodyTimeout = 1s;
    o.minRate = 1000;
    o.ioThreads = 2;
    o.storeThreads = 2;
    return o;
  }
  std::unique_ptr<RawClient> Connect() { return std::make_unique<RawClient>(server->Port()); }
};

std::string Get(const std::string& target, const std::string& extra = "") {
  return "GET " + target + " HTTP/1.1\r\nHost: x\r\n" + extra + "\r\n";
}

std::string PostScoreRequest(const std::string& headers, const std::string& body) {
  return "POST /leaderboard/v2.0/appkeys/" + std::string(KEY) + "/factors/4/users/p/score HTTP/1.1\r\nHost: x\r\n" +
         headers + "\r\n" + body;
}

TEST_P(FramingTest, PipelinedRequestsAreAnsweredInOrderOnOneConnection) {
  auto c = Connect();
  const std::string score = "{\"score\":5,\"transactionId\": 0}";
  // Four requests in one write, the last one closing: four answers in the order asked, then the close.
  ASSERT_TRUE(c->Send(Get("/version") + PostScoreRequest("Content-Length: " + std::to_string(score.size()) + "\r\n", score) +
                      Get("/robots.txt") + Get("/healthz", "Connection: close\r\n")));
  bool closed = false;
  std::string bytes = c->ReadAnswers(4);
  bytes += c->Read(5s, &closed);
  const auto answers = RawClient::Answers(bytes);
  ASSERT_EQ(answers.size(), 4u) << bytes;
  for (const auto& a : answers) EXPECT_EQ(a.status, 200) << a.head;
  EXPECT_NE(answers[0].body.find("jamgrid-server"), std::string::npos);
  EXPECT_NE(answers[1].body.find("\"accepted\":true"), std::string::npos) << answers[1].body;
  EXPECT_EQ(answers[2].body, "User-agent: *\nDisallow: /leaderboard/\n");
  EXPECT_NE(answers[3].body.find("\"status\""), std::string::npos);
  EXPECT_NE(answers[3].head.find("Connection: close"), std::string::npos);
  EXPECT_TRUE(closed);

  // A request split across writes at every awkward place is still one request.
  auto d = Connect();
  const std::string whole = Get("/version");
  for (size_t i = 0; i < whole.size(); i += 7) {
    ASSERT_TRUE(d->Send(whole.substr(i, 7)));
    std::this_thread::sleep_for(1ms);
  }
  const auto one = RawClient::Answers(d->ReadAnswers(1));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].status, 200);
}

// What the strict parser refuses, and what it still takes. Every refused request closes its
// connection after the answer.
TEST_P(FramingTest, MalformedFramingIsRefusedAndTheConnectionClosed) {
  struct Case {
    std::string name;
    std::string request;
    int status;
  };
  const std::string score = "{\"score\":7,\"transactionId\": 0}";
  const std::string length = "Content-Length: " + std::to_string(score.size()) + "\r\n";
  const std::vector<Case> cases = {
      {"conflicting lengths", PostScoreRequest(length + "Content-Length: 5\r\n", score), 400},
      {"length not a number", PostScoreRequest("Content-Length: abc\r\n", score), 400},
      {"negative length", PostScoreRequest("Content-Length: -1\r\n", score), 400},
      {"length list that disagrees", PostScoreRequest("Content-Length: 3, 4\r\n", score), 400},
      {"header line without a colon", Get("/version", "NoColonHere\r\n"), 400},
      {"bare CR in a value", Get("/version", "X-Thing: a\rb\r\n"), 400},
      {"NUL in a value", Get("/version", std::string("X-Thing: a\0b\r\n", 14)), 400},
      {"space before the colon", Get("/version", "X-Thing : a\r\n"), 400},
      {"no request line", "\r\nHost: x\r\n\r\n", 400},
      {"garbage", "GARBAGE\r\n\r\n", 400},
      {"chunked body", PostScoreRequest("Transfer-Encoding: chunked\r\n", "0\r\n\r\n"), 411},
      {"length and chunked", PostScoreRequest(length + "Transfer-Encoding: chunked\r\n", score), 400},
      {"body over the limit", PostScoreRequest("Content-Length: 5000\r\n", ""), 413},
      {"header over 16 KB", Get("/version", "X-Big: " + std::string(17000, 'a') + "\r\n"), 431},
  };
  for (const Case& k : cases) {
    auto c = Connect();
    ASSERT_TRUE(c->Send(k.request)) << k.name;
    bool closed = false;
    const std::string bytes = c->Read(5s, &closed);
    const auto answers = RawClient::Answers(bytes);
    ASSERT_EQ(answers.size(), 1u) << k.name << ": " << bytes;
    EXPECT_EQ(answers[0].status, k.status) << k.name;
    EXPECT_NE(answers[0].head.find("Date: "), std::string::npos) << k.name;
    EXPECT_EQ(Json::parse(answers[0].body, nullptr, false)["header"]["isSuccessful"], false) << k.name;
    EXPECT_TRUE(closed) << k.name;
  }
  EXPECT_EQ(server->Get(Base(4) + "/user-count").body["resultInfo"]["totalCount"], 0) << "nothing refused was kept";

  // Taken: the same length twice, a body the client waits to send until told to continue, HEAD.
  auto same = Connect();
  ASSERT_TRUE(same->Send(PostScoreRequest(length + length, score)));
  const auto sameAnswers = RawClient::Answers(same->ReadAnswers(1));
  ASSERT_EQ(sameAnswers.size(), 1u);
  EXPECT_EQ(sameAnswers[0].status, 200);

  auto expect = Connect();
  ASSERT_TRUE(expect->Send(PostScoreRequest(length + "Expect: 100-continue\r\n", "")));
  const std::string interim = expect->ReadAnswers(1);
  EXPECT_EQ(interim.substr(0, 25), "HTTP/1.1 100 Continue\r\n\r\n");
  ASSERT_TRUE(expect->Send(score));
  const std::string all = interim + expect->ReadAnswers(1);
  const auto expectAnswers = RawClient::Answers(all);
  ASSERT_EQ(expectAnswers.size(), 2u) << all;
  EXPECT_EQ(expectAnswers[1].status, 200);

  auto head = Connect();
  ASSERT_TRUE(head->Send("HEAD /version HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
  const std::string headBytes = head->Read(5s);
  EXPECT_EQ(headBytes.substr(0, 15), "HTTP/1.1 200 OK");
  EXPECT_NE(headBytes.find("Content-Length: 43\r\n"), std::string::npos) << headBytes;
  EXPECT_EQ(headBytes.substr(headBytes.find("\r\n\r\n") + 4), "") << "no body for HEAD";
}

// The clocks of a connection (1 s each here): a header must be whole within its deadline however
// it trickles, an idle connection closes, a body must keep the minimum rate.
TEST_P(FramingTest, SlowHeadersIdleConnectionsAndSlowBodiesAreClosed) {
  struct Case {
    std::string name;
    std::string first;                       // sent at once
    std::vector<std::string> trickle;        // then one piece every 300 ms
  };
  const std::vector<Case> cases = {
      {"header a line at a time", "GET /version HTTP/1.1\r\n", std::vector<std::string>(20, "X-Slow: 1\r\n")},
      {"header a byte at a time", "G", std::vector<std::string>(20, "E")},
      {"silent after connecting", "", {}},
      {"body a byte at a time", PostScoreRequest("Content-Length: 100\r\n", "{"), std::vector<std::string>(20, " ")},
  };
  for (const Case& k : cases) {
    auto c = Connect();
    if (!k.first.empty()) {
      ASSERT_TRUE(c->Send(k.first)) << k.name;
    }
    size_t sent = 0;
    bool closed = false;
    for (const std::string& piece : k.trickle) {
      if (c->ClosedWithin(300ms)) {
        closed = true;
        break;
      }
      if (!c->Send(piece)) {
        closed = true;
        break;
      }
      ++sent;
    }
    if (!closed) closed = c->ClosedWithin(20s);
    EXPECT_TRUE(closed) << k.name;
    EXPECT_LT(sent, k.trickle.size() + (k.trickle.empty() ? 1 : 0)) << k.name << ": the server waited for all of it";
    EXPECT_EQ(c->Read(100ms).find("HTTP/1.1 200"), std::string::npos) << k.name;
  }

  // A kept-alive connection with nothing more to ask closes too; while it was open, others were served.
  auto idle = Connect();
  ASSERT_TRUE(idle->Send(Get("/version")));
  ASSERT_EQ(RawClient::Answers(idle->ReadAnswers(1)).size(), 1u);
  EXPECT_EQ(server->Get("/version").status, 200);
  EXPECT_TRUE(idle->ClosedWithin(20s));
}

class ConnectionCapTest : public FramingTest {
 protected:
  ServerOptions Options() override {
    ServerOptions o = FramingTest::Options();
    o.headerTimeout = 60s;
    o.idleTimeout = 60s;
    o.maxConnectionsPerClient = 3;
    return o;
  }
};

TEST_P(ConnectionCapTest, PastTheCapTheOldestIdleConnectionMakesRoomThenTheOldestUnfinishedHeader) {
  // Three idle connections, the first of them the oldest.
  std::vector<std::unique_ptr<RawClient>> idle;
  for (int i = 0; i < 3; ++i) {
    idle.push_back(Connect());
    ASSERT_TRUE(idle.back()->Send(Get("/version")));
    ASSERT_EQ(RawClient::Answers(idle.back()->ReadAnswers(1)).size(), 1u) << i;
    std::this_thread::sleep_for(20ms);
  }
  // A fourth is served, and the oldest idle one is the one closed.
  auto fourth = Connect();
  ASSERT_TRUE(fourth->Send(Get("/robots.txt")));
  ASSERT_EQ(RawClient::Answers(fourth->ReadAnswers(1)).size(), 1u);
  EXPECT_TRUE(idle[0]->ClosedWithin(10s));
  EXPECT_FALSE(idle[2]->ClosedWithin(200ms));

  // Connections halfway through their header go only when no idle one is left, oldest first.
  std::vector<std::unique_ptr<RawClient>> partial;
  for (int i = 0; i < 3; ++i) {
    partial.push_back(Connect());
    ASSERT_TRUE(partial.back()->Send("GET /version HTTP/1.1\r\n"));
    std::this_thread::sleep_for(50ms);
  }
  // By now the three partial ones have pushed out the idle ones (the fourth one included).
  EXPECT_TRUE(idle[1]->ClosedWithin(10s));
  EXPECT_TRUE(idle[2]->ClosedWithin(10s));
  EXPECT_TRUE(fourth->ClosedWithin(10s));
  auto last = Connect();
  ASSERT_TRUE(last->Send(Get("/version")));
  EXPECT_EQ(RawClient::Answers(last->ReadAnswers(1)).size(), 1u);
  EXPECT_TRUE(partial[0]->ClosedWithin(10s));
  // The partial ones left can still finish.
  ASSERT_TRUE(partial[2]->Send("Host: x\r\n\r\n"));
  EXPECT_EQ(RawClient::Answers(partial[2]->ReadAnswers(1)).size(), 1u);
}

// The cap over all connections makes room the same way.
class TotalConnectionCapTest : public ConnectionCapTest {
 protected:
  ServerOptions Options() override {
    ServerOptions o = ConnectionCapTest::Options();
    o.maxConnectionsPerClient = 0;
    o.maxConnections = 3;
    return o;
  }
};

TEST_P(TotalConnectionCapTest, PastTheCapTheOldestIdleConnectionMakesRoom) {
  std::vector<std::unique_ptr<RawClient>> idle;
  for (int i = 0; i < 3; ++i) {
    idle.push_back(Connect());
    ASSERT_TRUE(idle.back()->Send(Get("/version")));
    ASSERT_EQ(RawClient::Answers(idle.back()->ReadAnswers(1)).size(), 1u) << i;
    std::this_thread::sleep_for(20ms);
  }
  auto fourth = Connect();
  ASSERT_TRUE(fourth->Send(Get("/robots.txt")));
  ASSERT_EQ(RawClient::Answers(fourth->ReadAnswers(1)).size(), 1u);
  EXPECT_TRUE(idle[0]->ClosedWithin(10s));
  EXPECT_FALSE(idle[1]->ClosedWithin(200ms));
}

INSTANTIATE_TEST_SUITE_P(Stores, FramingTest, ::testing::Values(StoreKind::Sqlite), StoreName);
INSTANTIATE_TEST_SUITE_P(Stores, ConnectionCapTest, ::testing::Values(StoreKind::Sqlite), StoreName);
INSTANTIATE_TEST_SUITE_P(Stores, TotalConnectionCapTest, ::testing::Values(StoreKind::Sqlite), StoreName);

}  // namespace
}  // namespace jamgrid::server::testing
