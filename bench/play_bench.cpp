// The per-frame work of a stage in play: ripples over the largest wall, and a whole headless frame
// of the game scene while a block is dragged.
#include <benchmark/benchmark.h>

#include "engine/headless/HeadlessBackend.h"
#include "scene/Wall.h"

using namespace jamgrid;

static void BM_WallRipples(benchmark::State& state) {
  engine::HeadlessBackend h;
  auto* wall = h.GetScene().CreateObject("Wall")->AddComponent<Wall>();
  StageData d;
  d.size = {6, 6, 6};
  wall->Init(d);
  const int waves = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    while (static_cast<int>(wall->Waves().size()) < waves)
      wall->createWave(glm::vec3(0.3f, 0.1f * float(wall->Waves().size() % 5), 0), 1.5f, glm::vec4(1), false);
    state.ResumeTiming();
    h.Step();
  }
  state.counters["vertices"] = static_cast<double>(wall->GetMesh()->vertices.size());
}
BENCHMARK(BM_WallRipples)->Arg(0)->Arg(1)->Arg(4)->Arg(16);

static void BM_IdleFrame(benchmark::State& state) {
  engine::HeadlessBackend h;
  for (int i = 0; i < 8; ++i) {
    auto* wall = h.GetScene().CreateObject("Wall")->AddComponent<Wall>();
    StageData d;
    d.size = {6, 6, 6};
    wall->Init(d);
  }
  for (auto _ : state) h.Step();
}
BENCHMARK(BM_IdleFrame);

BENCHMARK_MAIN();
