/*
 * Builds the object tree of the interface on one canvas and hands its parts to a MainUI component,
 * which BuildScreens returns. Parts are created in sibling order, which is also drawing order:
 * column contents first, then full screens, coin counter, title bar and popups. Pointers between
 * screens are joined once both ends exist, so moving a build call can change what covers what or
 * leave a link unset. The back-key order is registered near the end, and the main controls are
 * then hidden until the game flow shows them.
 */
#include "ui/ScreenLayout.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "ui/AchievementUI.h"
#include "ui/CenterButtonsUI.h"
#include "ui/CoinUI.h"
#include "ui/CollectionUI.h"
#include "ui/CommonButtonsUI.h"
#include "ui/DailyPuzzleUI.h"
#include "ui/DailyResultUI.h"
#include "ui/DailyUnlockPopupUI.h"
#include "ui/GameUI.h"
#include "ui/GiftUI.h"
#include "ui/Icons.h"
#include "ui/LeaderboardUI.h"
#include "ui/LeftRightUI.h"
#include "ui/LinkDeviceUI.h"
#include "ui/MainUI.h"
#include "ui/OptionUI.h"
#include "ui/PossessionArt.h"
#include "ui/PresentButtonUI.h"
#include "ui/ResultUI.h"
#include "ui/RewardOfferUI.h"
#include "ui/ScreenBuilder.h"
#include "ui/SelectPuzzleUI.h"
#include "ui/SeparatorUI.h"
#include "ui/SkinPurchaseUI.h"
#include "ui/TitleUI.h"
#include "ui/layout/ScreenBuilders.h"

