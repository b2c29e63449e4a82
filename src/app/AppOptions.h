#pragma once
// The game binary's command line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace jamgrid {

struct AppOptions {
  int Width = 720;
  int Height = 1280;
  bool SizeGiven = false;   // --size was given: it wins over the size the window was left at
  bool Fullscreen = false;
  bool Headless = false;
  int Frames = 0;           // 0: run until the window closes (headless: a fixed default)
  std::string Screenshot;   // PNG written after the last frame
  std::string StageFile;    // a stage text file to show instead of the catalog's first stage
  std::string Script;       // a play-test script to replay, then exit
  int Samples = 4;          // multisampling of the frame
  std::string SettingsFile;       // --settings: another settings file than the default one
  std::vector<std::string> Sets;  // --set KEY=VALUE, in order
  bool Help = false;
  bool Version = false;
};

// Frames a headless run lasts when --frames is not given.
inline constexpr int HEADLESS_DEFAULT_FRAMES = 600;

// A run of a fixed length (--frames, --script) advances the game by exactly this much per frame,
// whatever the machine's speed, so its pictures are the same everywhere.
inline constexpr double FIXED_FRAME_SECONDS = 1.0 / 60;
// ...and seeds the game's shared random source with this, for the same reason.
inline constexpr uint64_t FIXED_RANDOM_SEED = 1;

// Whether a run advances by FIXED_FRAME_SECONDS instead of following the wall clock.
inline bool FixedFrames(const AppOptions& o) { return o.Headless || o.Frames > 0 || !o.Script.empty(); }

// Parses argv; nothing, with a message for the player in *error, when an argument is wrong.
std::optional<AppOptions> ParseAppOptions(int argc, const char* const* argv, std::string* error);

std::string AppUsage(const std::string& program);

}  // namespace jamgrid
