// What the streamed music costs the audio thread: one device block (1024 frames at 44.1 kHz,
// 23 ms of sound) of the shipped loops through the music mixer, with every track silent, one
// heard (the usual case), and two crossfading.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/audio/StreamMixer.h"
#include "engine/audio/VorbisStream.h"
#include "engine/platform/AssetsDirectory.h"

namespace {

void MixBlock(benchmark::State& state) {
  const int heard = static_cast<int>(state.range(0));
  const char* names[] = {"music_basic_game", "music_basic_ui", "music_daily_game", "music_daily_ui"};
  engine::StreamMixer mixer(44100, AUDIO_S16SYS, 2);
  for (int i = 0; i < 4; ++i) {
    std::string why;
    const auto path = engine::AssetsDirectory() / "sounds" / (std::string(names[i]) + ".ogg");
    auto stream = engine::VorbisStream::Open(path.string(), &why);
    if (!stream) {
      state.SkipWithError(why.c_str());
      return;
    }
    const int track = mixer.Add(std::move(stream), true);
    mixer.SetVolume(track, i < heard ? 0.6f : 0.0f);
  }
  std::vector<Uint8> block(1024 * 4);
  for (auto _ : state) {
    std::fill(block.begin(), block.end(), 0);
    mixer.Mix(block.data(), static_cast<int>(block.size()));
    benchmark::DoNotOptimize(block.data());
  }
  // Seconds of music mixed per second of one core: 100 means the music takes 1 % of a core.
  state.counters["times_realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 1024.0 / 44100.0, benchmark::Counter::kIsRate);
}
BENCHMARK(MixBlock)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
