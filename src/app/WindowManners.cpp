/*
 * Carries the window's placement from one run to the next in a JSON file beside the settings, and
 * gives the window its icon. The stored placement goes into the options before the window is
 * created; during play the writer is polled after each frame, and a last save follows the loop. An
 * empty path turns the placement reading and writing off, and failures are only logged.
 */
#include "app/WindowManners.h"

#include <chrono>

#include "app/Settings.h"
#include "engine/core/Engine.h"
#include "engine/platform/AssetsDirectory.h"
#include "engine/platform/Log.h"
#include "engine/platform/WindowPlacement.h"
#include "engine/render/Screenshot.h"
#include "engine/sdl/SdlWindow.h"

namespace jamgrid {

std::filesystem::path WindowPlacementFile() {
  const std::filesystem::path settings = DefaultSettingsPath();
  // An empty path must stay empty: joined to the name it would become a relative "window.json" in
  // the working directory.
  return settings.empty() ? std::filesystem::path() : settings.parent_path() / "window.json";
}

void ApplyRememberedPlacement(engine::WindowOptions& wo, bool sizeGiven, bool fullscreenGiven,
                              const std::filesystem::path& file) {
  std::string why;
  std::optional<engine::WindowPlacement> p;
  if (!file.empty()) p = engine::LoadWindowPlacement(file, &why);
  if (!p) {
    // The error_code overload keeps exists() from throwing. No file is normal on a first run, so
    // only one that exists but failed to load is logged.
    std::error_code ec;
    if (!file.empty() && std::filesystem::exists(file, ec))
      engine::Log::Error("window placement not used: " + why);
    wo.FitToDisplay = !sizeGiven;
    return;
  }
  wo.HasPosition = true;
  wo.X = p->Normal.X;
  wo.Y = p->Normal.Y;
  if (!sizeGiven) {
    wo.Width = p->Normal.Width;
    wo.Height = p->Normal.Height;
    wo.FitToDisplay = true;  // the display may be smaller than the one it was left on
    wo.Maximized = p->Maximized;
  }
  // A remembered full screen can switch the mode on, never off.
  if (!fullscreenGiven) wo.Fullscreen = wo.Fullscreen || p->Fullscreen;
}

void RememberPlacement(const engine::SdlWindow& window, const std::filesystem::path& file) {
  if (file.empty()) return;
  std::string why;
  if (!engine::SaveWindowPlacement(file, window.Placement(), &why))
    engine::Log::Error("window placement not kept: " + why);
}

// The window is held by reference and must outlive the writer.
PlacementWriter::PlacementWriter(const engine::SdlWindow& window, std::filesystem::path file)
    : window(window), file(std::move(file)), keeper(window.Placement()) {}

void PlacementWriter::Poll(engine::Engine& engine) {
  if (file.empty()) return;
  using clock = std::chrono::steady_clock;
  const double now = std::chrono::duration<double>(clock::now().time_since_epoch()).count();
  const engine::WindowPlacement current = window.Placement();
  switch (keeper.Poll(current, now)) {
    case engine::PlacementKeeper::Verdict::Nothing: break;
    // A still screen draws no frames, so one is requested to get Poll called again until the
    // placement settles.
    case engine::PlacementKeeper::Verdict::Wait: engine.RequestFrame(); break;
    case engine::PlacementKeeper::Verdict::Write: {
      std::string why;
      if (!engine::SaveWindowPlacement(file, current, &why)) engine::Log::Error("window placement not kept: " + why);
      keeper.Written(current);  // a failing disk is said once, not on every frame
      break;
    }
  }
}

void SetGameIcon(engine::SdlWindow& window) {
  const std::filesystem::path path = engine::AssetsDirectory() / "icons" / "jamgrid-256.png";
  engine::Picture icon;
  if (!engine::ReadPng(path.string(), icon)) {
    engine::Log::Info("no window icon: cannot read " + path.string());
    return;
  }
  window.SetIcon(icon.rgba, icon.width, icon.height);
}

}  // namespace jamgrid
