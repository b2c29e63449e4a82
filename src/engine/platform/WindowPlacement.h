#pragma once
// Where a window goes and what a desktop remembers of it between runs. Pure logic and a small
// file, so placing a remembered window on today's displays is tested without a screen.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct WindowRect {
  int X = 0, Y = 0, Width = 0, Height = 0;
  bool operator==(const WindowRect&) const = default;
};

// The window's state as the player left it: its ordinary (not full-screen, not maximised)
// rectangle, and whether it was full screen or maximised on top of that.
struct WindowPlacement {
  WindowRect Normal;
  bool Fullscreen = false;
  bool Maximized = false;
  bool operator==(const WindowPlacement&) const = default;
};

// The rectangle for a window of `wanted` size (and position, when `hasPosition`) on displays
// whose usable areas are `usable` (the first is the primary). A size larger than the display
// shrinks to fit, keeping its shape; a position that would leave less than a title bar's strip of
// the window on every display (a monitor since unplugged) is dropped and the window is centred on
// the primary display. With no displays the wanted rectangle is returned as it is.
WindowRect PlaceWindow(WindowRect wanted, bool hasPosition, const std::vector<WindowRect>& usable);

// The frame a window manager draws around a window, in pixels on each side (all 0 without one).
struct WindowBorders {
  int Top = 0, Left = 0, Bottom = 0, Right = 0;
};

// The position to remember for a window whose drawable area is at `client`: the frame's outer
// corner. A window is placed by that corner (a window manager puts its frame there, so the drawable
// area lands one frame further in); remembering the inner corner would move the window by the
// frame on every restart. The size stays the drawable area's, which is what the window is asked for.
inline WindowRect RememberedRect(WindowRect client, WindowBorders frame) {
  return {client.X - frame.Left, client.Y - frame.Top, client.Width, client.Height};
}

// Keeps the remembered placement current while the game runs, so a move survives a crash or a
// kill and not only an orderly quit: a placement that has stayed the same for SETTLE_SECONDS
// since it last changed is due to be written (once; a window being dragged is not written on
// every step).
class PlacementKeeper {
 public:
  static constexpr double SETTLE_SECONDS = 0.5;
  explicit PlacementKeeper(const WindowPlacement& written) : written_(written), pending_(written) {}
  enum class Verdict { Nothing, Wait, Write };
  // `now` is the caller's clock in seconds. Wait: call again soon (keep frames coming); Write: write
  // `current` now, then call Written.
  Verdict Poll(const WindowPlacement& current, double now);
  void Written(const WindowPlacement& p) { written_ = pending_ = p; }

 private:
  WindowPlacement written_, pending_;
  double since_ = 0;
};

// Reads a placement written by SaveWindowPlacement. Nothing, with the reason in *why, for a
// missing, unreadable or malformed file (the caller then places the window afresh).
std::optional<WindowPlacement> LoadWindowPlacement(const std::filesystem::path& file, std::string* why);
// Writes it whole (a temporary file renamed over the old one, so a crash never leaves half a file);
// makes the folder. False with the reason on failure.
bool SaveWindowPlacement(const std::filesystem::path& file, const WindowPlacement& placement, std::string* why);

}  // namespace engine
