// The shipped sounds, read the way the game reads them (SDL's WAV loader for effects, the streamed
// Ogg Vorbis decoder for music): every sound a skin or the audio manager names is there, nothing
// clips, effects start and end in silence, music loops without a click as the game streams it, and
// the checked-in files are exactly what the generator makes.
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

#include "engine/audio/StreamMixer.h"
#include "engine/audio/VorbisStream.h"
#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "services/AudioManager.h"
#include "sounds/Vorbis.h"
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

bool IsMusic(const fs::path& p) { return p.extension() == ".ogg" && p.stem().string().rfind("music_", 0) == 0; }

bool Load(const fs::path& path, Decoded& out, std::string& error) {
  if (path.extension() == ".ogg") {
    auto stream = engine::VorbisStream::Open(path.string(), &error);
    if (!stream) return false;
    out.rate = stream->Rate();
    out.channels = stream->Channels();
    out.samples.assign(static_cast<size_t>(stream->Frames()) * static_cast<size_t>(out.channels), 0);
    const size_t got = stream->Read(out.samples.data(), static_cast<size_t>(stream->Frames()), false);
    if (got != static_cast<size_t>(stream->Frames())) {
      error = "decoded " + std::to_string(got) + " of " + std::to_string(stream->Frames()) + " frames";
      return false;
    }
    return true;
  }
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
    if (entry.path().extension() != ".wav" && entry.path().extension() != ".ogg") continue;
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

// The game streams each loop through the music mixer, which converts it to the output rate as it
// plays: across the loop point the output moves no more than the music does, at the usual rates.
TEST(SoundAssets, LoopsJoinCleanlyAsTheMixerStreamsThem) {
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(SoundsDir())) {
    if (!IsMusic(entry.path())) continue;
    for (int rate : {44100, 48000}) {
      SCOPED_TRACE(entry.path().stem().string() + " at " + std::to_string(rate));
      std::string why;
      auto stream = engine::VorbisStream::Open(entry.path().string(), &why);
      ASSERT_TRUE(stream) << why;
      const double seconds = stream->Seconds();
      engine::StreamMixer mixer(rate, AUDIO_S16SYS, 2);
      const int track = mixer.Add(std::move(stream), true);
      ASSERT_GE(track, 0);
      mixer.SetVolume(track, 1);
      // From a second before the join to a second after it, in the device's blocks.
      const size_t block = 1024;
      const size_t before = static_cast<size_t>((seconds - 1) * rate) / block * block;
      std::vector<int16_t> out((static_cast<size_t>(seconds * rate) + static_cast<size_t>(rate) + block) * 2);
      for (size_t at = 0; at + block <= out.size() / 2; at += block) {
        mixer.Mix(reinterpret_cast<Uint8*>(out.data() + at * 2), static_cast<int>(block * 4));
      }
      ASSERT_TRUE(mixer.Playing(track));
      std::vector<int> steps;
      for (size_t i = before; i + 1 < out.size() / 2; ++i) steps.push_back(std::abs(out[(i + 1) * 2] - out[i * 2]));
      std::vector<int> sorted = steps;
      std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() * 999 / 1000), sorted.end());
      const int typical = std::max(sorted[sorted.size() * 999 / 1000], 64);
      // The join lies where the first pass ends; the converter's delay is a few frames at most.
      const size_t join = static_cast<size_t>(seconds * rate) - before;
      for (size_t k = join - 16; k < join + 16; ++k) EXPECT_LE(steps[k], typical) << "frame " << static_cast<long>(k) - static_cast<long>(join);
    }
    ++checked;
  }
  EXPECT_EQ(checked, 4);
}

// The generator measures its levels and loop seams with its own decoding; that is only worth
// something if it reads the music, and its loop point, as the game does.
TEST(SoundAssets, GeneratorDecodesMusicExactlyAsTheGameDoes) {
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(SoundsDir())) {
    if (!IsMusic(entry.path())) continue;
    SCOPED_TRACE(entry.path().filename().string());
    Decoded game;
    std::string error;
    ASSERT_TRUE(Load(entry.path(), game, error)) << error;
    jamgrid::sounds::PcmAudio ours;
    jamgrid::sounds::LoopPoints loop;
    ASSERT_TRUE(jamgrid::sounds::DecodeVorbis(Bytes(entry.path()), ours, loop, error)) << error;
    EXPECT_EQ(ours.rate, game.rate);
    EXPECT_EQ(ours.channels, game.channels);
    EXPECT_TRUE(ours.samples == game.samples);
    auto stream = engine::VorbisStream::Open(entry.path().string(), &error);
    ASSERT_TRUE(stream);
    // The whole file is the loop, and the file says so.
    EXPECT_EQ(loop.start, 0u);
    EXPECT_EQ(loop.length, ours.Frames());
    EXPECT_EQ(stream->LoopStart(), 0);
    EXPECT_EQ(stream->LoopEnd(), stream->Frames());
    ++checked;
  }
  EXPECT_EQ(checked, 4);
}

TEST(SoundAssets, CheckedInFilesAreWhatTheGeneratorMakes) {
  const fs::path out = fs::temp_directory_path() / ("jamgrid-sounds-test-" + std::to_string(::getpid()));
  fs::remove_all(out);
  ASSERT_EQ(RunTool(ToolPath() + " --only block_wood_2,game_clear,music_daily_game --out " + out.string()), 0);
  for (const char* file : {"block_wood_2.wav", "game_clear.wav", "music_daily_game.ogg"}) {
    SCOPED_TRACE(file);
    const auto made = Bytes(out / file);
    ASSERT_FALSE(made.empty());
    EXPECT_TRUE(made == Bytes(SoundsDir() / file))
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
