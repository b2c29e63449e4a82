// CPU per frame of the game scene with a full 6 × 6 × 6 box holding 27 blocks, the box standing
// before play and the pointer turning it every frame: once with the null renderer (game logic,
// contacts, input) and once with the GL renderer in a hidden window (needs a display). CPU is the
// whole process's, every thread (getrusage): under Xvfb the GL work is Mesa's software rasterizer
// (llvmpipe), whose threads do most of it, so the main thread alone says little. The GL runs
// take the multisampling the game would (`--msaa 4` by default, which the Low preset the game
// starts at keeps, and the High quality doubles) and the renderer's preset: Low builds the blocks'
// roundings with fewer steps, High as modelled.
//
// BM_Floor is the floor to hold those against, in the same run: a clear and one triangle in the
// same window at the same multisampling, resolved as the game resolves its frame. `cores_at_60`
// is the CPU of 60 frames a second, in cores.
//
// `bench_frame_bench --floor-window [--frames N]` runs the floor in a visible 720 × 1280 window at
// 60 frames a second, presented as the game presents a frame (bench/screen_cpu.sh holds the
// game's animated screens against it; bench_startup_bench its first frame).
//
//   xvfb-run -a build/bin/bench_frame_bench
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <memory>
#include <string>

#include "app/RenderQuality.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/render/GL.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Shader.h"
#include "session/GamePlayer.h"
#include "session/GameRuntime.h"
#include "engine/core/Engine.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/render/SceneRenderer.h"
#include "engine/sdl/SdlWindow.h"
#include "model/StageData.h"
#include "services/QualityManager.h"

