#pragma once
// The game binary's command line.
#include <optional>
#include <string>

namespace jamgrid {

struct AppOptions {
  int Width = 720;
  int Height = 1280;
  bool Fullscreen = false;
  bool Headless = false;
  int Frames = 0;           // 0: run until the window closes (headless: a fixed default)
  std::string Screenshot;   // PNG written after the last frame
  std::string StageFile;    // a stage text file to show instead of the catalog's first stage
  int Samples = 4;          // multisampling of the frame
  bool Help = false;
  bool Version = false;
};

// Frames a headless run lasts when --frames is not given.
inline constexpr int HEADLESS_DEFAULT_FRAMES = 600;

// Parses argv; nothing, with a message for the player in *error, when an argument is wrong.
std::optional<AppOptions> ParseAppOptions(int argc, const char* const* argv, std::string* error);

std::string AppUsage(const std::string& program);

}  // namespace jamgrid
