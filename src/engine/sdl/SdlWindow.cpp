/*
 * Opens the SDL window with its OpenGL context and looks after its size, place and full-screen
 * state. Create goes through fixed stages: hints, video start-up, GL attributes, placement,
 * window, context, version check. A failure on the way returns null, with a message if the caller
 * gave a place for one, and the destructor of the half-built object releases what exists. After
 * that, HandleEvent watches the window's events and, through NoteNormal, keeps the last ordinary
 * rectangle in `normal`, which Placement reports even while the window is full screen or
 * maximized.
 */
#include "engine/sdl/SdlWindow.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include "engine/render/GL.h"

#include <algorithm>
#include <cstdlib>

namespace engine {

namespace {

const char* INSTALL_HINT =
    "install Mesa's GL drivers (apt-get install libgl1-mesa-dri) or, without a screen, run under "
    "Xvfb: xvfb-run -a -s \"-screen 0 1280x1024x24\" <command>";

// Attributes act on the next context made, so they are set before each attempt: ES 3.0 or desktop
// core 3.3. After a failure SDL_GetError holds the reason.
bool TryContext(SDL_Window* window, bool gles, void** context) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
  *context = SDL_GL_CreateContext(window);
  return *context != nullptr;
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::Create(const WindowOptions& options, std::string* error) {
  // On high-density displays draw at the display's own pixels: where the desktop scales windows
  // (Windows), a window that does not say it is aware of that gets a stretched, blurred picture.
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_SCALING, "1");
  // The hints above take effect as video starts, so they have to stay ahead of this call.
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (error) {
      *error = std::string("cannot open a window (") + SDL_GetError() + "): ";
      *error += std::getenv("DISPLAY") ? INSTALL_HINT : "no display is set (DISPLAY is empty); run under Xvfb: "
                                                         "xvfb-run -a -s \"-screen 0 1280x1024x24\" <command>";
    }
    return nullptr;
  }
  // These describe the framebuffer SDL asks for along with the window, so they must be set before
  // SDL_CreateWindow.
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
  int x = options.HasPosition ? options.X : static_cast<int>(SDL_WINDOWPOS_CENTERED);
  int y = options.HasPosition ? options.Y : static_cast<int>(SDL_WINDOWPOS_CENTERED);
  int width = options.Width, height = options.Height;
  // A requested position, or a size that should fit, is checked against the usable displays. When
  // no display is reported, the requested position stands.
  if (!options.Hidden && (options.HasPosition || options.FitToDisplay)) {
    const std::vector<WindowRect> displays = UsableDisplays();
    const WindowRect placed = PlaceWindow({options.X, options.Y, width, height}, options.HasPosition, displays);
    if (options.FitToDisplay) {
      width = placed.Width;
      height = placed.Height;
    }
    if (options.HasPosition && !displays.empty()) {
      x = placed.X;
      y = placed.Y;
    }
  }
  if (options.Maximized && !options.Hidden) flags |= SDL_WINDOW_MAXIMIZED;
  // Smaller than the layouts' smallest, text and buttons become unreadable: such a size grows to it.
  const bool hasMinimum = options.MinWidth > 0 && options.MinHeight > 0;
  if (hasMinimum) {
    // Done after fitting, so the minimum wins over a small display: 800 × 600 against a minimum of
    // 960 × 540 gives 960 × 600.
    width = std::max(width, options.MinWidth);
    height = std::max(height, options.MinHeight);
  }
  w->window = SDL_CreateWindow(options.Title.c_str(), x, y, width, height, flags);
  if (!w->window) {
    if (error) *error = std::string("cannot create the window: ") + SDL_GetError() + "; " + INSTALL_HINT;
    return nullptr;
  }
  if (hasMinimum) SDL_SetWindowMinimumSize(w->window, options.MinWidth, options.MinHeight);
  if (!TryContext(w->window, false, &w->context)) {
    // Kept now because the ES attempt can overwrite SDL's error text, and the message below is
    // about desktop GL.
    std::string coreError = SDL_GetError();
    if (TryContext(w->window, true, &w->context)) {
      w->gles = true;
    } else {
      if (error) *error = "cannot create an OpenGL 3.3 core context (" + coreError + "); " + INSTALL_HINT;
      return nullptr;
    }
  }
  SDL_GL_MakeCurrent(w->window, w->context);
  // Needs the context to be current. epoxy gives 3.3 as 33, so a driver that yields 31 is refused
  // and reported as 3.1.
  if (!w->gles && epoxy_gl_version() < 33) {
    if (error) *error = "the GL driver offers only OpenGL " + std::to_string(epoxy_gl_version() / 10) + "." +
                        std::to_string(epoxy_gl_version() % 10) + ", 3.3 is needed; " + INSTALL_HINT;
    return nullptr;
  }
  // A window opened full screen or maximized has no ordinary rectangle to read back, so the one
  // used to create it stands in until NoteNormal can record another.
  w->normal = {x, y, width, height};
  if (!options.Fullscreen && !options.Maximized) w->NoteNormal();
  if (options.VSync) {
    w->vsync = SDL_GL_SetSwapInterval(1) == 0 && SDL_GL_GetSwapInterval() == 1;
  } else {
    SDL_GL_SetSwapInterval(0);
  }
  return w;
}

