// jamgrid: the game binary. It starts the game as a new player sees it: the loading scene, then
// the game scene with the current stage. With --stage it only shows that stage in its box.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

#include "app/AppOptions.h"
#include "app/LocalServer.h"
#include "app/StageFile.h"
#include "app/OnlineServices.h"
#include "app/PacedLoop.h"
#include "app/PlayScript.h"
#include "app/RenderQuality.h"
#include "app/Settings.h"
#include "app/WindowManners.h"
#include "catalog/StageSetFile.h"
#include "engine/core/Engine.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/platform/AssetsDirectory.h"
#include "engine/platform/CrashReporter.h"
#include "engine/platform/DesktopNotifier.h"
#include "engine/platform/Log.h"
#include "engine/platform/Platform.h"
#include "engine/render/SceneRenderer.h"
#include "online/AnalyticsCollector.h"
#include "services/AnalyticsFileSink.h"
#include "engine/render/Screenshot.h"
#include "engine/sdl/SdlInput.h"
#include "engine/sdl/SdlPlatform.h"
#include "engine/sdl/SdlWindow.h"
#include "engine/text/FontLibrary.h"
#include "engine/ui/Label.h"
#include "engine/audio/AudioDevice.h"
#include "engine/platform/SqlitePreferenceStore.h"
#include "i18n/FontChain.h"
#include "model/SolvedStageAsset.h"
#include "services/PlatformDependent.h"
#include "services/QualityManager.h"
#include "session/GamePlayer.h"
#include "session/GameRuntime.h"
#include "ui/ScreenLayout.h"

using namespace jamgrid;

namespace {

int Fail(const std::string& message, int status = 1) {
  std::fprintf(stderr, "jamgrid: %s\n", message.c_str());
  return status;
}

// Exit status of a command line, or a script, that cannot be used as written.
constexpr int BAD_USAGE = 2;
constexpr int BAD_SCRIPT = BAD_USAGE;

void Progress(const std::string& line) { std::printf("%s\n", line.c_str()); }

// A script replayed on the headless engine: the screen is the "window", nothing is drawn.
class HeadlessScriptHost : public ScriptHost {
 public:
  HeadlessScriptHost(engine::Engine& eng, ScriptInput& input) : eng_(eng), input_(input) {}
  void Frame() override { eng_.Step(); }
  bool QuitRequested() override { return eng_.QuitRequested(); }
  glm::ivec2 WindowSize() override { return {eng_.GetScreen().Width, eng_.GetScreen().Height}; }
  glm::vec2 ToScreen(glm::vec2 p) override { return {p.x, float(eng_.GetScreen().Height) - p.y}; }
  bool Screenshot(const std::string&, std::string* error) override {
    *error = "a headless run draws nothing to take a screenshot of";
    return false;
  }
  void Resize(glm::ivec2 size) override {
    engine::InputEvent e;
    e.EventType = engine::InputEvent::Type::ScreenResize;
    e.Width = size.x;
    e.Height = size.y;
    input_.Push(e);
  }

 private:
  engine::Engine& eng_;
  ScriptInput& input_;
};

// A script replayed in the real window.
class WindowScriptHost : public ScriptHost {
 public:
  WindowScriptHost(engine::Engine& eng, engine::SdlWindow& window, engine::SceneRenderer& renderer)
      : eng_(eng), window_(window), renderer_(renderer) {}
  void Frame() override {
    eng_.Step();
    window_.Swap();
  }
  bool QuitRequested() override { return eng_.QuitRequested(); }
  glm::ivec2 WindowSize() override { return window_.WindowSize(); }
  glm::vec2 ToScreen(glm::vec2 p) override {
    const glm::ivec2 ws = window_.WindowSize();
    const glm::ivec2 ds = window_.DrawableSize();
    const float sx = ws.x > 0 ? float(ds.x) / ws.x : 1.0f;
    const float sy = ws.y > 0 ? float(ds.y) / ws.y : 1.0f;
    return {p.x * sx, float(ds.y) - p.y * sy};
  }
  bool Screenshot(const std::string& file, std::string* error) override {
    return engine::WritePng(file, renderer_.Capture(), error);
  }
  void Resize(glm::ivec2 size) override {
    SDL_SetWindowSize(window_.Handle(), size.x, size.y);
    // The window system answers in its own time; wait (a little) for the new size, so the resize
    // lands on the same frame on every machine.
    const Uint32 start = SDL_GetTicks();
    while (window_.WindowSize() != size && SDL_GetTicks() - start < 2000) {
      SDL_PumpEvents();
      SDL_Delay(1);
    }
    if (window_.WindowSize() != size)
      engine::Log::Info("the window system kept the window at " + std::to_string(window_.WindowSize().x) + "x" +
                        std::to_string(window_.WindowSize().y));
  }

