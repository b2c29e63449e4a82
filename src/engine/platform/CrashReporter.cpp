/*
 * Prepares for a fatal signal, writes a report when one arrives and finds that report on a later
 * start. Install copies the folder and version into static buffers before it sets the handlers,
 * because OnFatal takes both from there. TakeUnseenReport works from the files alone: report names
 * carry the time, and a small marker file holds the last name handed out.
 */
#include "engine/platform/CrashReporter.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <system_error>

namespace engine {

namespace {

constexpr const char* SeenFile = "seen";
// Everything the handler needs is ready before a crash: it may only call async-signal-safe calls.
char dirText[4096];
char versionText[128];
bool installed = false;

void Put(int fd, const char* s) {
  // A failed open gives a negative fd; the writes are then skipped and OnFatal still goes on to
  // raise the signal.
  if (fd >= 0) (void)!write(fd, s, std::strlen(s));
}

void PutNumber(int fd, long long n) {
  char buf[24];
  int i = sizeof buf;
  bool negative = n < 0;
  // Negating as unsigned also works for the smallest long long, whose positive value does not fit
  // the signed type.
  unsigned long long u = negative ? 0ULL - static_cast<unsigned long long>(n) : n;
  buf[--i] = '\0';
  do {
    buf[--i] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u && i > 1);
  if (negative) buf[--i] = '-';
  Put(fd, buf + i);
}

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

void OnFatal(int sig) {
  const time_t now = time(nullptr);
  char path[4200];
  path[0] = '\0';
  // Leaves 64 bytes for "/crash-", at most 23 digits, ".txt" and the terminator.
  std::strncat(path, dirText, sizeof path - 64);
  std::strcat(path, "/crash-");
  char stamp[24];
  int i = sizeof stamp;
  stamp[--i] = '\0';
  for (long long t = now; t > 0 && i > 0; t /= 10) stamp[--i] = static_cast<char>('0' + t % 10);
  std::strcat(path, stamp + i);
  std::strcat(path, ".txt");
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Put(fd, "signal: ");
  Put(fd, SignalName(sig));
  Put(fd, " (");
  PutNumber(fd, sig);
  Put(fd, ")\ntime: ");
  PutNumber(fd, static_cast<long long>(now));
  Put(fd, " (seconds since 1970, UTC)\nversion: ");
  Put(fd, versionText);
  Put(fd, "\nbacktrace:\n");
  void* frames[64];
  const int n = backtrace(frames, 64);
  if (fd >= 0) backtrace_symbols_fd(frames, n, fd);
  if (fd >= 0) close(fd);
  // Die of the same signal, so the parent and the system see the crash as it was.
  signal(sig, SIG_DFL);
  // The signal is blocked while its handler runs, so this one takes effect when OnFatal returns.
  raise(sig);
}

}  // namespace

bool CrashReporter::Install(const std::filesystem::path& dir, const std::string& version) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // A path that does not fit is refused, as a shortened one would name another folder. A long
  // version is merely cut to 127 characters; the last byte of each static buffer stays zero.
  if (ec || dir.string().size() >= sizeof dirText - 1) return false;
  std::strncpy(dirText, dir.c_str(), sizeof dirText - 1);
  std::strncpy(versionText, version.c_str(), sizeof versionText - 1);
  // backtrace loads its unwinder on first use; do that now, not inside the handler.
  void* warm[1];
  backtrace(warm, 1);
  // A stack of its own, so an overflowed stack can still be reported.
  static char altStack[64 * 1024];
  // The alternate stack applies to the thread that calls Install, and it is static because it must
  // outlive this call.
  stack_t ss{};
  ss.ss_sp = altStack;
  ss.ss_size = sizeof altStack;
  sigaltstack(&ss, nullptr);
  struct sigaction sa{};
  sa.sa_handler = OnFatal;
  // SA_RESETHAND restores the default action on entry, so the same fault inside OnFatal does not
  // start it again.
  sa.sa_flags = SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(sig, &sa, nullptr);
  installed = true;
  return true;
}

bool CrashReporter::IsInitialized() { return installed; }

std::filesystem::path CrashReporter::TakeUnseenReport(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::string seen;
  std::ifstream(dir / SeenFile) >> seen;
  fs::path newest;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("crash-", 0) != 0) continue;
    // Same-length names of the stamp compare as numbers.
    auto later = [](const std::string& a, const std::string& b) {
      // A longer stamp is the later one: crash-1000.txt comes after crash-999.txt, though plain
      // text order says otherwise.
      return a.size() != b.size() ? a.size() > b.size() : a > b;
    };
    if (!seen.empty() && !later(name, seen)) continue;
    if (newest.empty() || later(name, newest.filename().string())) newest = e.path();
  }
  if (!newest.empty()) std::ofstream(dir / SeenFile) << newest.filename().string() << "\n";
  return newest;
}

}  // namespace engine
