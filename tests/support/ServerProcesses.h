// Test helpers that run the real jamgrid-server and a real redis-server as child processes on
// free loopback ports, each in a scratch folder of its own that goes away with the helper.
//
//   jamgrid::testsupport::JamgridServerProcess server;            // SQLite in a scratch folder
//   httplib::Client client(server.Host(), server.Port());        // or server.BaseUrl()
//
//   jamgrid::testsupport::RedisServerProcess redis;               // skip first if !Available()
//   JamgridServerProcess onRedis({"--store", redis.Url()});
//
//   RedisServerProcess replica({"--replicaof", "127.0.0.1", std::to_string(redis.Port())});
//   RedisSentinelProcess sentinel("jamgrid", redis.Port());       // skip first if !Available()
//   RedisAsk(sentinel.Port(), {"SENTINEL", "get-master-addr-by-name", "jamgrid"});
//
// Header-only; needs JAMGRID_BIN_DIR (the build's bin folder) defined, as every test target has.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace jamgrid::testsupport {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it on destruction.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& prefix = "jamgrid-test") {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
    path = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& Path() const { return path; }

 private:
  std::string path;
};

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The full path of a program on $PATH, or "" when there is none.
inline std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/local/bin:/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// A loopback port that was free a moment ago (for programs that cannot pick their own).
inline int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    if (fd >= 0) close(fd);
    throw std::runtime_error("cannot find a free loopback port");
  }
  close(fd);
  return ntohs(addr.sin_port);
}

// Starts `argv` with stdout and stderr going to files; returns the child's pid. The child gets
// SIGTERM when the thread that started it ends, so a test that crashes leaves no server behind:
// start children from the test's own thread.
inline pid_t SpawnProcess(const std::vector<std::string>& argv, const std::string& stdoutPath,
                          const std::string& stderrPath) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);  // the test ended before the line above
    const int out = open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    const int err = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (out >= 0) dup2(out, 1);
    if (err >= 0) dup2(err, 2);
    const int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, 0);
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

