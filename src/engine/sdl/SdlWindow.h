#pragma once
// The game window and its GL context (OpenGL 3.3 core; OpenGL ES 3.0 where core GL is missing).
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/platform/WindowPlacement.h"

struct SDL_Window;
union SDL_Event;

namespace engine {

struct WindowOptions {
  int Width = 720;
  int Height = 1280;
  // A remembered position (the frame's outer corner, as Placement gives it); without one the
  // window is centred. Either way the window is fitted on
  // the displays there are now (PlaceWindow).
  bool HasPosition = false;
  int X = 0, Y = 0;
  // Shrink the size to the display when it does not fit (a remembered or default size; a size the
  // caller insists on, such as a screenshot's, is kept as it is).
  bool FitToDisplay = false;
  // The smallest size the player may shrink the window to (0: no limit); a smaller Width or Height
  // grows to it.
  int MinWidth = 0, MinHeight = 0;
  bool Fullscreen = false;
  bool Maximized = false;
  bool Resizable = true;
  bool Hidden = false;  // tests and benchmarks draw offscreen
  bool VSync = true;
  std::string Title = "Jamgrid";
};

class SdlWindow {
 public:
  // nullptr and a message saying what to install or how to run when there is no display or no
  // GL 3.3 driver.
  static std::unique_ptr<SdlWindow> Create(const WindowOptions& options, std::string* error);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  SDL_Window* Handle() const { return window; }
  void MakeCurrent();
  void Swap();
  // Size of the GL drawable in pixels (larger than the window size on high-density screens).
  glm::ivec2 DrawableSize() const;
  glm::ivec2 WindowSize() const;
  bool IsGLES() const { return gles; }
  // Whether the driver took the swap interval of 1 that WindowOptions::VSync asks for (it may
  // still not wait; FramePacer watches for that).
  bool VSyncOn() const { return vsync; }
  // Frames per second of the display the window is on; 60 when the platform does not say.
  double RefreshRate() const;

  // Full screen on the window's display (at the desktop's resolution), or back to the window.
  void SetFullscreen(bool on);
  bool IsFullscreen() const;
  // The window's state to remember: its ordinary rectangle (kept from before it went full screen
  // or was maximised; its position is the frame's outer corner, see RememberedRect), and whether
  // it is full screen or maximised now.
  WindowPlacement Placement() const;
  // Answers the window's own keys (F11 and Alt+Enter toggle full screen) and follows its moves
  // and resizes; true when the event was such a key and must not reach the game.
  bool HandleEvent(const SDL_Event& e);
  // The window's icon, from RGBA rows from the top (width × height × 4 bytes).
  void SetIcon(const std::vector<unsigned char>& rgba, int width, int height);

  // The usable areas of the connected displays (without panels and docks), primary first.
  static std::vector<WindowRect> UsableDisplays();
  std::string RendererName() const;
  // Whether the GL context draws on the CPU (Mesa's llvmpipe or softpipe, a virtual machine's or a
  // remote desktop's fallback), where every pixel drawn costs the player's cores.
  bool SoftwareRenderer() const { return IsSoftwareRenderer(RendererName()); }
  static bool IsSoftwareRenderer(const std::string& rendererName);

 private:
  SdlWindow() = default;
  SDL_Window* window = nullptr;
  void* context = nullptr;
  bool gles = false;
  bool vsync = false;
  WindowRect normal;  // the last rectangle seen while neither full screen nor maximised
  void NoteNormal();
};

}  // namespace engine
