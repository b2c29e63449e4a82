#pragma once
// Opens a web address in the system's browser (SDL_OpenURL). Only http:// and https:// addresses
// are opened; anything else is refused, so a setting cannot start another program. Tests install
// an opener of their own, so no browser starts during a test run.
#include <functional>
#include <string>

namespace engine {

using UrlOpenerFn = std::function<bool(const std::string& url)>;

// True when the system took the address.
bool OpenURL(const std::string& url);
// An http:// or https:// address with a host and no spaces or control characters.
bool IsWebAddress(const std::string& url);
// nullptr restores the system's opener.
void SetUrlOpener(UrlOpenerFn opener);

}  // namespace engine
