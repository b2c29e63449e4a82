#include "session/GameRuntime.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "catalog/JamgridHelper.h"
#include "catalog/StageSetFile.h"
#include "engine/core/Engine.h"
#include "engine/platform/Log.h"
#include "engine/platform/Platform.h"
#include "i18n/LanguageManager.h"
#include "model/SolvedStageAsset.h"
#include "model/StageSolver.h"
#include "offers/GameAdManager.h"
#include "player/CollectionManager.h"
#include "player/SkinCollection.h"
#include "player/UserData.h"
#include "services/AudioManager.h"
#include "services/LocalPushManager.h"
#include "services/QualityManager.h"
#include "services/ReviewPopupManager.h"
#include "session/CrashReporterInitializer.h"
#include "session/GameManager.h"
#include "session/GamePlayer.h"

namespace jamgrid {

StageCatalog LoadCatalogOrFallback(const std::filesystem::path& stagesDir, const std::filesystem::path& samplePath,
                                   bool* builtIn) {
  std::string error;
  // Cleared before the read so that the caller's flag is set on both ways out.
  if (builtIn) *builtIn = false;
  if (auto c = StageSetFile::ReadCatalog(stagesDir, &error)) return std::move(*c);
  engine::Log::Error("stages not loaded, playing the built-in stages: " + error);
  if (builtIn) *builtIn = true;
  StageCatalog c;
  c.TutorialSet.name = c.TutorialSet.key = StageManager::TutorialSetName;
  c.TutorialSet.shownName = StageManager::TutorialSetName;
  c.TutorialSet.analyticsKey = "00tutorial";
  c.TutorialSet.stages = {SolvedStageAsset("tutorial_001", "**..\n"), SolvedStageAsset("tutorial_002", "**a. ..a. ....\n")};
  StageSet set;
  set.name = set.key = "Sample";
  set.shownName = "SAMPLE";
  set.analyticsKey = "99sample";
  std::ifstream in(samplePath);
  if (in) {
    std::stringstream text;
    text << in.rdbuf();
    StageAsset a = SolvedStageAsset("sample_001", text.str());
    // A sample that ends up without a positive best move count is left out, and sample_002 then
    // comes first.
    if (a.move > 0) set.stages.push_back(a);
  }
  // Added whether or not the sample file could be read, so the set always has a stage at index 0.
  set.stages.push_back(SolvedStageAsset("sample_002", "**.f. ca.f. cabb. ..e.. dde..\n"));
  c.stageSets.push_back(set);
  return c;
}

GameRuntime::GameRuntime(engine::Engine& eng, GameRuntimeOptions opts) : engine(eng), options(std::move(opts)) {
  // The language is chosen before anything shows a text.
  if (!LanguageManager::Instance && options.prefs) {
    // Made only when no language manager exists yet; one installed earlier stays in use and is not
    // owned here.
    language = std::make_unique<LanguageManager>(*options.prefs, LanguageData{});
    language->LoadData();
    language->Awake();
  }
  // Reminder texts are looked up when scheduled, in the language current then, as plain text.
  if (options.prefs) {
    // The lookup asks for the language manager at each call instead of holding a pointer, and
    // hands back the bare key when there is none.
    LocalPushManager::Configure(
        options.prefs, nullptr,
        [](const std::string& key) {
          return LanguageManager::Instance ? LanguageManager::Instance->GetPlainText(key) : key;
        },
        std::chrono::hours{JamgridHelper::RewardPeriodHour} +
            std::chrono::minutes{JamgridHelper::RewardPeriodMinute});
  }
  std::filesystem::path stagesDir = options.stagesDir.empty() ? StageSetFile::DefaultStagesDir() : options.stagesDir;
  // The catalog builds its index before the record is first read; the record translates old keys
  // through it.
  bool standIn = false;
  // Three sources in order of precedence: a catalog given in the options, the stage files alone
  // when built-in stages are not allowed, else the files with a fallback. Only the last can set
  // standIn, so in the other two cases the record is saved as usual.
  if (options.catalog) {
    catalog = std::make_unique<StageManager>(std::move(*options.catalog));
    // A moved-from optional still counts as holding a value; the reset makes it read as empty.
    options.catalog.reset();
  } else if (!options.builtInStages) {
    std::string why;
    auto shipped = StageSetFile::ReadCatalog(stagesDir, &why);
    if (!shipped) throw std::runtime_error("the stages cannot be read: " + why);
    catalog = std::make_unique<StageManager>(std::move(*shipped));
  } else {
    catalog = std::make_unique<StageManager>(LoadCatalogOrFallback(stagesDir, options.samplePath, &standIn));
  }
  catalog->LoadStages();
  catalog->SetPreferences(options.prefs);
  // The collection exists before the record is first touched: the default skin seeds a new one.
  std::string error;
  // Unreadable skins do not stop the run: the collection stays null, Collection() returns null and
  // the record's environment gets a null pointer.
  if (auto skins = LoadSkinCollection(DefaultSkinCollectionPath(), &error)) {
    collection = std::make_unique<CollectionManager>(std::move(*skins), nullptr);
    collection->InstallInto(*catalog);
  } else {
    engine::Log::Error("skins not loaded: " + error);
  }
  UserDataEnvironment env;
  env.prefs = options.prefs;
  // The environment gets plain pointers; the catalog and the collection stay owned by this
  // runtime.
  env.catalog = catalog.get();
  env.collection = collection.get();
  // The stand-in catalog lacks the player's stages: the record read through it has lost their
  // clears, and saving it would lose them on disk too.
  env.keepRecordUnsaved = standIn;
  // Runs after the fields above are filled in, so the hook can see and override each of them,
  // keepRecordUnsaved included.
  if (options.environment) options.environment(env);
  UserData::SetEnvironment(env);

  // Reports go to the manager a test installed, else to one of the run's own. Installed last, once
  // nothing above can throw: a runtime that was never made leaves no manager behind.
  if (!AnalyticsManager::HasInstance()) {
    // A non-null analytics member also tells the destructor that the installed instance is ours to
    // take away.
    analytics = std::make_unique<AnalyticsManager>();
    AnalyticsManager::SetInstance(analytics.get());
  }
  for (AnalyticsSink* sink : options.analyticsSinks) AnalyticsManager::Instance().AddSink(sink);
  InstallCommonFields(AnalyticsManager::Instance());
  QualityManager::Configure(options.prefs);
  if (options.prefs) {
    // The clear count is read when asked for. Testing HasInstance() first gives 0 while there is
    // no record, instead of touching the record early.
    ReviewPopupManager::Configure(
        options.prefs, [] { return UserData::HasInstance() ? UserData::Instance().TotalClear() : 0; },
        [](const std::string& key) { return LanguageManager::Instance ? LanguageManager::Instance->GetText(key) : key; });
  }
  engine.RegisterScene("Loading", [this](engine::Scene& scene) {
    // The analytics start-up runs with the loading scene, before the record is first read.
    if (options.prefs) AnalyticsManager::Instance().Start(*options.prefs, engine::AppVersion(), options.attributionKey);
    scene.CreateObject("CrashReporterInitializer")->AddComponent<CrashReporterInitializer>(options.crashReportsDir);
    scene.CreateObject("LoadingScene")->AddComponent<LoadingScene>();
  });
  engine.RegisterScene("Game", [this](engine::Scene& scene) {
    // Checked each time the scene is built, so an audio manager that is still alive is kept and no
    // second one is added.
    if (options.audio && options.prefs && !AudioManager::Instance())
      scene.CreateObject("AudioManager")->AddComponent<AudioManager>(*options.audio, *options.prefs);
    // The one gate every offered reward goes through.
    if (!GameAdManager::Instance()) scene.CreateObject("GameAdManager")->AddComponent<GameAdManager>();
    if (options.buildScreens) {
      options.buildScreens(scene);
    } else if (options.interimMainUI) {
      scene.CreateObject("MainUI")->AddComponent<InterimMainUI>();
    }
    // Replaced at each build of the scene; until the first build Parts() holds null game and
    // manager pointers.
    parts = BuildGameScene(scene, options.scene);
  });
}

void InstallCommonFields(AnalyticsManager& analytics) {
  // The callback reads the record when it is called, not now, so the fields follow the player's
  // progress. Before a record exists it returns default fields.
  analytics.SetCommonFields([] {
    if (!UserData::HasInstance()) return AnalyticsManager::CommonFields{};
    const UserData& u = UserData::Instance();
    return AnalyticsManager::CommonFields{u.BasicLevel(), u.ChallengeLevel(), u.TotalClear()};
  });
}

StageCatalog SingleStageCatalog(const StageAsset& asset, const std::string& title) {
  StageCatalog c;
  c.TutorialSet.name = c.TutorialSet.key = c.TutorialSet.shownName = StageManager::TutorialSetName;
  // The daily set gets its names but no stages, like the tutorial set above; only the set below
  // holds a stage.
  c.DailyPuzzleSet.name = c.DailyPuzzleSet.key = c.DailyPuzzleSet.shownName = StageManager::DailyPuzzleSetName;
  StageSet set;
  set.name = set.key = "Stage";
  // The title is only the shown name; the set's name and key stay "Stage" whatever the caller
  // passes.
  set.shownName = title;
  set.analyticsKey = "stage";
  set.stages.push_back(asset);
  c.stageSets.push_back(set);
  return c;
}

// The body runs before the members are destroyed, so the catalog, collection and own analytics
// manager are still there while everything pointing at them is unhooked.
GameRuntime::~GameRuntime() {
  LocalPushManager::Configure(nullptr, nullptr, nullptr, std::chrono::hours{6});
  ReviewPopupManager::Configure(nullptr, nullptr, nullptr);
  QualityManager::Configure(nullptr);
  // Must come before the instance is cleared below, since the sinks are removed through
  // AnalyticsManager::Instance(). It also takes them off a manager installed by someone else,
  // which may live on.
  for (AnalyticsSink* sink : options.analyticsSinks) AnalyticsManager::Instance().RemoveSink(sink);
  if (analytics) AnalyticsManager::SetInstance(nullptr);
  // Done here and not left until later, because the record's environment points at the catalog and
  // collection that go away next.
  UserData::ResetInstance();
}

void InterimMainUI::Play() {
  if (GameManager::Instance && GameManager::Instance->Game()) GameManager::Instance->Game()->Play();
}

// Without a game manager or a session the keys are ignored for that frame.
void InterimMainUI::Update() {
  GamePlayer* game = GameManager::Instance ? GameManager::Instance->Game() : nullptr;
  if (!game) return;
  auto& in = GetEngine().GetInput();
  if (in.GetKeyDown(engine::Key::Backspace)) game->UndoBlock();
  if (in.GetKeyDown(engine::Key::Enter)) game->Hint();
  if (in.GetKeyDown(engine::Key::Space)) {
    // The else matters: one press either pauses or resumes, never both. In a state that is neither
    // playing nor paused, Space does nothing.
    if (game->IsPlay()) {
      game->Pause();
    } else if (game->IsPause()) {
      game->Play();
    }
  }
}

// Returns at once; the wait runs as a task of this component, one second with the default
// nextStageDelay.
void InterimMainUI::ShowResult(const StageInfo&, int, int) { StartTask(GoOn(nextStageDelay)); }

void InterimMainUI::ShowResultDaily(float) { StartTask(GoOn(nextStageDelay)); }

void InterimMainUI::ShowSelectPuzzleUI(bool) {
  // Nothing to select from yet: start again from the first stage of the first set.
  StageManager* sm = StageManager::Instance();
  if (!sm || sm->stageSets.empty() || !GameManager::Instance) return;
  GameManager::Instance->SelectStage(StageInfo::CreateStageInfo(GameMode::Basic, &sm->stageSets.front(), 0));
}

engine::Task InterimMainUI::GoOn(float delay) {
  co_await engine::Seconds(delay);
  // Looked up after the wait, not before, because the manager may have gone during the delay.
  if (GameManager::Instance) GameManager::Instance->NextStage();
}

}  // namespace jamgrid
