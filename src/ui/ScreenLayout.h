#pragma once
// Builds every screen of the game into a scene: one interface canvas (portrait reference
// 1080 x 1920, fitted to the width on tall screens and to the height on wide ones), a safe-area
// root, and a centre column that keeps phone proportions on tablets and desktop windows.
#include <string>

#include "engine/core/Scene.h"

namespace engine {
class PreferenceStore;
}

namespace jamgrid::ui {

class MainUI;

// Why the player's progress is not being kept this run, for the one message at start-up.
struct StoreNotice {
  enum class Kind { None, Unusable, ReadOnly };
  Kind kind = Kind::None;
  std::string file;  // the preference store's file, as the message names it
};

struct ScreenOptions {
  // Where the options screen keeps the notification switch (and the sound switches when no sound
  // service runs). May be null.
  engine::PreferenceStore* preferences = nullptr;
  // The preference store keeps nothing this run: the main screen says so once, naming the file.
  StoreNotice storeNotice;
};

// The smallest window the screens are laid out for: a third of the reference, where the smallest
// text (28 canvas units) is still about 9 pixels and a button's label about 12. Smaller, labels
// blur into each other and buttons overlap.
constexpr int SMALLEST_WINDOW_WIDTH = 360, SMALLEST_WINDOW_HEIGHT = 640;

MainUI* BuildScreens(engine::Scene& scene, const ScreenOptions& options = {});

// Keeps the canvas fitted to the width on portrait screens and to the height on landscape ones.
class CanvasAspectFit;

}  // namespace jamgrid::ui
