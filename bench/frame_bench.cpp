// CPU time per frame of the game scene with a full 6 × 6 × 6 box holding 27 blocks, the box
// standing before play and the pointer turning it every frame: once with the null renderer (game logic, contacts, input)
// and once with the GL renderer in a hidden window (needs a display; under Xvfb the GPU work is
// Mesa's software rasterizer, so real time there is not a GPU figure). The GL runs take the
// multisample count and the renderer's preset: the game starts at Low (preset 0) without
// multisampling; High (preset 1) draws the blocks' roundings as modelled. Peak resident memory of
// the process is reported with each run.
//
//   xvfb-run -a build-engine/bench/bench_frame_bench   (or build-engine/bin/bench_frame_bench)
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <memory>
#include <string>

#include "engine/platform/PreferenceStore.h"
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

void BM_FrameGL(benchmark::State& state) {
  engine::WindowOptions o;
  o.Width = static_cast<int>(state.range(0));
  o.Height = static_cast<int>(state.range(1));
  o.Hidden = true;
  o.VSync = false;
  std::string error;
  auto window = engine::SdlWindow::Create(o, &error);
  if (!window) {
    state.SkipWithError(("no GL context: " + error).c_str());
    return;
  }
  const jamgrid::StageData stage = FullBox();
  {
    engine::SceneRenderer renderer;
    renderer.PresentToWindow = false;
    renderer.SetSamples(static_cast<int>(state.range(2)));
    engine::Engine e(engine::EngineConfig{1.0 / 60, o.Width, o.Height});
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
    for (auto _ : state) {
      TurnEveryFrame(input, e.GetTime(), frame++);
      e.Step();
      glFinish();  // count the whole frame, not just its submission
    }
    state.counters["draw_calls"] = renderer.DrawCalls();
    state.counters["guide_wait_s"] = game->guideSeconds;
    e.SetRenderer(nullptr);
  }
  state.counters["peak_rss_MiB"] = PeakRssMiB();
}
BENCHMARK(BM_FrameGL)
    ->ArgNames({"w", "h", "msaa", "preset"})
    ->Args({720, 1280, 0, jamgrid::QualityManager::LowPreset})
    ->Args({720, 1280, 4, jamgrid::QualityManager::LowPreset})
    ->Args({720, 1280, 0, jamgrid::QualityManager::HighPreset})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
