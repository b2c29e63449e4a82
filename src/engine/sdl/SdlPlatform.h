#pragma once
// What SDL knows about the device: preferred languages and the usable part of the screen.
#include <string>
#include <vector>

#include "engine/core/Screen.h"

struct SDL_Window;

namespace engine {

// The user's preferred locales, most preferred first, as "language" or "language_COUNTRY"
// ("en_US", "zh_Hant_TW" comes as "zh_TW"). Empty when the platform does not say.
std::vector<std::string> SdlPreferredLocales();

// The safe area of a window of this size. SDL 2 reports no notch or rounded-corner insets, so
// this is the whole drawable; a port with insets adjusts it here.
Rect SdlSafeArea(int drawableWidth, int drawableHeight);

// Pixels per inch of the display the window is on, for sizes given in centimetres (the drag
// threshold); 160 when the platform does not say. Scaled by drawable / window size on high-density
// screens, so it is per drawable pixel.
float SdlDisplayDpi(SDL_Window* window);

// Sleeps until an event is waiting (left in the queue) or `seconds` have passed; true when an
// event came. What a frame loop does on a still screen.
bool SdlWaitForEvent(double seconds);
// Wakes a SdlWaitForEvent from any thread (work posted to the main-thread queue).
void SdlWakeEventLoop();

}  // namespace engine