 private:
  engine::Engine& eng_;
  engine::SdlWindow& window_;
  engine::SceneRenderer& renderer_;
};

// The settings of this run, as main resolved them.
Settings& RunSettings() {
  static Settings settings;
  return settings;
}

// What a run of the game owns besides the engine.
// The player's reminders on this desktop: user timers that fire with the game closed.
struct DesktopReminders : PlatformDependent::Backend {
  DesktopReminders() { PlatformDependent::SetNotifier(this); }
  ~DesktopReminders() override { PlatformDependent::SetNotifier(nullptr); }
  DesktopReminders(const DesktopReminders&) = delete;
  DesktopReminders& operator=(const DesktopReminders&) = delete;
  void CancelAllNotification() override { notifier.CancelAll(); }
  void RegisterLocalNotification(const std::string& title, const std::string& body, int64_t delaySec) override {
    notifier.Schedule(title, body, delaySec);
  }
  engine::DesktopNotifier notifier;
};

struct GameParts {
  // Before the runtime, so they outlive it: it takes them off the analytics manager as it goes.
  std::unique_ptr<AnalyticsFileSink> analyticsFiles;
  std::unique_ptr<AnalyticsCollector> analyticsCollector;
  std::unique_ptr<engine::PreferenceStore> prefs;
  std::unique_ptr<engine::AudioDevice> audio;
  std::unique_ptr<DesktopReminders> reminders;
  std::unique_ptr<OnlineServices> online;
  std::unique_ptr<GameRuntime> runtime;
  ui::StoreNotice storeNotice;  // nothing is kept this run: the screens say so once
};

// The game on `eng`, or with --stage the game on that one stage. A window run keeps the player's
// data and plays sound; a headless run, and a run of one stage file, touch nothing on disk.
void StartScenes(engine::Engine& eng, const std::optional<StageAsset>& stage, GameParts& parts, bool window) {
  if (window && !stage) {
    // Ready before the first scene, so a crash anywhere in play leaves a report.
    const std::filesystem::path crashes = engine::DataDirectory() / "crashes";
    if (engine::CrashReporter::Install(crashes, engine::AppVersion())) {
      const std::filesystem::path last = engine::CrashReporter::TakeUnseenReport(crashes);
      if (!last.empty()) engine::Log::Info("the game stopped unexpectedly last time; a report was written to " + last.string());
    } else {
      engine::Log::Error("crash reports cannot be written to " + crashes.string());
    }
    try {
      auto store = std::make_unique<engine::SqlitePreferenceStore>();
      if (store->ReadOnly()) {
        engine::Log::Error("progress cannot be saved: " + store->Path() +
                           " cannot be written; your progress so far is shown, but nothing from this run is kept");
        parts.storeNotice = {ui::StoreNotice::Kind::ReadOnly, store->Path()};
      }
      parts.prefs = std::move(store);
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("progress cannot be saved: ") + e.what() +
                         "; this run starts a new record kept in memory only");
      // The player is told too, with the file: the store is left as it is for them to look at.
      std::string file;
      try {
        file = (std::filesystem::path(engine::SqlitePreferenceStore::DefaultFolder()) /
                engine::SqlitePreferenceStore::DefaultFileName)
                   .string();
      } catch (const std::exception&) {
        file = "$XDG_DATA_HOME/jamgrid";
      }
      parts.storeNotice = {ui::StoreNotice::Kind::Unusable, file};
    }
  }
  if (window) {
    std::string why;
    parts.audio = engine::CreateAudioDevice(&why);
    if (parts.audio && parts.audio->IsNull() && !why.empty()) engine::Log::Info("no sound: " + why);
  }
  if (!parts.prefs) parts.prefs = std::make_unique<engine::MemoryPreferenceStore>();
  // Only the player's own game schedules reminders; headless runs and single stages leave none.
  if (window && !stage) parts.reminders = std::make_unique<DesktopReminders>();
  parts.online = std::make_unique<OnlineServices>(eng, *parts.prefs, window && !stage);
  GameRuntimeOptions o;
  o.prefs = parts.prefs.get();
  o.environment = OnlineServices::FillEnvironment;
  o.audio = parts.audio.get();
  o.samplePath = DefaultSamplePath();
  o.builtInStages = false;
  // The loading scene checks the crash reporter before the game starts; runs without it go on at once.
  if (window && !stage) o.crashReportsDir = engine::DataDirectory() / "crashes";
  // The player's own game keeps what it reports in the data folder, and posts it to the collector
  // when one is set.
  if (window && !stage) {
    parts.analyticsFiles = std::make_unique<AnalyticsFileSink>(engine::DataDirectory() / "analytics");
    o.analyticsSinks.push_back(parts.analyticsFiles.get());
    if (!RunSettings().analyticsCollectorUrl.empty()) {
      parts.analyticsCollector = std::make_unique<AnalyticsCollector>(RunSettings().analyticsCollectorUrl);
      o.analyticsSinks.push_back(parts.analyticsCollector.get());
    }
    o.attributionKey = RunSettings().attributionKey;
  }
  if (stage) o.catalog = SingleStageCatalog(*stage, stage->name);
  o.buildScreens = [prefs = parts.prefs.get(), notice = parts.storeNotice](engine::Scene& scene) {
    ui::ScreenOptions screens;
    screens.preferences = prefs;
    screens.storeNotice = notice;
    ui::BuildScreens(scene, screens);
  };
  parts.runtime = std::make_unique<GameRuntime>(eng, o);
  eng.LoadScene("Loading");
}