SdlWindow::~SdlWindow() {
  // Both null tests matter for an object that Create gave up on half-way. The context goes before
  // its window, and EndGLContext runs while the context still exists.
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

void SdlWindow::NoteNormal() {
  const Uint32 f = SDL_GetWindowFlags(window);
  // In these states the reported rectangle is not the one to go back to, so `normal` keeps its
  // former value.
  if (f & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) return;
  WindowRect r;
  SDL_GetWindowPosition(window, &r.X, &r.Y);
  SDL_GetWindowSize(window, &r.Width, &r.Height);
  // SDL reports the drawable area's corner; the window comes back by its frame's (see
  // RememberedRect). Without a window manager, or before it has framed the window, there is none.
  WindowBorders frame;
  if (SDL_GetWindowBordersSize(window, &frame.Top, &frame.Left, &frame.Bottom, &frame.Right) != 0 || frame.Top < 0 ||
      frame.Left < 0)
    frame = {};
  if (r.Width > 0 && r.Height > 0) normal = RememberedRect(r, frame);
}

void SdlWindow::SetFullscreen(bool on) {
  if (on == IsFullscreen()) return;
  // Must come before the switch, as NoteNormal ignores a full-screen window.
  if (on) NoteNormal();
  SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool SdlWindow::IsFullscreen() const {
  return (SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

WindowPlacement SdlWindow::Placement() const {
  WindowPlacement p;
  p.Normal = normal;
  p.Fullscreen = IsFullscreen();
  p.Maximized = (SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) != 0;
  return p;
}

// Returns true when the event is used up. Window events return false even when they are noted
// here, because SdlInput turns some of them into resize, focus and redraw events.
bool SdlWindow::HandleEvent(const SDL_Event& e) {
  if (e.type == SDL_WINDOWEVENT && e.window.windowID == SDL_GetWindowID(window)) {
    if (e.window.event == SDL_WINDOWEVENT_MOVED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
        e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
        e.window.event == SDL_WINDOWEVENT_EXPOSED)
      NoteNormal();
    return false;
  }
  if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
    const SDL_Keycode k = e.key.keysym.sym;
    const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
    const bool toggle = k == SDLK_F11 || (alt && (k == SDLK_RETURN || k == SDLK_KP_ENTER));
    if (!toggle) return false;
    // A held key repeats, and without the repeat test the window would flip back and forth.
    if (e.type == SDL_KEYDOWN && !e.key.repeat) SetFullscreen(!IsFullscreen());
    return true;  // neither the press nor the release is the game's Enter
  }
  return false;
}

void SdlWindow::SetIcon(const std::vector<unsigned char>& rgba, int width, int height) {
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) return;
  // The surface borrows the bytes of `rgba` without copying them and is freed before this method
  // returns. RGBA32 means R, G, B, A in memory whatever the byte order of the machine.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(rgba.data()), width, height, 32,
                                                      width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!s) return;
  SDL_SetWindowIcon(window, s);
  SDL_FreeSurface(s);
}

std::vector<WindowRect> SdlWindow::UsableDisplays() {
  std::vector<WindowRect> out;
  const int n = SDL_GetNumVideoDisplays();
  // On failure n is negative, so the loop does not run and the list stays empty.
  for (int i = 0; i < n; ++i) {
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(i, &r) == 0 && r.w > 0 && r.h > 0) out.push_back({r.x, r.y, r.w, r.h});
  }
  return out;
}

double SdlWindow::RefreshRate() const {
  SDL_DisplayMode mode{};
  // A rate of 0 means SDL does not know it. The window's own mode is asked first, then the mode of
  // the display it is on, and 60 stands in when neither answers.
  if (SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
  const int display = SDL_GetWindowDisplayIndex(window);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
  return 60;
}

std::string SdlWindow::RendererName() const {
  const GLubyte* r = glGetString(GL_RENDERER);
  const GLubyte* v = glGetString(GL_VERSION);
  // glGetString can return null, for instance without a current context, and a null must not reach
  // std::string.
  return std::string(r ? reinterpret_cast<const char*>(r) : "?") + " / " + (v ? reinterpret_cast<const char*>(v) : "?");
}

bool SdlWindow::IsSoftwareRenderer(const std::string& name) {
  // Looks for the name anywhere in the text, case included, so "llvmpipe" followed by driver
  // details still counts as software.
  for (const char* known : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR", "GDI Generic"})
    if (name.find(known) != std::string::npos) return true;
  return false;
}

}  // namespace engine
