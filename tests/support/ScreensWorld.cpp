/*
 * Builds a complete game on the headless backend and plays it through pointer and key input. The
 * constructor wires catalog, skins, user record and language around one in-memory preference
 * store, then loads the "Game" scene, which fills in `parts` and `main`. The tap, drag and turn
 * helpers send input and then step frames, so the game has reacted by the time they return. World
 * positions become pointer positions through the main camera, and solving a stage is a chain of
 * block drags.
 */
#include "support/ScreensWorld.h"

#include "catalog/StageSetFile.h"

#include <stdexcept>

#include "support/GameWorld.h"
#include "engine/core/Camera.h"
#include "engine/physics/Physics.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "model/StageSolver.h"
#include "offers/GameAdManager.h"
#include "player/SkinCollection.h"
#include "scene/Block.h"
#include "services/AudioManager.h"
#include "ui/BaseUI.h"
#include "ui/CenterButtonsUI.h"
#include "ui/TitleUI.h"
#include "ui/ScreenLayout.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace jamgrid::testing {

// The sets reuse a few layouts under different asset names, so most stages differ in name rather
// than in puzzle; only earth_0 uses kBasic0.
StageCatalog ScreensCatalog(int extraSets) {
  StageCatalog c;
  c.TutorialSet.name = c.TutorialSet.key = c.TutorialSet.shownName = StageManager::TutorialSetName;
  c.TutorialSet.stages = {SolvedStageAsset("tutorial_0", kTutorial0), SolvedStageAsset("tutorial_1", kTutorial1),
                          SolvedStageAsset("tutorial_2", kTutorial1)};
  StageSet earth;
  earth.name = earth.key = "TheEarth";
  earth.shownName = "THE EARTH";
  earth.languageKey = "THEME_THE_EARTH";
  earth.analyticsKey = "01earth";
  earth.ThemeUILeftColor = {0.35f, 0.65f, 1.0f, 1};
  earth.ThemeUIRightColor = {0.4f, 0.9f, 0.7f, 1};
  earth.stages = {SolvedStageAsset("earth_0", kBasic0), SolvedStageAsset("earth_1", kTutorial1), SolvedStageAsset("earth_2", kTutorial1),
                  SolvedStageAsset("earth_3", kTutorial0)};
  StageSet mars;
  mars.name = mars.key = "Mars";
  mars.shownName = "MARS";
  mars.languageKey = "THEME_MARS";
  mars.analyticsKey = "02mars";
  mars.difficulty = StageSetDifficulty::Normal;
  mars.ThemeUILeftColor = {1.0f, 0.45f, 0.3f, 1};
  mars.ThemeUIRightColor = {1.0f, 0.75f, 0.35f, 1};
  mars.stages = {SolvedStageAsset("mars_0", kTutorial1), SolvedStageAsset("mars_1", kTutorial0)};
  c.stageSets = {earth, mars};
  // Numbering goes on from the two fixed sets: i = 0 gives "Set3" with stages "Set3_0" and
  // "Set3_1". Whatever is not overwritten here, such as difficulty, colours and analyticsKey,
  // stays as in the Mars set.
  for (int i = 0; i < extraSets; ++i) {
    StageSet more = mars;
    more.name = more.key = "Set" + std::to_string(i + 3);
    more.shownName = "SET " + std::to_string(i + 3);
    more.languageKey = "THEME_SATURN";
    more.stages = {SolvedStageAsset(more.key + "_0", kTutorial1), SolvedStageAsset(more.key + "_1", kTutorial0)};
    c.stageSets.push_back(more);
  }
  c.DailyPuzzleSet.name = c.DailyPuzzleSet.key = c.DailyPuzzleSet.shownName = StageManager::DailyPuzzleSetName;
  c.DailyPuzzleSet.stages = {SolvedStageAsset("daily_0", kTutorial1)};
  return c;
}

