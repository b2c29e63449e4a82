// The companion server the game starts beside itself: when it is wanted, that it is the program
// beside the game and nothing else, that one already answering is left alone, and that the one
// it started stops with it. Every server here listens on a free loopback port of its own.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "app/LocalServer.h"

namespace jamgrid {
namespace {

struct Scratch {
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("jamgrid-local-server-" + std::to_string(::getpid()) + "-" +
                                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  Scratch() { std::filesystem::create_directories(path); }
  ~Scratch() { std::filesystem::remove_all(path); }
};

// A loopback listener on a free port for the test's lifetime.
struct Listener {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  int port = 0;
  Listener() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd, 4);
    socklen_t size = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    port = ntohs(a.sin_port);
  }
  ~Listener() { close(fd); }
};

// A port nothing listens on (taken from the system, then let go).
int FreePort() {
  Listener l;
  return l.port;
}

TEST(LocalServer, WantedOnlyForTheDefaultLoopbackAddressAndWhenAllowed) {
  Settings s;
  EXPECT_TRUE(LocalServer::Wanted(s));
  s.timeSourceUrl = s.appServerUrl = s.leaderboardApiUrl = "https://boards.example.org";
  EXPECT_TRUE(LocalServer::Wanted(s)) << "the game services still point at it";
  s.gameServicesUrl = "http://127.0.0.1:9999";
  EXPECT_FALSE(LocalServer::Wanted(s)) << "another port is someone else's server";
  s.leaderboardApiUrl = "http://127.0.0.1:8787/api";
  EXPECT_TRUE(LocalServer::Wanted(s));
  s.startLocalServer = false;
  EXPECT_FALSE(LocalServer::Wanted(s));
}

TEST(LocalServer, OnlyTheProgramBesideTheGameIsStarted) {
  Scratch dir;
  const int port = FreePort();
  LocalServer server(port);
  std::string note;
  // A folder without it, and a file of that name that cannot be run: nothing is started.
  EXPECT_FALSE(server.StartIfNeeded(dir.path, dir.path / "data", &note));
  EXPECT_NE(note.find("no jamgrid-server beside the game (" + (dir.path / "jamgrid-server").string()), std::string::npos)
      << note;
  std::ofstream(dir.path / "jamgrid-server") << "#!/bin/sh\nexit 0\n";
  EXPECT_FALSE(server.StartIfNeeded(dir.path, dir.path / "data", &note)) << "not executable";
  EXPECT_FALSE(server.Started());
  // One that runs but stops at once is said so, with its log.
  std::filesystem::permissions(dir.path / "jamgrid-server", std::filesystem::perms::owner_all);
  EXPECT_FALSE(server.StartIfNeeded(dir.path, dir.path / "data", &note));
  EXPECT_NE(note.find("stopped at once (exit status 0); see " + (dir.path / "data" / "server.log").string()),
            std::string::npos)
      << note;
  EXPECT_FALSE(server.Started());
}

TEST(LocalServer, AServerAlreadyAnsweringIsUsedAndLeftAlone) {
  Scratch dir;
  Listener other;
  LocalServer server(other.port);
  std::string note;
  EXPECT_TRUE(server.StartIfNeeded(JAMGRID_BIN_DIR, dir.path / "data", &note));
  EXPECT_FALSE(server.Started());
  EXPECT_NE(note.find("already answers"), std::string::npos) << note;
  EXPECT_FALSE(std::filesystem::exists(dir.path / "data")) << "nothing made for a server not started";
}

TEST(LocalServer, TheStartedServerAnswersOnLoopbackKeepsItsDataAndStopsWithTheGame) {
  Scratch dir;
  const int port = FreePort();
  {
    LocalServer server(port);
    std::string note;
    ASSERT_TRUE(server.StartIfNeeded(JAMGRID_BIN_DIR, dir.path / "jamgrid-server", &note)) << note;
    EXPECT_TRUE(server.Started());
    EXPECT_NE(note.find("on 127.0.0.1:" + std::to_string(port)), std::string::npos) << note;
    EXPECT_TRUE(LocalServer::Answers(LocalServer::Host, port, 500));
    EXPECT_EQ(std::filesystem::status(dir.path / "jamgrid-server").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all)
        << "the server's data is the player's alone";
  }
  EXPECT_FALSE(LocalServer::Answers(LocalServer::Host, port, 500)) << "stopped when its owner went";
  EXPECT_TRUE(std::filesystem::exists(dir.path / "jamgrid-server" / "server.log"));
  EXPECT_TRUE(std::filesystem::exists(dir.path / "jamgrid-server" / "access.log"));
}

}  // namespace
}  // namespace jamgrid