int RunHeadless(const AppOptions& options, const std::optional<StageAsset>& stage, const PlayScript* script) {
  engine::HeadlessBackend backend(options.Width, options.Height, FIXED_FRAME_SECONDS);
  GameParts parts;
  StartScenes(backend.GetEngine(), stage, parts, false);
  int frames = options.Frames > 0 ? options.Frames : HEADLESS_DEFAULT_FRAMES;
  if (script) {
    ScriptInput input;
    backend.GetEngine().SetInputSource(&input);
    HeadlessScriptHost host(backend.GetEngine(), input);
    std::string why;
    const uint64_t before = backend.GetEngine().GetTime().FrameCount;
    if (RunPlayScript(*script, host, input, &why, Progress) != 0) return Fail(why);
    frames = static_cast<int>(backend.GetEngine().GetTime().FrameCount - before);
    backend.GetEngine().SetInputSource(&backend.Input());
  } else {
    backend.Step(frames);
  }
  const GamePlayer* game = parts.runtime->Parts().game;
  const StageInfo* info = game ? game->GetStageInfo() : nullptr;
  std::printf("headless: %d frames of the game, on stage %s\n", frames, info ? info->stage.name.c_str() : "(none)");
  return 0;
}

int RunWindow(const AppOptions& options, const std::optional<StageAsset>& stage, const PlayScript* script) {
  engine::WindowOptions wo;
  wo.Width = options.Width;
  wo.Height = options.Height;
  wo.Fullscreen = options.Fullscreen;
  wo.VSync = !FixedFrames(options);
  // A played window comes back where it was left and keeps the layouts' smallest size; a
  // fixed-length run keeps exactly its --size.
  if (!FixedFrames(options)) {
    ApplyRememberedPlacement(wo, options.SizeGiven, options.Fullscreen);
    wo.MinWidth = ui::SMALLEST_WINDOW_WIDTH;
    wo.MinHeight = ui::SMALLEST_WINDOW_HEIGHT;
    if (wo.Width < wo.MinWidth || wo.Height < wo.MinHeight)
      engine::Log::Info("window " + std::to_string(wo.Width) + "x" + std::to_string(wo.Height) +
                        " is smaller than the screens are laid out for; it opens at least " +
                        std::to_string(wo.MinWidth) + "x" + std::to_string(wo.MinHeight));
  }
  std::string error;
  std::unique_ptr<engine::SdlWindow> window = engine::SdlWindow::Create(wo, &error);
  if (!window) return Fail(error);
  SetGameIcon(*window);
  {
    const glm::ivec2 ws = window->WindowSize(), ds = window->DrawableSize();
    engine::Log::Info("window " + std::to_string(ws.x) + "x" + std::to_string(ws.y) +
                      (ds != ws ? " (" + std::to_string(ds.x) + "x" + std::to_string(ds.y) + " pixels)" : "") +
                      (window->IsFullscreen() ? ", full screen" : ""));
  }
  engine::Log::Info("drawing with " + window->RendererName());

  const glm::ivec2 drawable = window->DrawableSize();
  // A run of fixed length steps by a fixed time, so it shows the same frames on a busy machine.
  engine::Engine eng(engine::EngineConfig{FixedFrames(options) ? FIXED_FRAME_SECONDS : 0, drawable.x, drawable.y});
  eng.GetScreen().SafeArea = engine::SdlSafeArea(drawable.x, drawable.y);
  // Sizes given in centimetres (the drag threshold) need the display's real density.
  eng.GetScreen().Dpi = engine::SdlDisplayDpi(window->Handle());
  engine::Log::Info("display density " + std::to_string(static_cast<int>(eng.GetScreen().Dpi + 0.5f)) + " dpi");
  engine::SdlInput input(*window);
  // Text input (and a phone's on-screen keyboard) only while a text field is being edited.
  engine::SdlInput::SetTextInput(false);
  eng.GetInput().TextInputHook = engine::SdlInput::SetTextInput;
  eng.GetInput().ClipboardGetHook = engine::SdlInput::GetClipboard;
  eng.GetInput().ClipboardSetHook = engine::SdlInput::SetClipboard;
  ScriptInput scriptInput(&input);
  engine::SceneRenderer renderer;
  renderer.SetSamples(options.Samples);
  // The graphics quality picks the multisampling on top of the player's --msaa.
  QualityManager::SetPresetHandler([&renderer, base = options.Samples](int preset, int level) {
    renderer.SetSamples(PresetSamples(base, preset, level));
  });
  struct PresetHandlerOff {
    ~PresetHandlerOff() { QualityManager::SetPresetHandler(nullptr); }
  } presetHandlerOff;
  eng.SetInputSource(script ? static_cast<engine::InputSource*>(&scriptInput) : &input);
  eng.SetRenderer(&renderer);
  GameParts parts;
  StartScenes(eng, stage, parts, true);

  if (script) {
    WindowScriptHost host(eng, *window, renderer);
    std::string why;
    if (RunPlayScript(*script, host, scriptInput, &why, Progress) != 0) return Fail(why);
    if (!options.Screenshot.empty()) {
      if (!host.Screenshot(options.Screenshot, &why)) return Fail(why);
      std::printf("wrote %s at the end of the script\n", options.Screenshot.c_str());
    }
    return 0;
  }

  if (!FixedFrames(options)) {
    // Played in a window: frames follow the display, and a still screen draws nothing.
    PacedLoopHooks hooks;
    PlacementWriter placement(*window);
    hooks.AfterFrame = [&options, &parts, &placement](engine::Engine& e) {
      placement.Poll(e);
      if (parts.reminders) parts.reminders->notifier.Poll();
      if (parts.analyticsCollector) parts.analyticsCollector->Poll();
      // Escape is the back key of the screens; the plain stage view has none and quits on it.
      if (!options.StageFile.empty() && e.GetInput().GetKeyDown(engine::Key::Escape)) e.RequestQuit();
    };
    RunPacedLoop(eng, *window, renderer, hooks);
    // Closing the window and quitting from the menu both end here.
    RememberPlacement(*window);
    return 0;
  }

  int frame = 0;
  while (!eng.QuitRequested()) {
    eng.Step();
    ++frame;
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
  if (!options) return Fail(error + "\nRun with --help for more information.", BAD_USAGE);
  if (options->Help) {
    std::fputs(AppUsage("jamgrid").c_str(), stdout);
    return 0;
  }
  if (options->Version) {
    std::printf("jamgrid %s\n", engine::AppVersion());
    return 0;
  }
  if (!options->Screenshot.empty() && options->Frames == 0 && options->Script.empty()) options->Frames = 1;

  std::string warning;
  std::optional<Settings> online = ResolveSettings(options->SettingsFile, options->Sets, &error, &warning);
  if (!online) return Fail(error);
  // One line per bad key, each said once.
  for (size_t from = 0; from < warning.size();) {
    const size_t end = std::min(warning.find('\n', from), warning.size());
    engine::Log::Error(warning.substr(from, end - from));
    from = end + 1;
  }
  InstallSettings(*online);
  RunSettings() = *online;
  engine::Log::Info(online->Describe());
  if (FixedFrames(*options)) engine::Random::Shared().Seed(FIXED_RANDOM_SEED);

  // The whole script is checked before anything starts, so a typo costs no waiting.
  std::optional<PlayScript> script;
  if (!options->Script.empty()) {
    script = LoadPlayScript(options->Script, ScriptLimits{{options->Width, options->Height}, options->Headless}, &error);
    if (!script) return Fail(error, BAD_SCRIPT);
  }

  // Everything from here reads the data folder: say where it was looked for before any window opens.
  const engine::AssetsSearch& assets = engine::AssetsDirectorySearch();
  if (assets.Found.empty()) return Fail(engine::MissingAssetsMessage(assets));
  engine::Log::Info("data from " + assets.Found.string());

  // --stage plays one stage file in the game, its best move count and hints solved from the
  // stage itself; otherwise the game runs on its catalog.
  std::optional<StageAsset> stage;
  if (!options->StageFile.empty()) {
    std::optional<ShownStage> shown = LoadStageFile(options->StageFile, &error);
    if (!shown) return Fail(error);
    stage = SolvedStageAsset(shown->Title, shown->Stage.Save());
    if (stage->move <= 0) return Fail(options->StageFile + ": the target cannot reach the goal");
    engine::Log::Info("playing " + shown->Title + " from " + shown->Source + " (best " + std::to_string(stage->move) +
                      " moves)");
  }

  // The player's own game brings its server along when the settings want the one on loopback and
  // nothing answers there; it stops with the game (the destructor, on every way out of main).
  LocalServer localServer;
  if (!options->Headless && !stage && LocalServer::Wanted(*online)) {
    std::string note;
    const bool up = localServer.StartIfNeeded(engine::ExecutablePath().parent_path(), LocalServer::DefaultDataFolder(),
                                              &note);
    (up ? engine::Log::Info : engine::Log::Error)(note);
  }

  try {
    // Open the fonts now, so a missing package is named before any window opens.
    InstallFontChains();
    engine::FontSetForLanguage("en");
    const PlayScript* steps = script ? &*script : nullptr;
    return options->Headless ? RunHeadless(*options, stage, steps) : RunWindow(*options, stage, steps);
  } catch (const engine::FontMissingError& e) {
    return Fail(e.what());
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}