ScreensWorld::ScreensWorld(ScreensOptions options) {
  backend = std::make_unique<engine::HeadlessBackend>(options.width, options.height);
  catalog = LoadWorldCatalog(options.shippedStages, [&] { return ScreensCatalog(options.extraSets); }, prefs);
  std::string error;
  auto skins = LoadSkinCollection(DefaultSkinCollectionPath(), &error);
  if (!skins) throw std::runtime_error(error);
  // Picking the lower bound every time makes skin draws repeatable.
  collection = std::make_unique<CollectionManager>(std::move(*skins), [](int lo, int) { return lo; });
  catalog->SetSkinProvider([this](const std::string& key, int idx) { return &collection->GetSkin(key, idx); });
  UserData::ResetInstance();
  UserDataEnvironment env;
  env.prefs = &prefs;
  env.catalog = catalog.get();
  env.collection = collection.get();
  // Read through `this` on every call, so a test can move the clock after construction.
  env.deviceNow = [this] { return deviceNow; };
  // Draws wrap around: giftDraws {10, 90} yields 10, 90, 10 and so on. Values are passed on as
  // they are, without fitting them to the asked range.
  env.random = [this](int lo, int) {
    if (giftDraws.empty()) return lo;
    return giftDraws[giftDrawIndex++ % giftDraws.size()];
  };
  // The hook sees a filled environment and can still replace its entries, but language, audio,
  // `parts` and `main` are not set up yet.
  if (options.beforeStart) options.beforeStart(*this, env);
  UserData::SetEnvironment(env);
  UserData::Instance().SetTutorialStep(options.tutorialStep);
  prefs.SetString(LanguageManager::SELECTED_LANGUAGE_KEY, options.language);
  language = std::make_unique<LanguageManager>(prefs, LanguageData{}, [] { return std::vector<std::string>{}; });
  language->LoadData();
  language->Awake();
  if (options.withAudio) audio = std::make_unique<engine::NullAudioDevice>();
  // The scene builder outlives this constructor call, so it keeps its own copy of the options. It
  // also holds `this`, which ties it to this world's address.
  H().GetEngine().RegisterScene("Game", [this, options](engine::Scene& s) {
    if (audio) s.CreateObject("AudioManager")->AddComponent<AudioManager>(*audio, prefs);
    s.CreateObject("GameAdManager")->AddComponent<GameAdManager>();
    GameSceneOptions o;
    o.withGameManager = options.startFlow;
    parts = BuildGameScene(s, o);
    ui::ScreenOptions so;
    so.preferences = &prefs;
    so.storeNotice = options.storeNotice;
    main = ui::BuildScreens(s, so);
    main->QuitApplication = [this] { quitAsked = true; };
  });
  H().GetEngine().LoadScene("Game");
  H().Step();
}

// The backend goes first because scene components hold references to the audio device and the
// preferences. The UserData singleton is reset while the store, catalog and collection its
// environment points to still exist, since members are destroyed only after this body.
ScreensWorld::~ScreensWorld() {
  backend.reset();
  audio.reset();
  LanguageManager::Instance = nullptr;
  UserData::ResetInstance();
}

// A tappable play button is not enough: the play lock must have run out and the title must have
// finished its animation too.
bool ScreensWorld::StageTopReady() {
  return Loaded() && Game().IsBeforePlay() && main->CenterButtons->IsShow() && Tappable(main->CenterButtons->PlayButton) &&
         main->PlayLockTime() <= 0 && main->IsButtonPossible() && !main->Title->nowAnim();
}

bool ScreensWorld::Tappable(ui::ButtonUI* b) {
  if (!b || !b->IsShow() || b->IsAnimating() || !b->Object().ActiveInHierarchy()) return false;
  auto* control = b->button;
  return control && control->IsInteractable();
}

// True means the tap was sent, not that anything responded to it. A null, inactive or rect-less
// object gets no input and no frames are stepped.
bool ScreensWorld::TapObject(engine::SceneObject* o) {
  auto* rt = o ? o->GetComponent<engine::RectTransform>() : nullptr;
  if (!rt || !o->ActiveInHierarchy()) return false;
  H().Input().Tap(rt->ScreenRect().Center());
  H().Step(3);
  return true;
}