namespace jamgrid::ui {

// Picks which side of the screen scales the canvas. A 1080 x 2400 screen has aspect 0.45, below
// 0.5625, so the width is matched (0); a 1920 x 1080 window has 1.78, so the height is matched
// (1). At exactly 9:16 it takes 0, where both sides give the same scale.
class CanvasAspectFit : public engine::CloneableComponent<CanvasAspectFit> {
 public:
  void Awake() override { Apply(); }
  // Applied again each frame so that a resized window or turned device is followed without an
  // event.
  void LateUpdate() override { Apply(); }
  void Apply() {
    auto* canvas = GetComponent<engine::Canvas>();
    const engine::Screen& s = GetEngine().GetScreen();
    // A height of zero would make the division below fail, so the last match value is kept until
    // the screen has a size.
    if (!canvas || s.Height <= 0) return;
    const float aspect = static_cast<float>(s.Width) / static_cast<float>(s.Height);
    canvas->MatchWidthOrHeight = aspect > 1080.0f / 1920.0f ? 1.0f : 0.0f;
  }
};

namespace {

using engine::SceneObject;
using namespace layout;

// The canvas's columns and what sits directly in the top safe area.
const struct {
  // Maximum width, in canvas units, that ColumnFit gives the centre column and the coin counter's
  // column, so the two line up.
  float column = 1080;
  // The HUD and the stage arrows sit at the sides of a wider column.
  float wideColumn = 1900;
  // The title bar, moved over the full screens, keeps its place at the top of the column.
  vec2 titleAnchor{0.5f, 1};
  vec2 titleSize{1040, 150};
  // The x offset comes to 417 right of centre, and its 520 is half of titleSize's width, so
  // changing the title width means revisiting this too.
  Place restart = Pin({0.5f, 1}, {520 - 83 - 20, -99}, {126, 126});
} kCanvas{};

}  // namespace

MainUI* BuildScreens(engine::Scene& scene, const ScreenOptions& options) {
  // Icons are registered before the builders run because controls ask for them by name, as the
  // restart button does with "icon_restart".
  RegisterIcons();
  RegisterPossessionArt();
  Builder b{scene};
  SceneObject* canvasObj = scene.CreateObject("Canvas");
  canvasObj->AddComponent<engine::RectTransform>();
  canvasObj->AddComponent<engine::Canvas>()->SortOrder = 10;
  canvasObj->AddComponent<CanvasAspectFit>();
  SceneObject* safe = b.Fill(canvasObj, "SafeArea");
  safe->AddComponent<engine::SafeAreaFitter>();
  SceneObject* column = b.Fill(safe, "Column");
  column->AddComponent<ColumnFit>()->MaxWidth = kCanvas.column;
  SceneObject* wide = b.Fill(safe, "WideColumn");
  wide->AddComponent<ColumnFit>()->MaxWidth = kCanvas.wideColumn;

  auto* main = canvasObj->AddComponent<MainUI>();
  // Drawing order: later siblings over earlier ones.
  main->TitleText = BuildTitleArt(b, column);
  main->Basic = BuildBasicMark(b, column);
  main->Challenge = BuildChallengeMark(b, column);
  main->Hud = BuildHud(b, wide);
  main->Tutorial = BuildTutorial(b, column);
  main->LeftRightArrows = BuildArrows(b, wide);
  main->CenterButtons = BuildCenterButtons(b, column);
  main->Separator = BuildSeparator(b, column);
  main->CommonButtons = BuildCommonButtons(b, column);
  main->Separator->Below = main->CommonButtons;
  // The present button is built into a slot of the common buttons, so BuildCommonButtons has to
  // come first.
  main->PresentButton = BuildPresentButton(b, main->CommonButtons->PresentButton);
  main->Result = BuildResult(b, column);
  main->DailyResult = BuildDailyResult(b, column);
  main->DailyPuzzle = BuildDailyPuzzle(b, column);
  main->ShowRewardAd = BuildRewardOfferUI(b, column);
  // From here the screens hang from the canvas itself instead of the safe-area column, so they are
  // not held to the column's width and come after it in drawing order.
  main->SelectPuzzle = BuildSelect(b, canvasObj);
  main->Option = BuildOptions(b, canvasObj, options.preferences);
  main->Language = BuildLanguages(b, canvasObj);
  // Options and languages point at each other, so the links wait until both are built.
  main->Option->Language = main->Language;
  main->Language->Option = main->Option;
  main->LinkDevice = BuildLinkDevice(b, canvasObj);
  main->Option->LinkDevice = main->LinkDevice;
  main->Leaderboard = BuildLeaderboard(b, canvasObj);
  main->Achievement = BuildAchievements(b, canvasObj);
  main->Collection = BuildCollectionUI(b, canvasObj);
  // The coin counter shows over the skins screen.
  SceneObject* coinSafe = b.Fill(canvasObj, "CoinSafeArea");
  coinSafe->AddComponent<engine::SafeAreaFitter>();
  SceneObject* coinColumn = b.Fill(coinSafe, "Column");
  coinColumn->AddComponent<ColumnFit>()->MaxWidth = kCanvas.column;
  main->Coin = BuildCoinUI(b, coinColumn);
  // The title bar draws over the full screens so its back button stays reachable.
  SceneObject* top = b.Fill(canvasObj, "TopSafeArea");
  top->AddComponent<engine::SafeAreaFitter>();
  // Built in the column, then moved under the top safe area. That parent is not capped at the
  // column's width, so the anchors are pinned to the top centre and the size is fixed; stretched
  // anchors would let the bar widen with the window.
  main->Title = BuildTitle(b, column);
  main->Title->Object().SetParent(top, false);
  if (auto* rt = main->Title->Object().GetComponent<engine::RectTransform>()) {
    rt->AnchorMin = kCanvas.titleAnchor;
    rt->AnchorMax = kCanvas.titleAnchor;
    rt->SizeDelta = kCanvas.titleSize;
  }
  main->RestartButton = b.Button(top, "RestartButton", kCanvas.restart, b.Round("icon_restart"));
  main->RestartButton->ControlObject()->SetActive(false);
  // These popups join the canvas after TopSafeArea, so they cover the title bar and the restart
  // button.
  main->Gift = BuildGiftUI(b, canvasObj);
  main->SkinPurchase = BuildSkinPurchaseUI(b, canvasObj);
  main->DailyUnlockPopup = BuildDailyUnlockPopup(b, canvasObj);
  main->Popup = BuildPopup(b, canvasObj);
  main->SetStoreNotice(options.storeNotice);
  main->ReviewPopup = BuildReviewPopup(b, canvasObj);
  BuildPreview(b);
  main->Indicator = BuildIndicator(b, top);
  // Who answers the back key, from the top down; a screen still moving in or out holds it where
  // it is listed again further down.
  using Back = BackKeyOrder;
  // List position is priority. An open gift or skin purchase, for example, answers ahead of a
  // collection screen that is still moving. The loop variable is a copy because the elements of an
  // initializer list are const and could not be moved from.
  for (Back::Answer answer : {Back::Open(main->SelectPuzzle), Back::Open(main->LinkDevice), Back::Open(main->Option),
                              Back::Open(main->Leaderboard), Back::Open(main->Achievement),
                              Back::Open(main->Collection), Back::Open(main->Language),
                              Back::WhileMoving(main->Language), Back::Open(main->Gift),
                              Back::Open(main->SkinPurchase), Back::WhileMoving(main->Collection),
                              Back::WhileMoving(main->Option), Back::Open(main->Hud),
                              Back::Open(main->DailyUnlockPopup), Back::Open(main->Result),
                              Back::Open(main->DailyResult), Back::Open(main->DailyPuzzle)})
    main->BackKeys.Add(std::move(answer));
  // Everything starts hidden; the game flow shows what the first stage needs.
  main->Separator->HideImmediatly();
  main->LeftRightArrows->HideImmediatly();
  main->CommonButtons->HideImmediatly();
  main->CenterButtons->HideImmediatly();
  main->CenterButtons->DailyResetButton->HideImmediatly();
  main->Title->HideImmediatly();
  return main;
}

}  // namespace jamgrid::ui
