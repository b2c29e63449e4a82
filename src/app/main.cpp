// jamgrid: the game binary. It starts the game as a new player sees it: the loading scene, then
// the game scene with the current stage. With --stage it only shows that stage in its box.
#include <SDL2/SDL.h>

#include <cstdio>
#include <exception>
#include <string>

#include "app/AppOptions.h"
#include "app/FirstStage.h"
#include "app/StageView.h"
#include "catalog/StageSetFile.h"
#include "engine/core/Engine.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/platform/Log.h"
#include "engine/platform/Platform.h"
#include "engine/render/SceneRenderer.h"
#include "engine/sdl/SdlInput.h"
#include "engine/sdl/SdlPlatform.h"
#include "engine/sdl/SdlWindow.h"
#include "engine/text/FontLibrary.h"
#include "engine/ui/Label.h"
#include "engine/audio/AudioDevice.h"
#include "engine/platform/SqlitePreferenceStore.h"
#include "i18n/FontChain.h"
#include "session/GamePlayer.h"
#include "session/GameRuntime.h"
#include "ui/ScreenLayout.h"

using namespace jamgrid;

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "jamgrid: %s\n", message.c_str());
  return 1;
}

// What a run of the game owns besides the engine.
struct GameParts {
  std::unique_ptr<engine::PreferenceStore> prefs;
  std::unique_ptr<engine::AudioDevice> audio;
  std::unique_ptr<GameRuntime> runtime;
};

// The game (or, with --stage, the plain view of that stage) on `eng`. A window run keeps the
// player's data and plays sound; a headless run touches nothing on disk.
void StartScenes(engine::Engine& eng, const AppOptions& options, const ShownStage& shown,
                 const StageViewSettings& settings, GameParts& parts, bool window) {
  if (!options.StageFile.empty()) {
    RegisterShellScene(eng, shown.Stage, settings);
    eng.LoadScene("Game");
    return;
  }
  if (window) {
    try {
      parts.prefs = std::make_unique<engine::SqlitePreferenceStore>();
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("player data kept in memory only: ") + e.what());
    }
    std::string why;
    parts.audio = engine::CreateAudioDevice(&why);
    if (parts.audio && parts.audio->IsNull() && !why.empty()) engine::Log::Info("no sound: " + why);
  }
  if (!parts.prefs) parts.prefs = std::make_unique<engine::MemoryPreferenceStore>();
  GameRuntimeOptions o;
  o.prefs = parts.prefs.get();
  o.audio = parts.audio.get();
  o.samplePath = DefaultSamplePath();
  o.buildScreens = [prefs = parts.prefs.get()](engine::Scene& scene) {
    ui::ScreenOptions screens;
    screens.preferences = prefs;
    ui::BuildScreens(scene, screens);
  };
  parts.runtime = std::make_unique<GameRuntime>(eng, o);
  eng.LoadScene("Loading");
}

int RunHeadless(const AppOptions& options, const ShownStage& shown, const StageViewSettings& settings) {
  engine::HeadlessBackend backend(options.Width, options.Height);
  GameParts parts;
  StartScenes(backend.GetEngine(), options, shown, settings, parts, false);
  const int frames = options.Frames > 0 ? options.Frames : HEADLESS_DEFAULT_FRAMES;
  backend.Step(frames);
  if (parts.runtime) {
    const GamePlayer* game = parts.runtime->Parts().game;
    const StageInfo* info = game ? game->GetStageInfo() : nullptr;
    std::printf("headless: %d frames of the game, on stage %s\n", frames, info ? info->stage.name.c_str() : "(none)");
    return 0;
  }
  std::printf("headless: %d frames of %s (%dx%dx%d, %zu blocks)\n", frames, shown.Title.c_str(), shown.Stage.size.x,
              shown.Stage.size.y, shown.Stage.size.z, shown.Stage.blocks.size());
  return 0;
}

int RunWindow(const AppOptions& options, const ShownStage& shown, const StageViewSettings& settings) {
  engine::WindowOptions wo;
  wo.Width = options.Width;
  wo.Height = options.Height;
  wo.Fullscreen = options.Fullscreen;
  wo.VSync = options.Frames == 0;
  std::string error;
  std::unique_ptr<engine::SdlWindow> window = engine::SdlWindow::Create(wo, &error);
  if (!window) return Fail(error);
  engine::Log::Info("drawing with " + window->RendererName());

  const glm::ivec2 drawable = window->DrawableSize();
  engine::Engine eng(engine::EngineConfig{0, drawable.x, drawable.y});
  eng.GetScreen().SafeArea = engine::SdlSafeArea(drawable.x, drawable.y);
  // Sizes given in centimetres (the drag threshold) need the display's real density.
  eng.GetScreen().Dpi = engine::SdlDisplayDpi(window->Handle());
  engine::Log::Info("display density " + std::to_string(static_cast<int>(eng.GetScreen().Dpi + 0.5f)) + " dpi");
  engine::SdlInput input(*window);
  engine::SceneRenderer renderer;
  renderer.SetSamples(options.Samples);
  eng.SetInputSource(&input);
  eng.SetRenderer(&renderer);
  GameParts parts;
  StartScenes(eng, options, shown, settings, parts, true);

  int frame = 0;
  while (!eng.QuitRequested()) {
    eng.Step();
    ++frame;
    // Escape is the back key of the screens; the plain stage view has none and quits on it.
    if (!options.StageFile.empty() && eng.GetInput().GetKeyDown(engine::Key::Escape)) eng.RequestQuit();
    if (options.Frames > 0 && frame >= options.Frames) {
      if (!options.Screenshot.empty()) {
        engine::Picture picture = renderer.Capture();
        std::string why;
        if (!engine::WritePng(options.Screenshot, picture, &why)) return Fail(why);
        std::printf("wrote %s (%dx%d) after %d frames\n", options.Screenshot.c_str(), picture.width, picture.height,
                    frame);
      }
      break;
    }
    window->Swap();
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  std::optional<AppOptions> options = ParseAppOptions(argc, argv, &error);
  if (!options) return Fail(error);
  if (options->Help) {
    std::fputs(AppUsage("jamgrid").c_str(), stdout);
    return 0;
  }
  if (options->Version) {
    std::printf("jamgrid %s\n", engine::AppVersion());
    return 0;
  }
  if (!options->Screenshot.empty() && options->Frames == 0) options->Frames = 1;

  // --stage shows one stage file in its box; otherwise the game itself runs.
  std::optional<ShownStage> shown = ShownStage{};
  if (!options->StageFile.empty()) {
    shown = LoadStageFile(options->StageFile, &error);
    if (!shown) return Fail(error);
    engine::Log::Info("showing " + shown->Title + " from " + shown->Source);
  }

  StageViewSettings settings;
  settings.Title = shown->Title;
  try {
    // Open the fonts now, so a missing package is named before any window opens.
    InstallFontChains();
    engine::FontSetForLanguage(settings.LanguageCode);
    return options->Headless ? RunHeadless(*options, *shown, settings) : RunWindow(*options, *shown, settings);
  } catch (const engine::FontMissingError& e) {
    return Fail(e.what());
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}
