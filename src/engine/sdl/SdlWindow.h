#pragma once
// The game window and its GL context (OpenGL 3.3 core; OpenGL ES 3.0 where core GL is missing).
#include <memory>
#include <string>

#include <glm/glm.hpp>

struct SDL_Window;

namespace engine {

struct WindowOptions {
  int Width = 720;
  int Height = 1280;
  bool Fullscreen = false;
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
  std::string RendererName() const;

 private:
  SdlWindow() = default;
  SDL_Window* window = nullptr;
  void* context = nullptr;
  bool gles = false;
  bool vsync = false;
};

}  // namespace engine
