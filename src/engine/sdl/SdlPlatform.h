#pragma once
// What SDL knows about the device: preferred languages and the usable part of the screen.
#include <string>
#include <vector>

#include "engine/core/Screen.h"

namespace engine {

// The user's preferred locales, most preferred first, as "language" or "language_COUNTRY"
// ("en_US", "zh_Hant_TW" comes as "zh_TW"). Empty when the platform does not say.
std::vector<std::string> SdlPreferredLocales();

// The safe area of a window of this size. SDL 2 reports no notch or rounded-corner insets, so
// this is the whole drawable; a port with insets adjusts it here.
Rect SdlSafeArea(int drawableWidth, int drawableHeight);

}  // namespace engine
