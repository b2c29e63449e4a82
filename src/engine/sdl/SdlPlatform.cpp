/*
 * Small SDL queries about the user's languages and the display, plus a pair of calls that let a
 * frame loop sleep and be woken.
 */
#include "engine/sdl/SdlPlatform.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

namespace engine {

std::vector<std::string> SdlPreferredLocales() {
  std::vector<std::string> out;
  SDL_Locale* locales = SDL_GetPreferredLocales();
  if (!locales) return out;
  // The array ends with an entry whose language is null, and a single SDL_free releases it all.
  for (SDL_Locale* l = locales; l->language; ++l) {
    std::string s = l->language;
    if (l->country) s += std::string("_") + l->country;
    out.push_back(s);
  }
  SDL_free(locales);
  return out;
}

Rect SdlSafeArea(int w, int h) { return Rect{0, 0, static_cast<float>(w), static_cast<float>(h)}; }

}  // namespace engine

namespace engine {

float SdlDisplayDpi(SDL_Window* window) {
  float dpi = 0;
  const int display = window ? SDL_GetWindowDisplayIndex(window) : 0;
  if (SDL_GetDisplayDPI(display < 0 ? 0 : display, &dpi, nullptr, nullptr) != 0 || dpi <= 1) dpi = 160;
  if (window) {
    int w = 0, h = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    // A 400-point window with an 800-pixel drawable doubles 160 to 320.
    if (w > 0 && dw > 0) dpi *= static_cast<float>(dw) / static_cast<float>(w);
  }
  return dpi;
}

}  // namespace engine

namespace engine {

bool SdlWaitForEvent(double seconds) {
  // Rounding up keeps a short wait from becoming a busy loop: 0.0004 s waits 1 ms, not 0.
  const int ms = static_cast<int>(std::ceil(std::max(0.0, seconds) * 1000.0));
  if (ms <= 0) {
    SDL_PumpEvents();
    return SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE;
  }
  return SDL_WaitEventTimeout(nullptr, ms) == 1;
}

void SdlWakeEventLoop() {
  SDL_Event e{};
  // Translate has no case for this type, so the event only ends the wait.
  e.type = SDL_USEREVENT;
  SDL_PushEvent(&e);
}

}  // namespace engine
