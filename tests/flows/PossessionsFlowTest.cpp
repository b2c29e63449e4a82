// The gift box, the skins and the coins through the real screens, by taps on their buttons.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>

#include "support/ScreensWorld.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "offers/ShowRewardAdUI.h"
#include "player/RewardBox.h"
#include "player/UserDataSaveLoad.h"
#include "scene/Background.h"
#include "ui/CenterButtonsUI.h"
#include "ui/CoinUI.h"
#include "ui/CollectionUI.h"
#include "ui/FilledImage.h"
#include "ui/GiftUI.h"
#include "ui/PresentButtonUI.h"
#include "ui/ResultUI.h"
#include "ui/RewardOfferUI.h"
#include "ui/SkinPurchaseUI.h"
#include "ui/RoundedImage.h"
#include "ui/UITextLanguage.h"
#include "engine/render/Texture.h"
#include "ui/TitleUI.h"
#include "ui/TitleTextUI.h"
#include "ui/SeparatorUI.h"
#include "ui/BasicUI.h"
#include "ui/CommonButtonsUI.h"
#include "ui/CommonPopupUI.h"
#include "ui/IndicatorUI.h"
#include "ui/LeftRightUI.h"

namespace jamgrid::testing {
namespace {

using ui::ButtonUI;

void StartAtSettledStageTop(ScreensWorld& w) {
  ASSERT_TRUE(w.WaitForStageTop()) << "stage top never came up";
  w.Settle(0.5);
}

nlohmann::json Saved(ScreensWorld& w) { return nlohmann::json::parse(w.prefs.GetString(UserDataSaveLoad::UserDataKey)); }

// The ScreensWorld's gift draws for the table's rewards: 35 gives 3 hints, 60 gives 10 undos.
constexpr int ThreeHints = 35, TenUndos = 60, TwoAndTwo = 10;

TEST(PossessionsFlow, GiftBoxGivesBothDrawsThenCountsDownSixHours) {
  ScreensWorld w;
  StartAtSettledStageTop(w);
  w.giftDraws = {ThreeHints, TenUndos};
  UserData& record = UserData::Instance();
  const int hints = record.HintCount, undos = record.UndoCount;
  ui::PresentButtonUI* present = w.main->PresentButton;
  ASSERT_NE(present, nullptr);
  EXPECT_TRUE(present->isGet) << "a box never opened is full";
  EXPECT_EQ(present->TimeText->Text(), ui::Text("PRESENT_BUTTON_GET"));
  EXPECT_TRUE(present->noticeIcon->ActiveSelf());

  ASSERT_TRUE(w.TapWhenReady(w.main->CommonButtons->PresentButton));
  ui::GiftUI* gift = w.main->Gift;
  ASSERT_TRUE(w.WaitFor([&] { return gift->IsShow() && !gift->IsAnim(); }));
  EXPECT_TRUE(gift->isFull);
  EXPECT_EQ(gift->BoxDescText->Text(), ui::Text("PRESENT_POPUP_DESC"));
  w.main->Play();  // the box behind the popup does not start play
  EXPECT_FALSE(w.Game().IsPlay());

  // The first draw: three hints, shown alone in the centre, credited and saved.
  ASSERT_TRUE(w.TapWhenReady(gift->BoxButton));
  ASSERT_TRUE(w.WaitFor([&] { return ScreensWorld::Tappable(gift->RewardMoreFreeButton); }))
      << int(gift->state) << gift->isAnim << " hints " << record.HintCount - hints << " more "
      << gift->RewardMoreFreeButton->IsShow() << gift->RewardMoreFreeButton->Object().ActiveInHierarchy();
  EXPECT_EQ(record.HintCount, hints + 3);
  EXPECT_EQ(record.UndoCount, undos);
  EXPECT_TRUE(gift->CenterObj->ActiveSelf());
  EXPECT_TRUE(gift->CenterHintIcon->ActiveSelf());
  EXPECT_FALSE(gift->CenterUndoIcon->ActiveSelf());
  EXPECT_FALSE(gift->HintObj->ActiveSelf());
  EXPECT_EQ(gift->CenterCountText->Text(), "x 3");
  EXPECT_EQ(Saved(w)["hintCount"], hints + 3);
  EXPECT_EQ(w.prefs.GetString(RewardBox::RewardOpenTimeKey), "2024/05/04-10:00:00");
  EXPECT_FALSE(ScreensWorld::Tappable(gift->RewardOKButton));

  // The free draw: ten undos, through the reward gate, the box's timer untouched.
  w.deviceNow += std::chrono::minutes(1);
  ASSERT_TRUE(w.Tap(gift->RewardMoreFreeButton));
  ASSERT_TRUE(w.WaitFor([&] { return ScreensWorld::Tappable(gift->RewardOKButton); }));
  EXPECT_FALSE(ScreensWorld::Tappable(gift->RewardMoreFreeButton)) << "one free draw per opening";
  EXPECT_EQ(record.UndoCount, undos + 10);
  EXPECT_EQ(record.HintCount, hints + 3);
  EXPECT_TRUE(gift->AdCenterObj->ActiveSelf());
  EXPECT_TRUE(gift->AdCenterUndoIcon->ActiveSelf());
  EXPECT_EQ(gift->AdCenterCountText->Text(), "x 10");
  EXPECT_EQ(Saved(w)["undoCount"], undos + 10);
  EXPECT_EQ(w.prefs.GetString(RewardBox::RewardOpenTimeKey), "2024/05/04-10:00:00");

  ASSERT_TRUE(w.Tap(gift->RewardOKButton));
  ASSERT_TRUE(w.WaitFor([&] { return !gift->Object().ActiveSelf(); }));

  // Back at the stage top the button counts down from six hours and fills as time passes.
  w.Settle(0.2);
  EXPECT_FALSE(present->isGet);
  EXPECT_EQ(present->TimeText->Text(), "5:59:00");
  w.deviceNow += std::chrono::minutes(89);  // 1 h 30 min after opening
  w.Settle(0.1);
  EXPECT_EQ(present->TimeText->Text(), "4:30:00");
  EXPECT_NEAR(present->GiftWhite->Fill(), 0.25f, 1e-3);
  EXPECT_FALSE(present->noticeIcon->ActiveSelf());

  // Not ready: the popup counts down too, and a tap on the box only closes it.
  ASSERT_TRUE(w.TapWhenReady(w.main->CommonButtons->PresentButton));
  ASSERT_TRUE(w.WaitFor([&] { return gift->IsShow() && !gift->IsAnim(); }));
  EXPECT_FALSE(gift->isFull);
  EXPECT_EQ(gift->BoxDescText->Text(), "4:30:00");
  ASSERT_TRUE(w.TapWhenReady(gift->BoxButton));
  ASSERT_TRUE(w.WaitFor([&] { return !gift->Object().ActiveSelf(); }));
  EXPECT_EQ(record.HintCount, hints + 3);

  // Six hours after the opening the box is full again.
  w.deviceNow = MakeLocalTime(2024, 5, 4, 16, 0, 0);
  w.Settle(0.1);
  EXPECT_TRUE(present->isGet);
}

TEST(PossessionsFlow, BackKeyClosesTheGiftPopupFirst) {
  ScreensWorld w;
  StartAtSettledStageTop(w);
  ASSERT_TRUE(w.TapWhenReady(w.main->CommonButtons->PresentButton));
  ASSERT_TRUE(w.WaitFor([&] { return w.main->Gift->IsShow() && !w.main->Gift->IsAnim(); }));
  w.Key(engine::Key::Escape);
  ASSERT_TRUE(w.WaitFor([&] { return !w.main->Gift->Object().ActiveSelf(); }));
  EXPECT_FALSE(w.main->Popup->IsShow()) << "closing the popup is all the key does";
}

ui::SkinItemUI* Item(ScreensWorld& w, const std::string& name) {
  for (ui::SkinItemUI* item : w.main->Collection->itemList)
    if (item->skin.name == name) return item;
  return nullptr;
}

bool Has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// The back key reaches the topmost open screen first: the buy popup, then the skins under it.
TEST(PossessionsFlow, BackKeyClosesTheBuyPopupBeforeTheSkins) {
  ScreensWorld w;
  StartAtSettledStageTop(w);
  UserData::Instance().UpdateCoins(400);
  ASSERT_TRUE(w.TapWhenReady(w.main->CommonButtons->CollectionButton));
  ui::CollectionUI* skins = w.main->Collection;
  ASSERT_TRUE(w.WaitFor([&] { return skins->IsShow() && !skins->IsAnim(); }));
  ASSERT_TRUE(w.WaitFor([&] { return w.main->Coin->IsShow(); }));
  w.Settle(0.3);
  ui::SkinItemUI* wood = Item(w, "Wood");
  ASSERT_TRUE(wood);
  ASSERT_TRUE(w.TapObject(&wood->backgroundImage->Object()));
  ui::SkinPurchaseUI* buy = w.main->SkinPurchase;
  ASSERT_TRUE(w.WaitFor([&] { return buy->IsShow() && ScreensWorld::Tappable(buy->purchaseButton); }));
  w.Key(engine::Key::Escape);
  ASSERT_TRUE(w.WaitFor([&] { return !buy->Object().ActiveSelf(); }));
  EXPECT_TRUE(skins->IsShow()) << "the skins stay under the closed popup";
  EXPECT_EQ(UserData::Instance().Coin, 400) << "nothing bought";
  w.Key(engine::Key::Escape);
  ASSERT_TRUE(w.WaitFor([&] { return !skins->Object().ActiveSelf() && w.StageTopReady(); }, 6));
  EXPECT_FALSE(w.main->Popup->IsShow()) << "no question to quit on the way";
}

TEST(PossessionsFlow, BuyingAndChoosingSkinsDressesTheNextStage) {
  ScreensWorld w;
  StartAtSettledStageTop(w);
  UserData& record = UserData::Instance();
  record.UpdateCoins(400);
  ASSERT_TRUE(w.TapWhenReady(w.main->CommonButtons->CollectionButton));
  ui::CollectionUI* skins = w.main->Collection;
  ASSERT_TRUE(w.WaitFor([&] { return skins->IsShow() && !skins->IsAnim(); }));
  EXPECT_EQ(skins->itemList.size(), w.collection->skins.size());
  ASSERT_TRUE(w.WaitFor([&] { return w.main->Coin->IsShow(); }));
  EXPECT_EQ(w.main->Coin->Shown(), 400);

  ui::SkinItemUI* wood = Item(w, "Wood");      // 300 coins
  ui::SkinItemUI* marble = Item(w, "Marble");  // 500 coins
  ui::SkinItemUI* classic = Item(w, "Classic");
  ASSERT_TRUE(wood && marble && classic);
  EXPECT_TRUE(classic->isPurchased && classic->isSelected);
  EXPECT_TRUE(classic->checkboxImage->ActiveSelf());
  EXPECT_FALSE(wood->unpurchasableCover->ActiveSelf());
  EXPECT_TRUE(marble->unpurchasableCover->ActiveSelf()) << "too dear: covered";
  EXPECT_TRUE(wood->skinItemPrice->isAvailable);
  EXPECT_FALSE(marble->skinItemPrice->isAvailable);

  // Too dear: no buy popup, nothing paid, and a message says how short the coins are.
  ASSERT_TRUE(w.TapObject(&marble->backgroundImage->Object()));
  w.Settle(0.3);
  EXPECT_FALSE(w.main->SkinPurchase->IsShow());
  EXPECT_EQ(record.Coin, 400);
  ASSERT_TRUE(w.main->Popup->IsShow());
  EXPECT_NE(w.main->Popup->Desc().find("500"), std::string::npos) << w.main->Popup->Desc();
  EXPECT_NE(w.main->Popup->Desc().find("400"), std::string::npos) << w.main->Popup->Desc();
  w.Key(engine::Key::Escape);
  EXPECT_FALSE(w.main->Popup->IsShow());
  EXPECT_TRUE(skins->IsShow()) << "Escape closes only the message";

  // Affordable: the popup shows the price; buying pays, owns and chooses it.
  ASSERT_TRUE(w.TapObject(&wood->backgroundImage->Object()));
  ui::SkinPurchaseUI* buy = w.main->SkinPurchase;
  ASSERT_TRUE(w.WaitFor([&] { return buy->IsShow() && ScreensWorld::Tappable(buy->purchaseButton); }));
  EXPECT_NE(buy->priceText->Text().find("coin_symbol_purchase"), std::string::npos);
  EXPECT_NE(buy->priceText->Text().find("300"), std::string::npos);
  ASSERT_TRUE(w.Tap(buy->purchaseButton));
  EXPECT_EQ(record.Coin, 100);
  EXPECT_TRUE(Has(record.PurchasedSkins, "Wood"));
  EXPECT_TRUE(Has(record.SelectedSkins, "Wood"));
  EXPECT_EQ(Saved(w)["coin"], 100);
  EXPECT_TRUE(wood->isPurchased && wood->isSelected) << "the list is refreshed";
  EXPECT_TRUE(marble->unpurchasableCover->ActiveSelf());
  ASSERT_TRUE(w.TapWhenReady(buy->confirmButton));
  ASSERT_TRUE(w.WaitFor([&] { return !buy->Object().ActiveSelf(); }));
  EXPECT_TRUE(ScreensWorld::Tappable(w.main->Title->backButton));

  // Choosing: only the new skin stays chosen.
  ASSERT_TRUE(w.TapObject(&classic->backgroundImage->Object()));
  EXPECT_FALSE(classic->isSelected);
  EXPECT_FALSE(Has(record.SelectedSkins, "Classic"));
  EXPECT_FALSE(classic->checkboxImage->ActiveSelf());

  // Closing the screen rebuilds the stage in the chosen skin.
  const int made = w.Game().MadeIdx;
  ASSERT_TRUE(w.TapWhenReady(w.main->Title->backButton));
  ASSERT_TRUE(w.WaitFor([&] { return !skins->Object().ActiveSelf(); }));
  ASSERT_TRUE(w.WaitFor([&] { return w.StageTopReady(); }, 8));
  EXPECT_NE(w.Game().MadeIdx, made) << "the stage was reloaded";
  ASSERT_NE(w.Loaded()->skin, nullptr);
  EXPECT_EQ(w.Loaded()->skin->name, "Wood");
  EXPECT_TRUE(skins->itemList.empty()) << "items live only while the screen is open";
  w.Settle(1.0);
  EXPECT_FALSE(w.main->Coin->Object().ActiveSelf()) << "the counter leaves with the skins screen";
  auto* bg = w.H().GetScene().FindObjectOfType<Background>();
  ASSERT_NE(bg, nullptr);
  ASSERT_NE(bg->CurrentTexture(), nullptr);
  EXPECT_EQ(bg->CurrentTexture()->name, "Wood");
}

// Plays the shown stage through (the next button goes straight into play; the stage top needs
// its play button).
void PlayAndSolve(ScreensWorld& w) {
  ASSERT_TRUE(w.WaitFor([&] { return w.Game().IsPlay() || w.StageTopReady(); }, 10));
  if (!w.Game().IsPlay()) {
    ASSERT_TRUE(w.TapWhenReady(w.main->CenterButtons->CenterButton()));
  }
  ASSERT_TRUE(w.WaitFor([&] { return w.Game().IsPlay(); }, 4));
  w.Settle(0.8);
  w.Solve();
  ASSERT_TRUE(w.WaitFor([&] { return w.Game().IsFinish(); }, 4));
}

// Waits for the result to settle: its buttons or the skin offer.
bool ResultSettled(ScreensWorld& w, ui::RewardOfferUI* offer) {
  return w.WaitFor([&] { return ScreensWorld::Tappable(w.main->Result->NextButton) ||
                                ScreensWorld::Tappable(offer->ChangeSkinButton); }, 10);
}

TEST(PossessionsFlow, AClearPaysCoinsThatTheCounterCountsUp) {
  ScreensWorld w;
  ShowRewardAdUI::ClearStageCount = 0;
  PlayAndSolve(w);
  ui::CoinUI* coin = w.main->Coin;
  ASSERT_TRUE(w.WaitFor([&] { return coin->IsShow() && coin->Object().ActiveSelf(); }, 1));
  EXPECT_NE(coin->additionText->Text().find("+ "), std::string::npos);
  EXPECT_NE(coin->additionText->Text().find("20"), std::string::npos);
  // The counter starts from the old balance and rises to the new one.
  EXPECT_EQ(coin->Shown(), 0);
  ASSERT_TRUE(w.WaitFor([&] { return coin->Shown() > 0; }, 3));
  ASSERT_TRUE(w.WaitFor([&] { return !coin->IsEarning(); }, 4));
  EXPECT_EQ(coin->Shown(), 20);
  EXPECT_EQ(UserData::Instance().Coin, 20);
  EXPECT_NE(coin->coinText->Text().find("20"), std::string::npos);
  // The next stage takes the counter away.
  ASSERT_TRUE(w.TapWhenReady(w.main->Result->NextButton, 8));
  ASSERT_TRUE(w.WaitFor([&] { return !coin->Object().ActiveSelf(); }, 4));
}

TEST(PossessionsFlow, SkinOfferComesAtTheThirdClearOnlyWhenASkinIsAffordable) {
  ScreensOptions o;
  o.extraSets = 2;  // stages enough for seven clears in a row
  ScreensWorld w(o);
  ShowRewardAdUI::ClearStageCount = 0;
  auto* offer = dynamic_cast<ui::RewardOfferUI*>(w.main->ShowRewardAd);
  ASSERT_NE(offer, nullptr);
  // Three clears paying 20 each never reach the cheapest skin: the buttons come at once.
  for (int clear = 1; clear <= 3; ++clear) {
    SCOPED_TRACE(clear);
    PlayAndSolve(w);
    ASSERT_TRUE(ResultSettled(w, offer));
    EXPECT_FALSE(offer->isShow);
    ASSERT_TRUE(w.TapWhenReady(w.main->Result->NextButton));
  }
  EXPECT_EQ(ShowRewardAdUI::ClearStageCount, 3) << "the count waits for an affordable skin";

  // With enough coins the next result offers a skin first, and the count starts again.
  UserData::Instance().UpdateCoins(300);
  PlayAndSolve(w);
  ASSERT_TRUE(ResultSettled(w, offer));
  EXPECT_TRUE(offer->isShow);
  EXPECT_EQ(ShowRewardAdUI::ClearStageCount, 0);
  EXPECT_FALSE(ScreensWorld::Tappable(w.main->Result->NextButton));
  // No thanks comes a second later and brings the result's buttons.
  ASSERT_TRUE(w.TapWhenReady(offer->NothxButton, 2));
  ASSERT_TRUE(w.WaitFor([&] { return ScreensWorld::Tappable(w.main->Result->NextButton); }, 3));
  EXPECT_TRUE(offer->isComplete);
  ASSERT_TRUE(w.TapWhenReady(w.main->Result->NextButton));

  // Three more clears: the offer again, and change skin opens the skins screen.
  for (int clear = 1; clear <= 3; ++clear) {
    PlayAndSolve(w);
    ASSERT_TRUE(ResultSettled(w, offer));
    if (clear < 3) {
      ASSERT_TRUE(w.TapWhenReady(w.main->Result->NextButton));
    }
  }
  ASSERT_TRUE(offer->isShow);
  ASSERT_TRUE(w.TapWhenReady(offer->ChangeSkinButton));
  ASSERT_TRUE(w.WaitFor([&] { return w.main->Collection->IsShow(); }, 2));
}

}  // namespace
}  // namespace jamgrid::testing
