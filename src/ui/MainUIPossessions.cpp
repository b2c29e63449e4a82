// The gift box, the skins, the coin counter and the skin offer, as the root of the screens opens
// and closes them.
#include "catalog/StageSkin.h"
#include "player/CollectionManager.h"
#include "session/GamePlayer.h"
#include "session/FlowServices.h"
#include "ui/CenterButtonsUI.h"
#include "ui/CoinUI.h"
#include "ui/GameUI.h"
#include "ui/CollectionUI.h"
#include "ui/GiftUI.h"
#include "ui/MainUI.h"
#include "ui/OptionUI.h"
#include "ui/ResultUI.h"
#include "ui/SelectPuzzleUI.h"
#include "ui/SkinPurchaseUI.h"
#include "ui/TitleUI.h"
#include "ui/TitleTextUI.h"
#include "ui/SeparatorUI.h"
#include "ui/BasicUI.h"
#include "ui/CommonButtonsUI.h"
#include "ui/CommonPopupUI.h"
#include "ui/IndicatorUI.h"
#include "ui/LeftRightUI.h"

namespace jamgrid::ui {

// Two of these callbacks keep a raw this, so UnbindPossessions must run before this object is
// destroyed, or the collection manager would call into a dead screen root. Binding again just
// replaces the callbacks.
void MainUI::BindPossessions() {
  CollectionManager* cm = CollectionManager::Instance();
  if (!cm) return;
  cm->onShowSkinPurchase = [this](const StageSkin& skin) { ShowSkinPurchase(skin); };
  cm->onRefreshCollection = [this] {
    if (Collection && Collection->IsShow()) Collection->Refresh();
  };
  cm->onPlayClearSound = [] { FlowServices::Instance().PlayGameClear(); };
}

void MainUI::UnbindPossessions() {
  CollectionManager* cm = CollectionManager::Instance();
  if (!cm) return;
  cm->onShowSkinPurchase = nullptr;
  cm->onRefreshCollection = nullptr;
  cm->onPlayClearSound = nullptr;
}

// The flag picks which screen counts as an obstacle: true tests the skins, false tests the
// options. With false, an open skins list is not looked at here, and with true the same goes for
// open options. A null screen pointer never blocks.
bool MainUI::MayOpenScreen(bool skinsInsteadOfOptions) {
  if (!IsButtonPossible() || (Title && Title->nowAnim())) return false;
  GamePlayer* g = Game();
  if (g && g->IsAnimation()) return false;
  if (SelectPuzzle && SelectPuzzle->IsAnim()) return false;
  if (skinsInsteadOfOptions) {
    if (Collection && (Collection->IsShow() || Collection->IsAnim())) return false;
  } else if (Option && (Option->IsShow() || Option->IsAnim())) {
    return false;
  }
  if (Language && (Language->IsShow() || Language->IsAnim())) return false;
  return true;
}

void MainUI::ShowGift() {
  if (!Gift || !MayOpenScreen(false)) return;
  Gift->InitBox();
  Gift->ShowPopup();
  AnalyticsManager::Instance().ScreenEvent("gift_top", true);
}

void MainUI::ShowSkinPurchase(const StageSkin& skin) {
  if (!SkinPurchase || !MayOpenScreen(false)) return;
  SkinPurchase->ShowPopup(skin);
  AnalyticsManager::Instance().ScreenEvent("skin_purchase_top", true);
}

void MainUI::HideSkinPurchase() {
  // A request during the popup's animation is dropped, not queued, so the caller has to ask again.
  if (SkinPurchase && SkinPurchase->IsShow() && !SkinPurchase->IsAnim()) SkinPurchase->HidePopup();
}

void MainUI::ShowCollection() {
  if (!Collection || !MayOpenScreen(true)) return;
  // Comes after the check, so a refused request leaves the current screen as it was.
  ClearForFullScreen();
  Collection->ShowAnim();
  AnalyticsManager::Instance().ScreenEvent("skins_top", true);
}

void MainUI::HideCollection() {
  // The title's list button returns only together with a hide that is really requested; a call
  // while the skins are closed or moving changes nothing.
  if (Collection && Collection->IsShow() && !Collection->IsAnim()) {
    if (Title) Title->ShowListbutton();
    Collection->HideAnim();
  }
}

void MainUI::EarnCoins(int previous, int amount) {
  // Without a counter the gain is simply not shown; nothing is stored here.
  if (Coin) Coin->EarnCoins(previous, amount);
}

void MainUI::ShowCoinUI() {
  if (Coin) Coin->Show();
}

void MainUI::HideCoinUI() {
  if (Coin) Coin->Hide();
}

}  // namespace jamgrid::ui
