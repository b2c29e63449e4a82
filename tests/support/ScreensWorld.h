#pragma once
// The whole game with its real screens in the headless backend: catalog, skins, the record in
// memory, the language table, the play, the 3D scene, the game flow and every screen. Taps go to
// the centres of real buttons.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "catalog/StageManager.h"
#include "engine/audio/AudioDevice.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/ui/Label.h"
#include "i18n/LanguageManager.h"
#include "player/CollectionManager.h"
#include "player/DateTimeText.h"
#include "player/UserData.h"
#include "session/GameManager.h"
#include "session/GamePlayer.h"
#include "session/GameScene.h"
#include "ui/MainUI.h"

namespace jamgrid::ui {
class ButtonUI;
}

namespace jamgrid::testing {

// A catalog for the screens: three tutorial stages, THE EARTH (4 stages) and MARS (2 stages).
StageCatalog ScreensCatalog(int extraSets = 0);

struct ScreensOptions {
  int width = 1080, height = 1920;
  int tutorialStep = 3;           // 3: the tutorial is done
  std::string language = "EN";    // stored as the player's pick before start-up
  bool startFlow = true;          // run the game's start-up (loads the current stage)
  int extraSets = 0;              // more two-stage sets after MARS ("SET 3", "SET 4", ...)
  bool withAudio = false;         // an audio manager on the null device
  bool shippedStages = false;     // the game's own catalog from assets/stages in place of the small one
  ui::StoreNotice storeNotice;    // the player's store keeps nothing this run
  // Runs before the game scene loads, with the record's environment still open to changes (the
  // online services install themselves here).
  std::function<void(class ScreensWorld&, UserDataEnvironment&)> beforeStart;
};

class ScreensWorld {
 public:
  explicit ScreensWorld(ScreensOptions options = {});
  ~ScreensWorld();

  std::unique_ptr<engine::HeadlessBackend> backend;
  engine::MemoryPreferenceStore prefs;
  // The device clock the record and the gift box read; tests move it by hand.
  LocalTime deviceNow = MakeLocalTime(2024, 5, 4, 10, 0, 0);
  // The gift box's next draw values (0..99), used in turn; empty: always 0.
  std::vector<int> giftDraws;
  size_t giftDrawIndex = 0;
  std::unique_ptr<StageManager> catalog;
  std::unique_ptr<CollectionManager> collection;
  std::unique_ptr<LanguageManager> language;
  std::unique_ptr<engine::AudioDevice> audio;
  GameSceneParts parts;
  ui::MainUI* main = nullptr;
  bool quitAsked = false;

  engine::HeadlessBackend& H() { return *backend; }
  GamePlayer& Game() { return *parts.game; }
  const StageInfo* Loaded() { return Game().GetStageInfo(); }

  // Steps until `pred` holds, at most `seconds` of game time; true when it held.
  template <class P>
  bool WaitFor(P pred, double seconds = 6) {
    return H().StepUntil(pred, static_cast<int>(seconds * 60));
  }
  void Settle(double seconds = 1.0) { H().StepSeconds(seconds); }
  // Whether a button can be tapped now: shown, not animating, inside the screen.
  static bool Tappable(ui::ButtonUI* b);
  // Taps the centre of a button's control; false when it is not showing.
  bool Tap(ui::ButtonUI* b);
  // Waits until the button can be tapped, then taps it.
  bool TapWhenReady(ui::ButtonUI* b, double seconds = 6);
  bool TapObject(engine::SceneObject* o);
  void Key(engine::Key k);
  // Plays the loaded stage through its stored solution with pointer drags on the blocks.
  void Solve();
  void DragBlock(int index, float cells);
  void TurnView(glm::vec2 pixels);
  glm::vec2 ScreenOf(glm::vec3 world);
  // Taps the box to start play.
  void TapBox();
  // The stage top of the current stage is up and ready for taps.
  bool StageTopReady();
  // Waits for the stage top; false when it did not come up within `seconds`.
  bool WaitForStageTop(double seconds = 10) { return WaitFor([&] { return StageTopReady(); }, seconds); }
};

// The text on a label ("" without a label).
inline std::string TextOf(engine::Label* l) { return l ? l->Text() : ""; }

// The label named `name` under `root`, hidden ones too.
inline engine::Label* LabelIn(engine::SceneObject* root, const std::string& name) {
  for (engine::Label* l : root->GetComponentsInChildren<engine::Label>(true))
    if (l->Object().Name() == name) return l;
  return nullptr;
}

}  // namespace jamgrid::testing