namespace {

// 27 straight blocks in a 6 × 6 × 6 box: rows along x, y and z in turn, two and three cells long.
jamgrid::StageData FullBox() {
  jamgrid::StageData s;
  s.size = {6, 6, 6};
  bool used[6][6][6] = {};
  auto place = [&](jamgrid::Int3 start, jamgrid::Int3 dir, int length, bool target) {
    std::vector<jamgrid::Int3> cells;
    for (int i = 0; i < length; ++i) {
      const jamgrid::Int3 c = start + dir * i;
      if (c.x >= 6 || c.y >= 6 || c.z >= 6 || used[c.x][c.y][c.z]) return false;
      cells.push_back(c);
    }
    for (const auto& c : cells) used[c.x][c.y][c.z] = true;
    s.blocks.push_back(jamgrid::BlockData(cells, target));
    return true;
  };
  const jamgrid::Int3 dirs[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  int n = 0;
  for (int z = 0; z < 6 && n < 27; ++z)
    for (int y = 0; y < 6 && n < 27; ++y)
      for (int x = 0; x < 6 && n < 27; ++x)
        if (place({x, y, z}, dirs[n % 3], 2 + n % 2, n == 0)) ++n;
  return s;
}

// CPU seconds of the whole process so far, every thread.
double ProcessCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Process CPU per iteration of a timed loop, in milliseconds, and as cores at 60 frames a second.
struct CpuCounter {
  double start = ProcessCpuSeconds();
  void Report(benchmark::State& state) const {
    const double perFrame = (ProcessCpuSeconds() - start) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["cpu_ms"] = perFrame * 1e3;
    state.counters["cores_at_60"] = perFrame * 60;
  }
};

double PeakRssMiB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// The game on this one stage, as `jamgrid --stage` plays it, stepped until the box stands.
struct Game {
  engine::MemoryPreferenceStore prefs;
  std::unique_ptr<jamgrid::GameRuntime> runtime;
  double guideSeconds = 0;  // waited for the hint guide's build
};
std::unique_ptr<Game> Build(engine::Engine& e, const jamgrid::StageData& stage) {
  auto game = std::make_unique<Game>();
  jamgrid::StageAsset asset;
  asset.name = "Bench 1";
  asset.stage = stage.Save();
  asset.move = 1;  // the bench never asks for a hint
  jamgrid::GameRuntimeOptions o;
  o.prefs = &game->prefs;
  o.catalog = jamgrid::SingleStageCatalog(asset, asset.name);
  game->runtime = std::make_unique<jamgrid::GameRuntime>(e, std::move(o));
  e.LoadScene("Loading");
  for (int i = 0; i < 600; ++i) {
    const jamgrid::GamePlayer* player = game->runtime->Parts().game;
    if (player && player->IsBeforePlay()) break;
    e.Step();
  }
  // The stage's hint guide is built once on a worker thread after the load: let it finish, so the
  // timed frames do not share the cores with it.
  const auto start = std::chrono::steady_clock::now();
  while (const jamgrid::GamePlayer* player = game->runtime->Parts().game) {
    if (!player->HintGuideBuilding() || std::chrono::steady_clock::now() - start > std::chrono::seconds(60)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    e.MainThread().Drain();  // where the worker hands its guide over
  }
  game->guideSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return game;
}

void TurnEveryFrame(engine::ScriptedInput& input, engine::TimeState& time, int frame) {
  const glm::vec2 p(100.0f + static_cast<float>(frame % 200), 300.0f);
  if (frame == 0) input.At(time.FrameCount + 1, {engine::InputEvent::Type::PointerDown, p, engine::MOUSE_FINGER});
  input.PointerMove(p);
}

void BM_FrameNullRenderer(benchmark::State& state) {
  const jamgrid::StageData stage = FullBox();
  engine::HeadlessBackend h(1080, 1920);
  auto game = Build(h.GetEngine(), stage);
  int frame = 0;
  for (auto _ : state) {
    TurnEveryFrame(h.Input(), h.GetEngine().GetTime(), frame++);
    h.Step();
  }
  state.counters["blocks"] = static_cast<double>(stage.blocks.size());
  state.counters["peak_rss_MiB"] = PeakRssMiB();
}
BENCHMARK(BM_FrameNullRenderer)->Unit(benchmark::kMicrosecond);

std::unique_ptr<engine::SdlWindow> OpenWindow(int width, int height, bool hidden, std::string* error) {
  engine::WindowOptions o;
  o.Width = width;
  o.Height = height;
  o.Hidden = hidden;
  o.VSync = false;
  o.Title = "Jamgrid floor";
  return engine::SdlWindow::Create(o, error);
}

void BM_FrameGL(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  std::string error;
  auto window = OpenWindow(width, height, true, &error);
  if (!window) {
    state.SkipWithError(("no GL context: " + error).c_str());
    return;
  }
  const jamgrid::StageData stage = FullBox();
  {
    engine::SceneRenderer renderer;
    renderer.PresentToWindow = false;
    // The multisampling follows the quality as in the game, on top of its --msaa.
    const int base = static_cast<int>(state.range(2));
    renderer.SetSamples(base);
    jamgrid::QualityManager::SetPresetHandler([&renderer, base](int preset, int level) {
      renderer.SetSamples(jamgrid::PresetSamples(base, preset, level));
    });
    engine::Engine e(engine::EngineConfig{1.0 / 60, width, height});
    engine::ScriptedInput input(e.GetTime());
    e.SetInputSource(&input);
    e.SetRenderer(&renderer);
    auto game = Build(e, stage);
    if (state.range(3) == jamgrid::QualityManager::HighPreset) jamgrid::QualityManager::SetQualityHigh();
    int frame = 0;
    // The first frames build the programs and upload the meshes: not part of a frame's cost.
    for (int i = 0; i < 3; ++i) {
      TurnEveryFrame(input, e.GetTime(), frame++);
      e.Step();
    }
    glFinish();
    CpuCounter cpu;
    for (auto _ : state) {
      TurnEveryFrame(input, e.GetTime(), frame++);
      e.Step();
      glFinish();  // count the whole frame, not just its submission
    }
    cpu.Report(state);
    state.counters["samples"] = renderer.Samples();
    state.counters["draw_calls"] = renderer.DrawCalls();
    state.counters["guide_wait_s"] = game->guideSeconds;
    e.SetRenderer(nullptr);
    jamgrid::QualityManager::SetPresetHandler(nullptr);
  }
  state.counters["peak_rss_MiB"] = PeakRssMiB();
}
BENCHMARK(BM_FrameGL)
    ->ArgNames({"w", "h", "msaa", "preset"})
    ->Args({720, 1280, 4, jamgrid::QualityManager::LowPreset})
    ->Args({720, 1280, 0, jamgrid::QualityManager::LowPreset})
    ->Args({720, 1280, 4, jamgrid::QualityManager::HighPreset})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The floor: a clear and one triangle, into a target multisampled as asked, resolved.
class Floor {
 public:
  bool Init(int width, int height, int samples, std::string* error) {
    w_ = width;
    h_ = height;
    if (!resolved_.Create(width, height, true, 0)) return *error = "no frame buffer", false;
    if (samples > 0 && !multisampled_.Create(width, height, true, samples)) return *error = "no multisampling", false;
    if (!shader_.Build("Floor", "in vec2 aPosition;\nvoid main() { gl_Position = vec4(aPosition, 0.0, 1.0); }\n",
                       "out vec4 fragColor;\nvoid main() { fragColor = vec4(0.9, 0.4, 0.5, 1.0); }\n", error))
      return false;
    const float corners[] = {-0.6f, -0.5f, 0.6f, -0.5f, 0.0f, 0.6f};
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    const GLint at = glGetAttribLocation(shader_.Program(), "aPosition");
    glEnableVertexAttribArray(static_cast<GLuint>(at));
    glVertexAttribPointer(static_cast<GLuint>(at), 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindVertexArray(0);
    return true;
  }
  ~Floor() {
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
  }
  void Frame(bool present) {
    RenderTarget& frame = multisampled_.Valid() ? multisampled_ : resolved_;
    frame.Bind();
    glClearColor(0.1f, 0.12f, 0.2f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    shader_.Use();
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    if (&frame == &multisampled_) multisampled_.BlitTo(&resolved_);
    if (present) resolved_.BlitTo(nullptr, w_, h_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

 private:
  using RenderTarget = engine::RenderTarget;
  int w_ = 0, h_ = 0;
  RenderTarget multisampled_, resolved_;
  engine::Shader shader_;
  GLuint vao_ = 0, vbo_ = 0;
};

void BM_Floor(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  std::string error;
  auto window = OpenWindow(width, height, true, &error);
  if (!window) {
    state.SkipWithError(("no GL context: " + error).c_str());
    return;
  }
  {
    Floor floor;
    if (!floor.Init(width, height, static_cast<int>(state.range(2)), &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    floor.Frame(false);
    glFinish();
    CpuCounter cpu;
    for (auto _ : state) {
      floor.Frame(false);
      glFinish();
    }
    cpu.Report(state);
  }
}
BENCHMARK(BM_Floor)
    ->ArgNames({"w", "h", "msaa"})
    ->Args({720, 1280, 4})
    ->Args({720, 1280, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The floor in a visible window at 60 frames a second, presented and swapped as the game's frames
// are; `frames` 0 runs until the process is stopped. With JAMGRID_TRACE_STARTUP set it says so
// on the standard error when its first frame is on the screen, as the game does.
int RunFloorWindow(int frames) {
  std::string error;
  auto window = OpenWindow(720, 1280, false, &error);
  if (!window) {
    std::fprintf(stderr, "bench_frame_bench: no window: %s\n", error.c_str());
    return 1;
  }
  Floor floor;
  if (!floor.Init(720, 1280, 4, &error)) {
    std::fprintf(stderr, "bench_frame_bench: %s\n", error.c_str());
    return 1;
  }
  const bool trace = std::getenv("JAMGRID_TRACE_STARTUP") != nullptr;
  auto next = std::chrono::steady_clock::now();
  for (int i = 0; frames <= 0 || i < frames; ++i) {
    // Closing the window or a SIGTERM (SDL turns it into a quit) ends the run.
    SDL_Event event;
    bool quit = false;
    while (SDL_PollEvent(&event)) quit = quit || event.type == SDL_QUIT;
    if (quit) break;
    floor.Frame(true);
    window->Swap();
    if (i == 0 && trace) {
      std::fputs("first frame drawn\n", stderr);
      std::fflush(stderr);
    }
    next += std::chrono::microseconds(16667);
    std::this_thread::sleep_until(next);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--floor-window") != 0) continue;
    int frames = 0;
    if (i + 2 < argc && std::strcmp(argv[i + 1], "--frames") == 0) frames = std::atoi(argv[i + 2]);
    return RunFloorWindow(frames);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
