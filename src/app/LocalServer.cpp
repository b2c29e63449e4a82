/*
 * Runs the companion server as a child process: starts it, waits until it accepts connections, and
 * ends it again. Wanted tells from the settings whether it is called for; StartIfNeeded probes the
 * port with Answers and forks only when nothing is there. The member `pid` records ownership: it
 * is set only for a child this object forked, and Stop and the destructor act on nothing else. The
 * child's output goes to a log in the data folder, which the failure messages point to.
 */
#include "app/LocalServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace jamgrid {

namespace {

// Has to agree with Host and Port in the header, from which the default address to listen on is
// built.
const std::string DEFAULT_ADDRESS = "http://127.0.0.1:8787";

bool AtDefault(const std::string& url) {
  // The added slash keeps longer ports out: a path after the address matches, port 87870 does not.
  // The text is compared as it stands, so "localhost" is not the default address.
  return url == DEFAULT_ADDRESS || url.rfind(DEFAULT_ADDRESS + "/", 0) == 0;
}

// Polls every 10 ms, as waitpid has no time limit of its own, and looks at least once even when
// `limit` is 0. ECHILD means there is no such child to wait for, which counts as gone; *status is
// then not filled in.
bool WaitForExit(pid_t pid, std::chrono::milliseconds limit, int* status) {
  const auto until = std::chrono::steady_clock::now() + limit;
  do {
    const pid_t done = waitpid(pid, status, WNOHANG);
    if (done == pid || (done < 0 && errno == ECHILD)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < until);
  return false;
}

std::string ExitText(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

}  // namespace

bool LocalServer::Wanted(const Settings& s) {
  if (!s.startLocalServer) return false;
  for (const std::string* url : {&s.timeSourceUrl, &s.appServerUrl, &s.leaderboardApiUrl, &s.gameServicesUrl})
    if (AtDefault(*url)) return true;
  return false;
}

bool LocalServer::Answers(const char* host, int port, int timeoutMs) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, host, &addr.sin_addr);
  bool open = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  // A non-blocking connect usually reports EINPROGRESS, and poll then waits for the socket to
  // become writable. That also happens when the connection is refused, so SO_ERROR has to tell the
  // two apart.
  if (!open && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    if (poll(&p, 1, timeoutMs) == 1) {
      int error = 0;
      socklen_t size = sizeof error;
      open = getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
  }
  close(fd);
  return open;
}

std::filesystem::path LocalServer::DefaultDataFolder() {
  // A variable that is set but empty counts as unset.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / ProgramName;
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / ProgramName;
  return {};
}

bool LocalServer::StartIfNeeded(const std::filesystem::path& programDir, const std::filesystem::path& dataFolder,
                                std::string* note) {
  auto say = [note](const std::string& text) {
    if (note) *note = text;
  };
  const std::string address = "http://" + std::string(Host) + ":" + std::to_string(port);
  // `pid` stays -1 on this path, which is what keeps Stop away from a server started by someone
  // else.
  if (Answers(Host, port, 300)) {
    say("a server already answers at " + address + "; using it");
    return true;
  }
  const std::filesystem::path program = programDir / ProgramName;
  std::error_code ec;
  if (programDir.empty() || !std::filesystem::is_regular_file(program, ec) || access(program.c_str(), X_OK) != 0) {
    say("nothing answers at " + address + " and there is no " + ProgramName + " beside the game (" +
        program.string() + "); the Daily, leaderboards and cloud save stay offline");
    return false;
  }
  if (dataFolder.empty()) {
    say("no data folder for " + std::string(ProgramName) + " (neither XDG_DATA_HOME nor HOME is set)");
    return false;
  }
  std::filesystem::create_directories(dataFolder, ec);
  std::filesystem::permissions(dataFolder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace,
                               ec);
  const std::string log = (dataFolder / "server.log").string();
  // Appends, so the output of earlier runs stays. O_CLOEXEC closes this descriptor at exec; the
  // copies dup2 makes on stdout and stderr do not carry the flag and stay open.
  const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (logFd < 0) {
    say("cannot write " + log + "; " + ProgramName + " not started");
    return false;
  }
  // Everything the child needs is made before the fork: after it, only calls that are safe there.
  const std::string listen = std::string(Host) + ":" + std::to_string(port);
  const std::string data = dataFolder.string();
  const std::string access = (dataFolder / "access.log").string();
  // Holds bare pointers into the strings above, which must live unchanged until execv; the nullptr
  // ends the list.
  std::vector<const char*> argv = {ProgramName, "--listen", listen.c_str(), "--data", data.c_str(),
                                   "--access-log", access.c_str(), nullptr};
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child < 0) {
    close(logFd);
    say(std::string("cannot start ") + ProgramName + ": " + std::strerror(errno));
    return false;
  }
  if (child == 0) {
    // A game that dies without its goodbye still takes its server along.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the game died between fork and prctl, no signal would come any more. A changed parent id
    // reveals that, which is why `parent` is read before the fork.
    if (getppid() != parent) _exit(0);
    const int nullFd = open("/dev/null", O_RDONLY);
    if (nullFd >= 0) dup2(nullFd, STDIN_FILENO);
    dup2(logFd, STDOUT_FILENO);
    dup2(logFd, STDERR_FILENO);
    execv(program.c_str(), const_cast<char* const*>(argv.data()));
    // Reached only when execv failed. _exit skips the exit handlers and buffered output inherited
    // from the game; the parent reports "exit status 127".
    _exit(127);
  }
  close(logFd);
  pid = child;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    int status = 0;
    // Looked at before the port, so a server that dies while starting is reported without waiting
    // out the 10 s. The child is reaped by then and its number may be reused, so `pid` is cleared
    // to keep Stop from signalling another process.
    if (waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      say(std::string(ProgramName) + " stopped at once (" + ExitText(status) + "); see " + log);
      return false;
    }
    if (Answers(Host, port, 100)) {
      say("started " + program.string() + " on " + listen + " (data in " + data + "); it stops when the game does");
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The child may still be running, so `pid` is kept: Started() stays true and Stop can end it.
  say(std::string(ProgramName) + " did not answer within 10 s; see " + log);
  return false;
}

void LocalServer::Stop() {
  if (pid <= 0) return;
  int status = 0;
  kill(pid, SIGTERM);
  if (!WaitForExit(pid, std::chrono::seconds(3), &status)) {
    kill(pid, SIGKILL);
    // This wait has no limit because SIGKILL cannot be caught; it reaps the child, so no zombie is
    // left.
    waitpid(pid, &status, 0);
  }
  pid = -1;
}

LocalServer::~LocalServer() { Stop(); }

}  // namespace jamgrid
