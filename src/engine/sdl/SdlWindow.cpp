#include "engine/sdl/SdlWindow.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include "engine/render/GL.h"

#include <cstdlib>

namespace engine {

namespace {

const char* INSTALL_HINT =
    "install Mesa's GL drivers (apt-get install libgl1-mesa-dri) or, without a screen, run under "
    "Xvfb: xvfb-run -a -s \"-screen 0 1280x1024x24\" <command>";

bool TryContext(SDL_Window* window, bool gles, void** context) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
  *context = SDL_GL_CreateContext(window);
  return *context != nullptr;
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::Create(const WindowOptions& options, std::string* error) {
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (error) {
      *error = std::string("cannot open a window (") + SDL_GetError() + "): ";
      *error += std::getenv("DISPLAY") ? INSTALL_HINT : "no display is set (DISPLAY is empty); run under Xvfb: "
                                                         "xvfb-run -a -s \"-screen 0 1280x1024x24\" <command>";
    }
    return nullptr;
  }
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  // Antialiasing is done in an offscreen target chosen by the quality setting, not here.
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.Resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.Fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  flags |= options.Hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;

  std::unique_ptr<SdlWindow> w(new SdlWindow());
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  w->window = SDL_CreateWindow(options.Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               options.Width, options.Height, flags);
  if (!w->window) {
    if (error) *error = std::string("cannot create the window: ") + SDL_GetError() + "; " + INSTALL_HINT;
    return nullptr;
  }
  if (!TryContext(w->window, false, &w->context)) {
    std::string coreError = SDL_GetError();
    if (TryContext(w->window, true, &w->context)) {
      w->gles = true;
    } else {
      if (error) *error = "cannot create an OpenGL 3.3 core context (" + coreError + "); " + INSTALL_HINT;
      return nullptr;
    }
  }
  SDL_GL_MakeCurrent(w->window, w->context);
  if (!w->gles && epoxy_gl_version() < 33) {
    if (error) *error = "the GL driver offers only OpenGL " + std::to_string(epoxy_gl_version() / 10) + "." +
                        std::to_string(epoxy_gl_version() % 10) + ", 3.3 is needed; " + INSTALL_HINT;
    return nullptr;
  }
  if (options.VSync) {
    w->vsync = SDL_GL_SetSwapInterval(1) == 0 && SDL_GL_GetSwapInterval() == 1;
  } else {
    SDL_GL_SetSwapInterval(0);
  }
  return w;
}

SdlWindow::~SdlWindow() {
  if (context) {
    EndGLContext();
    SDL_GL_DeleteContext(context);
  }
  if (window) SDL_DestroyWindow(window);
}

void SdlWindow::MakeCurrent() { SDL_GL_MakeCurrent(window, context); }

void SdlWindow::Swap() { SDL_GL_SwapWindow(window); }

glm::ivec2 SdlWindow::DrawableSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window, &w, &h);
  return {w, h};
}

glm::ivec2 SdlWindow::WindowSize() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  return {w, h};
}

double SdlWindow::RefreshRate() const {
  SDL_DisplayMode mode{};
  if (SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
  const int display = SDL_GetWindowDisplayIndex(window);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
  return 60;
}

std::string SdlWindow::RendererName() const {
  const GLubyte* r = glGetString(GL_RENDERER);
  const GLubyte* v = glGetString(GL_VERSION);
  return std::string(r ? reinterpret_cast<const char*>(r) : "?") + " / " + (v ? reinterpret_cast<const char*>(v) : "?");
}

}  // namespace engine
