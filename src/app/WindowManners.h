#pragma once
// What the game's window keeps between runs and wears: its size, position and full-screen state
// in the settings folder (window.json beside settings.json), and the game's icon.
#include <filesystem>

#include "engine/platform/WindowPlacement.h"

namespace engine {
class Engine;
struct WindowOptions;
class SdlWindow;
}  // namespace engine

namespace jamgrid {

// $XDG_CONFIG_HOME/jamgrid/window.json (~/.config/jamgrid/window.json); empty without a home.
std::filesystem::path WindowPlacementFile();

// Puts the remembered placement into `wo`; what the command line set (`sizeGiven`,
// `fullscreenGiven`) wins. Without a remembered one the default size is fitted to the display.
// A broken file is logged and ignored (it is replaced when the window closes).
void ApplyRememberedPlacement(engine::WindowOptions& wo, bool sizeGiven, bool fullscreenGiven,
                              const std::filesystem::path& file = WindowPlacementFile());
// Writes the window's placement, however the game ends (quit from the menu or the window closed).
void RememberPlacement(const engine::SdlWindow& window, const std::filesystem::path& file = WindowPlacementFile());

// Writes the placement while the game runs, once a move or resize has settled, so a killed game
// still comes back where it was.
class PlacementWriter {
 public:
  explicit PlacementWriter(const engine::SdlWindow& window, std::filesystem::path file = WindowPlacementFile());
  void Poll(engine::Engine& engine);

 private:
  const engine::SdlWindow& window;
  std::filesystem::path file;
  engine::PlacementKeeper keeper;
};

// The icon from the data folder (icons/jamgrid-256.png); a missing icon is logged, not fatal.
void SetGameIcon(engine::SdlWindow& window);

}  // namespace jamgrid
