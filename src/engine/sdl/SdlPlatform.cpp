#include "engine/sdl/SdlPlatform.h"

#include <SDL2/SDL.h>

namespace engine {

std::vector<std::string> SdlPreferredLocales() {
  std::vector<std::string> out;
  SDL_Locale* locales = SDL_GetPreferredLocales();
  if (!locales) return out;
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