// Waits for the child for up to `timeout`; returns its wait status, or -1 if it still runs.
inline int WaitForExit(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return status;
    if (r < 0) return 0;
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// build/bin/jamgrid-server on 127.0.0.1 with a port it picks itself (so no race for the port).
// Extra flags come after the helper's own --listen, --data and --access-log, and win over them.
class JamgridServerProcess {
 public:
  explicit JamgridServerProcess(std::vector<std::string> extraArgs = {}, std::string dataDir = "")
      : scratch("jamgrid-server") {
    data = dataDir.empty() ? scratch.Path() + "/data" : dataDir;
    accessLogPath = scratch.Path() + "/access.log";
    errorLogPath = scratch.Path() + "/server.err";
    std::vector<std::string> argv = {std::string(JAMGRID_BIN_DIR) + "/jamgrid-server", "--listen", "127.0.0.1:0",
                                     "--data", data, "--access-log", accessLogPath};
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    pid = SpawnProcess(argv, scratch.Path() + "/server.out", errorLogPath);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (true) {
      const std::string err = ReadWholeFile(errorLogPath);
      if (ReadListeningLine(err)) return;
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        throw std::runtime_error("jamgrid-server did not start: " + err);
      }
      if (std::chrono::steady_clock::now() > deadline) {
        Kill();
        throw std::runtime_error("jamgrid-server did not start in 20 s: " + err);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ~JamgridServerProcess() {
    if (pid > 0) Terminate();
  }
  JamgridServerProcess(const JamgridServerProcess&) = delete;
  JamgridServerProcess& operator=(const JamgridServerProcess&) = delete;

  std::string Host() const { return "127.0.0.1"; }
  int Port() const { return port; }
  std::string BaseUrl() const { return scheme + "://127.0.0.1:" + std::to_string(port); }
  const std::string& DataDir() const { return data; }
  std::string AccessLog() const { return ReadWholeFile(accessLogPath); }
  const std::string& AccessLogPath() const { return accessLogPath; }
  // A request's line is written just after its answer is sent, so a test that has its answer may
  // still be ahead of the line: waits until the log holds every one of `texts` (at most a minute,
  // so a line that never comes fails rather than hangs).
  std::string AccessLogShowing(const std::vector<std::string>& texts) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (true) {
      std::string log = AccessLog();
      const bool all = std::all_of(texts.begin(), texts.end(),
                                   [&](const std::string& t) { return log.find(t) != std::string::npos; });
      if (all || std::chrono::steady_clock::now() > deadline) return log;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  std::string ErrorLog() const { return ReadWholeFile(errorLogPath); }
  pid_t Pid() const { return pid; }

  // SIGTERM, then waits (SIGKILL after 20 s); returns the exit code, or 128 + signal.
  int Terminate() {
    if (pid <= 0) return -1;
    kill(pid, SIGTERM);
    int status = WaitForExit(pid, std::chrono::seconds(20));
    if (status == -1) {
      kill(pid, SIGKILL);
      status = WaitForExit(pid, std::chrono::seconds(20));
    }
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // SIGKILL: the process gets no chance to tidy up.
  void Kill() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    WaitForExit(pid, std::chrono::seconds(20));
    pid = -1;
  }

 private:
  // "listening on http(s)://127.0.0.1:PORT" from the server's start-up line.
  bool ReadListeningLine(const std::string& err) {
    const std::string marker = "listening on ";
    const size_t at = err.find(marker);
    if (at == std::string::npos) return false;
    const size_t colon = err.find("://127.0.0.1:", at);
    const size_t end = err.find_first_not_of("0123456789", colon + 13);
    if (colon == std::string::npos || end == std::string::npos || end == colon + 13) return false;
    scheme = err.substr(at + marker.size(), colon - at - marker.size());
    port = std::stoi(err.substr(colon + 13, end - colon - 13));
    return true;
  }

  ScratchDir scratch;
  std::string data, accessLogPath, errorLogPath, scheme = "http";
  pid_t pid = -1;
  int port = 0;
};

// Whether something answers +PONG to PING on a loopback port.
inline bool AnswersPing(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  bool ok = false;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    const char ping[] = "PING\r\n";
    char reply[16] = {};
    timeval tv{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ok = write(fd, ping, sizeof ping - 1) == static_cast<ssize_t>(sizeof ping - 1) && read(fd, reply, 7) > 0 &&
         std::string(reply).starts_with("+PONG");
  }
  close(fd);
  return ok;
}

// One command to a Redis or Sentinel on a loopback port, its answer flattened: strings, statuses
// and numbers as text, nil as "", nested arrays in order. Empty when nothing answers in 2 s or
// the answer is an error.
inline std::vector<std::string> RedisAsk(int port, const std::vector<std::string>& args) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return {};
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  timeval tv{2, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  std::string command = "*" + std::to_string(args.size()) + "\r\n";
  for (const std::string& a : args) command += "$" + std::to_string(a.size()) + "\r\n" + a + "\r\n";
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      write(fd, command.data(), command.size()) != static_cast<ssize_t>(command.size())) {
    close(fd);
    return {};
  }
  std::string buffer;
  size_t at = 0;
  bool failed = false;
  // Makes sure `n` more bytes from `at` are in the buffer.
  const auto need = [&](size_t n) {
    while (!failed && buffer.size() < at + n) {
      char chunk[4096];
      const ssize_t got = read(fd, chunk, sizeof chunk);
      if (got <= 0) failed = true;
      else buffer.append(chunk, static_cast<size_t>(got));
    }
    return !failed;
  };
  const auto line = [&]() -> std::string {
    while (!failed && buffer.find("\r\n", at) == std::string::npos) {
      if (!need(buffer.size() - at + 1)) return "";
    }
    if (failed) return "";
    const size_t end = buffer.find("\r\n", at);
    std::string text = buffer.substr(at, end - at);
    at = end + 2;
    return text;
  };
  std::vector<std::string> out;
  size_t pending = 1;  // values still to read
  while (pending > 0 && !failed) {
    --pending;
    const std::string l = line();
    if (l.empty()) {
      failed = true;
      break;
    }
    const char kind = l[0];
    const std::string rest = l.substr(1);
    if (kind == '+' || kind == ':') {
      out.push_back(rest);
    } else if (kind == '$') {
      const long n = std::stol(rest);
      if (n < 0) {
        out.emplace_back();
        continue;
      }
      if (!need(static_cast<size_t>(n) + 2)) break;
      out.push_back(buffer.substr(at, static_cast<size_t>(n)));
      at += static_cast<size_t>(n) + 2;
    } else if (kind == '*') {
      const long n = std::stol(rest);
      if (n > 0) pending += static_cast<size_t>(n);
    } else {
      failed = true;  // an error answer
    }
  }
  close(fd);
  return failed ? std::vector<std::string>{} : out;
}

// The value after `name` in a flattened list of names and values ("" when absent), as SENTINEL
// MASTER answers.
inline std::string ValueAfter(const std::vector<std::string>& pairs, const std::string& name) {
  for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
    if (pairs[i] == name) return pairs[i + 1];
  }
  return "";
}

// Polls `ready` every 20 ms for up to `timeout`; true once it holds.
template <typename Ready>
bool WaitUntil(std::chrono::milliseconds timeout, Ready ready) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (ready()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// redis-server on a free loopback port, without persistence, in a scratch folder. Extra settings
// come after the helper's own (e.g. {"--replicaof", "127.0.0.1", "6379"} for a replica).
class RedisServerProcess {
 public:
  static std::string Binary() { return FindOnPath("redis-server"); }
  static bool Available() { return !Binary().empty(); }

  explicit RedisServerProcess(const std::vector<std::string>& extraArgs = {}) : scratch("jamgrid-redis") {
    const std::string binary = Binary();
    if (binary.empty()) throw std::runtime_error("redis-server is not installed (scripts/deps installs it)");
    for (int attempt = 0; attempt < 5; ++attempt) {
      port = FreeLoopbackPort();
      std::vector<std::string> argv = {binary, "--bind", "127.0.0.1", "--port", std::to_string(port), "--dir",
                                       scratch.Path(), "--save", "", "--appendonly", "no", "--daemonize", "no",
                                       "--protected-mode", "yes"};
      argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
      pid = SpawnProcess(argv, scratch.Path() + "/redis.out", scratch.Path() + "/redis.err");
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (std::chrono::steady_clock::now() < deadline) {
        if (AnswersPing(port)) return;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) break;  // the port was taken meanwhile: try another
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      Stop();
    }
    throw std::runtime_error("redis-server did not start: " + ReadWholeFile(scratch.Path() + "/redis.out"));
  }
  ~RedisServerProcess() { Stop(); }
  RedisServerProcess(const RedisServerProcess&) = delete;
  RedisServerProcess& operator=(const RedisServerProcess&) = delete;

  int Port() const { return port; }
  std::string Url(int db = 0) const { return "redis://127.0.0.1:" + std::to_string(port) + "/" + std::to_string(db); }
  std::string Log() const { return ReadWholeFile(scratch.Path() + "/redis.out"); }

  // Stops it now (the destructor does too), e.g. to see a store go away under a running server.
  void Stop() {
    if (pid <= 0) return;
    if (frozen) Thaw();
    kill(pid, SIGTERM);
    if (WaitForExit(pid, std::chrono::seconds(10)) == -1) {
      kill(pid, SIGKILL);
      WaitForExit(pid, std::chrono::seconds(10));
    }
    pid = -1;
  }
  // SIGKILL: gone at once, as when its machine is lost.
  void Kill() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    WaitForExit(pid, std::chrono::seconds(10));
    pid = -1;
  }
  // SIGSTOP: its connections stay open but nothing answers, as when its machine hangs; Thaw() ends it.
  void Freeze() {
    if (pid > 0) kill(pid, SIGSTOP);
    frozen = true;
  }
  void Thaw() {
    if (pid > 0) kill(pid, SIGCONT);
    frozen = false;
  }

 private:
  ScratchDir scratch;
  pid_t pid = -1;
  int port = 0;
  bool frozen = false;
};

// redis-sentinel on a free loopback port watching the primary at `primaryPort` under the name
// `master`, with short times so a failover is over in seconds: the primary counts as down after
// 1 s without an answer.
class RedisSentinelProcess {
 public:
  static std::string Binary() { return FindOnPath("redis-sentinel"); }
  static bool Available() { return !Binary().empty(); }

  RedisSentinelProcess(const std::string& master, int primaryPort, int quorum = 2) : scratch("jamgrid-sentinel") {
    const std::string binary = Binary();
    if (binary.empty()) throw std::runtime_error("redis-sentinel is not installed (scripts/deps installs it)");
    const std::string config = scratch.Path() + "/sentinel.conf";
    for (int attempt = 0; attempt < 5; ++attempt) {
      port = FreeLoopbackPort();
      // Sentinel rewrites its file as it learns, so it is written afresh for every try.
      std::ofstream(config) << "port " << port << "\nbind 127.0.0.1\ndaemonize no\ndir " << scratch.Path() << "\n"
                            << "sentinel monitor " << master << " 127.0.0.1 " << primaryPort << " " << quorum << "\n"
                            << "sentinel down-after-milliseconds " << master << " 1000\n"
                            << "sentinel failover-timeout " << master << " 4000\n"
                            << "sentinel parallel-syncs " << master << " 4\n";
      pid = SpawnProcess({binary, config}, scratch.Path() + "/sentinel.out", scratch.Path() + "/sentinel.err");
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (std::chrono::steady_clock::now() < deadline) {
        if (AnswersPing(port)) return;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      Stop();
    }
    throw std::runtime_error("redis-sentinel did not start: " + ReadWholeFile(scratch.Path() + "/sentinel.out"));
  }
  ~RedisSentinelProcess() { Stop(); }
  RedisSentinelProcess(const RedisSentinelProcess&) = delete;
  RedisSentinelProcess& operator=(const RedisSentinelProcess&) = delete;

  int Port() const { return port; }
  std::string Log() const { return ReadWholeFile(scratch.Path() + "/sentinel.out"); }
  void Stop() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (WaitForExit(pid, std::chrono::seconds(10)) == -1) {
      kill(pid, SIGKILL);
      WaitForExit(pid, std::chrono::seconds(10));
    }
    pid = -1;
  }

 private:
  ScratchDir scratch;
  pid_t pid = -1;
  int port = 0;
};

}  // namespace jamgrid::testsupport
