// The shipped sounds, read the way the game reads them (SDL's WAV loader): every sound a skin or
// the audio manager names is there, nothing clips, effects start and end in silence, music loops
// without a click, and the checked-in files are exactly what the generator makes.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "services/AudioManager.h"
#include "sounds/Wav.h"

namespace fs = std::filesystem;

namespace {

using jamgrid::AudioManager;
fs::path SoundsDir() { return AudioManager::DefaultSoundsFolder(); }

struct Decoded {
  int rate = 0, channels = 0;
  std::vector<int16_t> samples;  // interleaved
  size_t Frames() const { return samples.size() / static_cast<size_t>(std::max(1, channels)); }
};

bool Load(const fs::path& path, Decoded& out, std::string& error) {
  SDL_AudioSpec wav;
  Uint8* buf = nullptr;
  Uint32 len = 0;
  if (!SDL_LoadWAV(path.string().c_str(), &wav, &buf, &len)) {
    error = SDL_GetError();
    return false;
  }
  if (wav.format != AUDIO_S16LSB) {
    SDL_FreeWAV(buf);
    error = "not decoded to 16-bit samples";
    return false;
  }
  out.rate = wav.freq;
  out.channels = wav.channels;
  out.samples.assign(reinterpret_cast<int16_t*>(buf), reinterpret_cast<int16_t*>(buf) + len / 2);
  SDL_FreeWAV(buf);
  return true;
}

std::vector<uint8_t> Bytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::string ToolPath() { return std::string(JAMGRID_BIN_DIR) + "/jamgrid-sounds"; }

int RunTool(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(SoundAssets, EverySoundASkinOrTheManagerNamesIsThere) {
  std::set<std::string> names;
  std::ifstream f(fs::path(SoundsDir()).parent_path() / "skins" / "skins.json");
  ASSERT_TRUE(f) << "skins.json not found";
  const auto skins = nlohmann::json::parse(f);
  for (const auto& skin : skins.at("skins"))
    for (const auto& sound : skin.at("blockSounds")) names.insert(sound.get<std::string>());
  ASSERT_GE(names.size(), 10u);
  for (const char* n : AudioManager::STAR_SOUNDS) names.insert(n);
  names.insert(AudioManager::ALL_STAR_SOUND);

  engine::NullAudioDevice device;
  engine::MemoryPreferenceStore prefs;
  engine::LogCapture log;
  AudioManager audio(device, prefs);  // loads its own clips
  for (const auto& n : names) EXPECT_TRUE(audio.LoadSound(n).Valid()) << n;
  for (const auto& line : log.Lines()) ADD_FAILURE() << line.Text;
}

TEST(SoundAssets, LevelsSilenceAndLoopSeams) {
  size_t effects = 0, music = 0;
  std::vector<double> musicRmsDb;
  for (const auto& entry : fs::directory_iterator(SoundsDir())) {
    if (entry.path().extension() != ".wav") continue;
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    Decoded d;
    std::string error;
    ASSERT_TRUE(Load(entry.path(), d, error)) << error;
    ASSERT_GT(d.Frames(), 0u);
    const size_t ch = static_cast<size_t>(d.channels);
    const size_t frames = d.Frames();
    const double seconds = static_cast<double>(frames) / d.rate;

    size_t clipped = 0;
    for (int16_t s : d.samples) clipped += (s >= 32767 || s <= -32767);
    EXPECT_EQ(clipped, 0u);

    if (name.rfind("music_", 0) == 0) {
      ++music;
      EXPECT_EQ(d.channels, 2);
      EXPECT_GE(seconds, 30.0);
      EXPECT_LE(seconds, 60.0);
      // Across the loop point the signal moves no more than it does inside the music.
      std::vector<int> steps;
      for (size_t i = 0; i + 1 < frames; ++i)
        for (size_t c = 0; c < ch; ++c) steps.push_back(std::abs(d.samples[(i + 1) * ch + c] - d.samples[i * ch + c]));
      std::nth_element(steps.begin(), steps.begin() + static_cast<long>(steps.size() * 999 / 1000), steps.end());
      const int typical = steps[steps.size() * 999 / 1000];
      for (size_t c = 0; c < ch; ++c)
        EXPECT_LE(std::abs(d.samples[c] - d.samples[(frames - 1) * ch + c]), std::max(typical, 64)) << "channel " << c;
      // The end of the loop is music, not a fade: a fade would dip at every repeat.
      double headSum = 0, tailSum = 0;
      const size_t second = static_cast<size_t>(d.rate);
      for (size_t i = 0; i < second * ch; ++i) {
        headSum += std::pow(d.samples[i], 2);
        tailSum += std::pow(d.samples[(frames - second) * ch + i], 2);
      }
      EXPECT_GT(tailSum, headSum * 0.1);
      EXPECT_GT(headSum, tailSum * 0.1);
      double sum = 0;
      for (int16_t v : d.samples) sum += std::pow(v / 32768.0, 2);
      musicRmsDb.push_back(10 * std::log10(sum / static_cast<double>(d.samples.size())));
    } else {
      ++effects;
      EXPECT_EQ(d.channels, 1);
      EXPECT_LE(seconds, 5.0);
      EXPECT_LE(std::abs(d.samples.front()), 300);
      // The last 10 ms are quiet: the clip ends without a click.
      const size_t tail = static_cast<size_t>(0.01 * d.rate);
      double sum = 0;
      for (size_t i = frames - tail; i < frames; ++i) sum += std::pow(d.samples[i] / 32768.0, 2);
      EXPECT_LT(20 * std::log10(std::sqrt(sum / tail) + 1e-9), -50.0);
    }
  }
  EXPECT_EQ(music, 4u);
  EXPECT_GE(effects, 30u);
  // The tracks crossfade into each other: at the same loudness, a change of music neither jumps
  // nor sinks.
  ASSERT_FALSE(musicRmsDb.empty());
  const auto [quietest, loudest] = std::minmax_element(musicRmsDb.begin(), musicRmsDb.end());
  EXPECT_LE(*loudest - *quietest, 1.0);
}

// The mixer converts a clip to the output rate as a whole when it loads it; the loop must still
// join itself without a click afterwards, at the usual device rates.
TEST(SoundAssets, LoopsJoinCleanlyAfterTheMixerResamplesThem) {
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(SoundsDir())) {
    if (entry.path().extension() != ".wav" || entry.path().stem().string().rfind("music_", 0) != 0) continue;
    Decoded d;
    std::string error;
    ASSERT_TRUE(Load(entry.path(), d, error)) << error;
    for (int rate : {44100, 48000}) {
      SCOPED_TRACE(entry.path().stem().string() + " at " + std::to_string(rate));
      SDL_AudioCVT cvt;
      ASSERT_GE(SDL_BuildAudioCVT(&cvt, AUDIO_S16LSB, 2, d.rate, AUDIO_S16LSB, 2, rate), 0) << SDL_GetError();
      std::vector<uint8_t> buf(d.samples.size() * 2 * static_cast<size_t>(std::max(1, cvt.len_mult)));
      std::memcpy(buf.data(), d.samples.data(), d.samples.size() * 2);
      cvt.buf = buf.data();
      cvt.len = static_cast<int>(d.samples.size() * 2);
      ASSERT_EQ(SDL_ConvertAudio(&cvt), 0) << SDL_GetError();
      const int16_t* s = reinterpret_cast<const int16_t*>(buf.data());
      const size_t frames = static_cast<size_t>(cvt.len_cvt) / 4;
      ASSERT_GT(frames, d.Frames());
      std::vector<int> steps;
      for (size_t i = 0; i + 1 < frames; ++i) steps.push_back(std::abs(s[(i + 1) * 2] - s[i * 2]));
      std::nth_element(steps.begin(), steps.begin() + static_cast<long>(steps.size() * 999 / 1000), steps.end());
      const int typical = steps[steps.size() * 999 / 1000];
      for (size_t c = 0; c < 2; ++c) {
        // The last few frames and the first: no step across the join larger than the music makes.
        for (size_t k = 1; k <= 4; ++k)
          EXPECT_LE(std::abs(s[(frames - k) * 2 + c] - s[(frames - k - 1) * 2 + c]), typical) << "frame -" << k;
        EXPECT_LE(std::abs(s[c] - s[(frames - 1) * 2 + c]), typical) << "channel " << c;
      }
    }
    ++checked;
  }
  EXPECT_EQ(checked, 4);
}

// The generator measures its coding noise and loop seams with its own decoder; that is only worth
// something if it decodes exactly as the game's loader does.
TEST(SoundAssets, GeneratorDecodesMusicExactlyAsTheGameDoes) {
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(SoundsDir())) {
    if (entry.path().extension() != ".wav" || entry.path().stem().string().rfind("music_", 0) != 0) continue;
    SCOPED_TRACE(entry.path().filename().string());
    Decoded sdl;
    std::string error;
    ASSERT_TRUE(Load(entry.path(), sdl, error)) << error;
    jamgrid::sounds::PcmAudio ours;
    ASSERT_TRUE(jamgrid::sounds::DecodeWav(Bytes(entry.path()), ours, error)) << error;
    EXPECT_EQ(ours.rate, sdl.rate);
    EXPECT_EQ(ours.channels, sdl.channels);
    ASSERT_EQ(ours.samples.size(), sdl.samples.size());
    size_t differing = 0;
    for (size_t i = 0; i < sdl.samples.size(); ++i) differing += ours.samples[i] != sdl.samples[i];
    EXPECT_EQ(differing, 0u);
    ++checked;
  }
  EXPECT_EQ(checked, 4);
}