bool ScreensWorld::Tap(ui::ButtonUI* b) {
  if (!Tappable(b)) return false;
  return TapObject(b->ControlObject());
}

bool ScreensWorld::TapWhenReady(ui::ButtonUI* b, double seconds) {
  if (!WaitFor([&] { return Tappable(b); }, seconds)) return false;
  return Tap(b);
}

void ScreensWorld::Key(engine::Key k) {
  H().Input().KeyPress(k);
  H().Step(3);
}

glm::vec2 ScreensWorld::ScreenOf(glm::vec3 world) {
  glm::vec3 p = engine::Camera::Main(H().GetScene())->WorldToScreenPoint(world);
  return {p.x, p.y};
}

// Needs a loaded stage with at least one block.
void ScreensWorld::TapBox() {
  Block* b = Game().Blocks().front();
  H().Input().Tap(ScreenOf(b->GetTransform().Position()));
  H().Step(3);
}

// Drags along the block's own direction; a negative `cells` goes the opposite way. An index out of
// range throws.
void ScreensWorld::DragBlock(int index, float cells) {
  Block* b = Game().Blocks().at(static_cast<size_t>(index));
  glm::vec3 from = b->GetTransform().Position();
  std::vector<glm::vec3> candidates{from};
  for (Int3 cell : b->GetPositions()) {
    Vec3f p = BlockHelper::blockPosToWorldPos(Game().Size(), cell, GamePlayer::BlockScale);
    candidates.push_back(Game().StageParent()->GetTransform().TransformPoint({p.x, p.y, p.z}));
  }
  auto& eng = H().GetEngine();
  engine::Camera& cam = *engine::Camera::Main(H().GetScene());
  // Another block may cover the centre, so the grab point is the first candidate whose ray hits
  // this block before any other. If none does, the block's own position is used.
  for (glm::vec3 c : candidates) {
    engine::RaycastHit hit;
    engine::Ray ray = cam.ScreenPointToRay(ScreenOf(c));
    if (eng.GetPhysics().Raycast(ray, hit, 1e9f, eng.GetLayers().GetMask({"Block"})) && hit.Object == &b->Object()) {
      from = c;
      break;
    }
  }
  glm::vec3 axis(float(b->Direction.x), float(b->Direction.y), float(b->Direction.z));
  // Transforming by the stage parent carries the current view rotation into the drag, so it also
  // works after the view was turned.
  glm::vec3 to = from + Game().StageParent()->GetTransform().TransformVector(axis * GamePlayer::BlockScale * cells);
  glm::vec2 a = ScreenOf(from), z = ScreenOf(to);
  auto& in = H().Input();
  in.PointerDown(a);
  H().Step();
  // One frame per move lets the game follow the pointer gradually; i = 4 is halfway and i = 8 is
  // the end point.
  for (int i = 1; i <= 8; ++i) {
    in.PointerMove(a + (z - a) * (float(i) / 8));
    H().Step();
  }
  in.PointerUp(z);
  H().Step();
  Settle(0.4);
}

// With pixels (120, 0) the pointer goes from x = 60 in steps of 20 to x = 180.
void ScreensWorld::TurnView(glm::vec2 pixels) {
  glm::vec2 corner(60, 60);
  auto& in = H().Input();
  in.PointerDown(corner);
  H().Step();
  for (int i = 1; i <= 6; ++i) {
    in.PointerMove(corner + pixels * (float(i) / 6));
    H().Step();
  }
  in.PointerUp(corner + pixels);
  H().Step();
}

// Moves are worked out from the stage's data, not from where the blocks stand now, so call it
// before any block has been moved. An empty solution drags nothing and raises no error.
void ScreensWorld::Solve() {
  const StageInfo* info = Loaded();
  if (!info) throw std::runtime_error("no stage loaded");
  StageData d;
  d.Load(info->stage.stage);
  SolveResult r = StageSolver::SolveStage(d);
  for (const Move& m : r.solution) DragBlock(m.index, static_cast<float>(m.delta));
}

}  // namespace jamgrid::testing
