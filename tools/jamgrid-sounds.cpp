// jamgrid-sounds: synthesises every sound effect (WAV) and music loop (Ogg Vorbis) of the game, the
// same bytes for the same seed, and checks each result decoded back (level, clipping, clicks at the
// loop point, the loop point itself).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "engine/platform/AssetsDirectory.h"
#include "sounds/Sounds.h"
#include "sounds/Vorbis.h"

namespace {

using namespace jamgrid::sounds;

constexpr uint64_t DEFAULT_SEED = 7;

// sounds/ of the assets folder the game reads.
std::string DefaultOutDir() { return (engine::AssetsDirectory() / "sounds").string(); }

std::vector<std::string> SplitNames(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= s.size()) {
    size_t comma = s.find(',', start);
    if (comma == std::string::npos) comma = s.size();
    if (comma > start) out.push_back(s.substr(start, comma - start));
    start = comma + 1;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string outDir = DefaultOutDir();
  uint64_t seed = DEFAULT_SEED;
  std::string onlyList;
  bool list = false, checkOnly = false, pcmMusic = false;
  CLI::App app{"Synthesises the game's sound effects (mono 16-bit PCM WAV, " + std::to_string(EFFECT_RATE) +
                   " Hz) and its four music\nloops (stereo Ogg Vorbis, " + std::to_string(MUSIC_RATE) +
                   " Hz) into DIR, then analyses each file: length, peak and\nRMS level, clipped samples, silence at "
                   "the start and end of effects, and the step across\nthe loop point of music. The same seed always "
                   "gives the same bytes.",
               "jamgrid-sounds"};
  app.add_option("--out", outDir, "where to write (default: " + outDir + ")")->type_name("DIR");
  app.add_option("--seed", seed, "master seed (default: " + std::to_string(DEFAULT_SEED) + ")")
      ->type_name("N")
      ->check(jamgrid::cli::Check([](const std::string& v) {
        return !v.empty() && v.size() <= 19 && v.find_first_not_of("0123456789") == std::string::npos
                   ? std::string()
                   : "wants a whole number, not \"" + v + "\"";
      }));
  app.add_option("--only", onlyList, "make only these sounds, comma-separated")->type_name("NAME[,NAME...]");
  app.add_flag("--pcm", pcmMusic,
               "write the music as 16-bit PCM WAV, to compare by ear what the coding costs; not for checking in");
  app.add_flag("--list", list, "print the names and what each is for, make nothing");
  app.add_flag("--check", checkOnly, "analyse the files already in DIR, make nothing");
  app.footer(
      "Exit status: 0 when every file was made and passed its checks, 1 when a check failed,\n"
      "2 for bad arguments or a file that could not be written or read.");
  if (const std::optional<int> status = jamgrid::cli::Parse(app, argc, argv)) return *status;
  const std::vector<std::string> only = SplitNames(onlyList);

  if (list) {
    for (const auto& s : AllSounds())
      std::printf("%-18s %-6s %s\n", s.name, s.kind == SoundKind::Music ? "music" : "effect", s.description);
    return 0;
  }

  std::set<std::string> wanted(only.begin(), only.end());
  for (const auto& name : wanted)
    if (!FindSound(name)) {
      std::fprintf(stderr, "jamgrid-sounds: no sound named \"%s\" (see --list)\n", name.c_str());
      return 2;
    }

  std::error_code ec;
  if (!checkOnly) {
    std::filesystem::create_directories(outDir, ec);
    if (ec) {
      std::fprintf(stderr, "jamgrid-sounds: cannot create %s: %s\n", outDir.c_str(), ec.message().c_str());
      return 2;
    }
  }

  const auto started = std::chrono::steady_clock::now();
  int failed = 0;
  size_t totalBytes = 0;
  for (const auto& sound : AllSounds()) {
    if (!wanted.empty() && !wanted.count(sound.name)) continue;
    const bool music = sound.kind == SoundKind::Music;
    // Music is Ogg Vorbis, streamed by the game; --pcm music and the effects are WAV.
    const bool vorbis = music && !pcmMusic;
    const std::string path =
        (std::filesystem::path(outDir) / (std::string(sound.name) + (vorbis ? ".ogg" : ".wav"))).string();
    std::printf("%-18s ", sound.name);
    std::fflush(stdout);
    std::vector<uint8_t> bytes;
    std::string error;
    PcmAudio made;  // what was synthesised, to measure the coding against
    if (checkOnly) {
      if (!ReadFile(path, bytes, error)) {
        std::fprintf(stderr, "jamgrid-sounds: %s\n", error.c_str());
        return 2;
      }
    } else {
      // Each sound has its own random stream, so changing one leaves the others' bytes alone.
      Rng rng(seed ^ HashName(sound.name));
      if (music) {
        made = FinishMusic(RenderMusic(sound.name, rng));
        // The whole file is the loop.
        bytes = vorbis ? EncodeVorbis(made, MUSIC_VORBIS_QUALITY, {0, made.Frames()}) : EncodePcmWav(made);
      } else {
        bytes = EncodePcmWav(FinishEffect(RenderEffect(sound.name, rng)));
      }
      if (bytes.empty() || !WriteFile(path, bytes, error)) {
        std::fprintf(stderr, "\njamgrid-sounds: %s\n", bytes.empty() ? ("cannot encode " + path).c_str() : error.c_str());
        return 2;
      }
    }
    // Analyse what the game will play: the file as written, decoded again.
    PcmAudio decoded;
    LoopPoints loop;
    if (!(vorbis ? DecodeVorbis(bytes, decoded, loop, error) : DecodeWav(bytes, decoded, error))) {
      std::fprintf(stderr, "jamgrid-sounds: %s: %s\n", path.c_str(), error.c_str());
      return 2;
    }
    Analysis a = Analyze(decoded, music);
    if (vorbis && (loop.start != 0 || loop.length != decoded.Frames())) {
      a.ok = false;
      a.problems += std::string(a.problems.empty() ? "" : "; ") + "loop point " + std::to_string(loop.start) + "+" +
                    std::to_string(loop.length) + " is not the whole file of " + std::to_string(decoded.Frames()) +
                    " frames";
    }
    if (!made.samples.empty() && made.samples.size() != decoded.samples.size()) {
      a.ok = false;
      a.problems += std::string(a.problems.empty() ? "" : "; ") + "decodes to " + std::to_string(decoded.Frames()) +
                    " frames, not " + std::to_string(made.Frames());
    }
    if (!a.ok) ++failed;
    totalBytes += bytes.size();
    std::printf("%7.1f kB %s", bytes.size() / 1000.0, Describe(a, music).c_str());
    // How far the coding is below the music (for Vorbis a rough figure: it hides its noise where
    // the ear does not hear it, and a waveform comparison cannot tell).
    if (vorbis && made.samples.size() == decoded.samples.size()) {
      std::printf("  coding snr %.1f dB (treble %.1f dB)", SignalToNoiseDb(made, decoded, false),
                  SignalToNoiseDb(made, decoded, true));
    }
    std::printf("\n");
  }
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("%s %.2f MB in %s in %.1f s; %d with problems\n", checkOnly ? "checked" : "wrote", totalBytes / 1e6,
              outDir.c_str(), secs, failed);
  return failed ? 1 : 0;
}
