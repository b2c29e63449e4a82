/*
 * Checks that an address is a web address, then hands it to the installed opener or, without one,
 * to SDL.
 */
#include "engine/platform/UrlOpener.h"

#include <SDL2/SDL.h>

#include "engine/platform/Log.h"

namespace engine {

namespace {
UrlOpenerFn openerOverride;
}

bool IsWebAddress(const std::string& url) {
  size_t host = 0;
  if (url.rfind("https://", 0) == 0) host = 8;
  else if (url.rfind("http://", 0) == 0) host = 7;
  else return false;
  if (url.size() <= host || url[host] == '/') return false;
  // Unsigned, so bytes above 0x7f do not compare as negative and pass.
  for (unsigned char c : url)
    if (c <= ' ' || c == 0x7f) return false;
  return true;
}

bool OpenURL(const std::string& url) {
  if (!IsWebAddress(url)) {
    Log::Error("not opened: \"" + url + "\" is not an http:// or https:// address");
    return false;
  }
  if (openerOverride) return openerOverride(url);
  if (SDL_OpenURL(url.c_str()) != 0) {
    Log::Error("could not open " + url + ": " + SDL_GetError());
    return false;
  }
  return true;
}

void SetUrlOpener(UrlOpenerFn opener) { openerOverride = std::move(opener); }

}  // namespace engine
