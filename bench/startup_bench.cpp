// Time from launch to the first frame on the screen: the game as a new player starts it, against
// the floor (bench_frame_bench --floor-window: a window, a clear and one triangle at 4×
// multisampling) launched the same way in the same run. Each run starts the program with
// JAMGRID_TRACE_STARTUP set, in a scratch data and settings folder, and stops it once it says its
// first frame is drawn. Needs a display (xvfb-run).
//
//   xvfb-run -a -s "-screen 0 1280x1400x24" build/bin/bench_startup_bench
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Seconds from spawning `argv` to its "first frame drawn" line on the standard error; negative when
// it ended or took over 30 s without one.
double TimeToFirstFrame(const std::vector<std::string>& argv, const std::filesystem::path& scratch) {
  std::filesystem::remove_all(scratch);
  std::filesystem::create_directories(scratch);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string v(*e);
    if (v.rfind("XDG_DATA_HOME=", 0) != 0 && v.rfind("XDG_CONFIG_HOME=", 0) != 0) env.push_back(v);
  }
  env.push_back("XDG_DATA_HOME=" + scratch.string());
  env.push_back("XDG_CONFIG_HOME=" + scratch.string());
  env.push_back("JAMGRID_TRACE_STARTUP=1");
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  double seconds = -1;
  if (spawned == 0) {
    std::string seen;
    char buffer[4096];
    pollfd p{pipeFds[0], POLLIN, 0};
    while (poll(&p, 1, 30000) > 0) {
      const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      seen.append(buffer, static_cast<size_t>(n));
      if (seen.find("first frame drawn\n") != std::string::npos) {
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        break;
      }
    }
    // Asked to stop; made to when it has not after five seconds.
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 500 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(10000);
    if (waitpid(pid, &status, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
  }
  close(pipeFds[0]);
  std::filesystem::remove_all(scratch);
  return seconds;
}

void Launch(benchmark::State& state, const std::vector<std::string>& argv) {
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("jamgrid-startup-bench-" + std::to_string(getpid()));
  for (auto _ : state) {
    const double s = TimeToFirstFrame(argv, scratch);
    if (s < 0) {
      state.SkipWithError(("no first frame from " + argv[0]).c_str());
      return;
    }
    state.SetIterationTime(s);
  }
}

void BM_FirstFrameFloor(benchmark::State& state) { Launch(state, {JAMGRID_FLOOR_BINARY, "--floor-window"}); }
BENCHMARK(BM_FirstFrameFloor)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FirstFrameGame(benchmark::State& state) { Launch(state, {JAMGRID_GAME_BINARY}); }
BENCHMARK(BM_FirstFrameGame)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