TEST(SoundAssets, CheckedInFilesAreWhatTheGeneratorMakes) {
  const fs::path out = fs::temp_directory_path() / ("jamgrid-sounds-test-" + std::to_string(::getpid()));
  fs::remove_all(out);
  ASSERT_EQ(RunTool(ToolPath() + " --only block_wood_2,game_clear,music_daily_game --out " + out.string()), 0);
  for (const char* name : {"block_wood_2", "game_clear", "music_daily_game"}) {
    SCOPED_TRACE(name);
    const auto made = Bytes(out / (std::string(name) + ".wav"));
    ASSERT_FALSE(made.empty());
    EXPECT_TRUE(made == Bytes(SoundsDir() / (std::string(name) + ".wav")))
        << "assets/sounds is stale: run jamgrid-sounds (see README, Sounds)";
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 3);
  // A different seed makes different sounds.
  ASSERT_EQ(RunTool(ToolPath() + " --seed 8 --only block_wood_2 --out " + out.string()), 0);
  EXPECT_FALSE(Bytes(out / "block_wood_2.wav") == Bytes(SoundsDir() / "block_wood_2.wav"));
  fs::remove_all(out);
}

TEST(SoundAssets, GeneratorRefusesBadArguments) {
  struct Case {
    const char* args;
    int status;
  };
  const Case cases[] = {{"--help", 0},
                        {"--list", 0},
                        {"--only no_such_sound --out /nonexistent/never", 2},
                        {"--seed twelve", 2},
                        {"--bogus", 2},
                        {"--out", 2}};
  for (const Case& c : cases) EXPECT_EQ(RunTool(ToolPath() + " " + c.args), c.status) << c.args;
}
