#pragma once
// Builds every screen of the game into a scene: one interface canvas (portrait reference
// 1080 x 1920, fitted to the width on tall screens and to the height on wide ones), a safe-area
// root, and a centre column that keeps phone proportions on tablets and desktop windows.
#include "engine/core/Scene.h"

namespace engine {
class PreferenceStore;
}

namespace jamgrid::ui {

class MainUI;

struct ScreenOptions {
  // Where the options screen keeps the notification switch (and the sound switches when no sound
  // service runs). May be null.
  engine::PreferenceStore* preferences = nullptr;
};

MainUI* BuildScreens(engine::Scene& scene, const ScreenOptions& options = {});

// Keeps the canvas fitted to the width on portrait screens and to the height on landscape ones.
class CanvasAspectFit;

}  // namespace jamgrid::ui
