/*
 * Runs the popup that buys one skin and then confirms it, and builds its widgets. ShowPopup copies
 * the skin and resets state to 0; the purchase click hands the skin to CollectionManager, moves
 * state to 1 and swaps the purchase button for the confirm button. Confirm and back both close
 * through HidePopup, whose HideTask deactivates the object after the hide clip.
 */
#include "ui/SkinPurchaseUI.h"

#include "ui/MainUI.h"
#include "ui/TitleUI.h"

#include "engine/ui/Label.h"
#include "player/CollectionManager.h"
#include "player/Currency.h"
#include "services/AnalyticsManager.h"
#include "ui/ScreenBuilder.h"
#include "ui/UITextLanguage.h"

namespace jamgrid::ui {

namespace {
constexpr const char* TitleKey = "SKIN_PURCHASE_TITLE";
constexpr const char* DoneKey = "SKIN_PURCHASE_DONE";
}  // namespace

void SkinPurchaseUI::Start() { Bind(); }

void SkinPurchaseUI::Bind() {
  // Start and ShowPopup both call this, and whichever comes first sets the handlers; later calls
  // do nothing.
  if (bound) return;
  bound = true;
  if (purchaseButton) purchaseButton->SetDel([this] { OnClickedPurchaseButton(); });
  if (confirmButton) confirmButton->SetDel([this] { OnClickedConfirmButton(); });
  if (backButton) {
    backButton->sound = ButtonSound::Cancel;
    backButton->SetDel([this] { OnClickedBackButton(); });
  }
}

void SkinPurchaseUI::ShowPopup(const StageSkin& s) {
  if (isShow) return;
  // Binding here too means the buttons respond even if Start has not run yet.
  Bind();
  PlayButtonSound(ButtonSound::OK);
  skin = s;
  state = 0;
  if (skinImage) skinImage->SpriteName = s.ShopIcon;
  if (priceText) SetLabelText(priceText, Currency::GetText(s.Price, Currency::CurrencyType::PURCHASE));
  if (titleText) {
    if (auto* lang = titleText->Object().GetComponent<UITextLanguage>()) lang->SetKey(TitleKey);
  }
  isShow = true;
  Object().SetActive(true);
  if (anim) {
    // Puts the popup in the first pose of the change clip before the show clip plays over it.
    anim->Sample(Change1AnimName, 0);
    anim->Play(ShowAnimName);
  }
  if (purchaseButton) purchaseButton->ShowAnim();
  if (confirmButton) confirmButton->HideImmediatly();
  if (backButton) backButton->ShowImmediatly();
  AnalyticsManager::Instance().GiftClickEvent(isFull);
}

void SkinPurchaseUI::OnClickedPurchaseButton() {
  // The state test ignores a second tap, so one opening sends at most one purchase, and the skin
  // test guards the dereference below.
  if (!isShow || isAnim || state != 0 || !skin) return;
  if (CollectionManager* cm = CollectionManager::Instance()) cm->PurchaseSkin(*skin);
  state = 1;
  if (titleText) {
    if (auto* lang = titleText->Object().GetComponent<UITextLanguage>()) lang->SetKey(DoneKey);
  }
  if (purchaseButton) purchaseButton->HideImmediatly();
  if (confirmButton) confirmButton->ShowAnim();
}

void SkinPurchaseUI::OnClickedConfirmButton() {
  if (!isShow || isAnim) return;
  HidePopup();
  if (confirmButton) confirmButton->HideImmediatly();
}

void SkinPurchaseUI::OnClickedBackButton() {
  if (isAnim || !isShow) return;
  HidePopup();
}

void SkinPurchaseUI::HidePopup() {
  if (!isShow) return;
  // Cleared before the task starts, so a second call returns early and does not start another
  // hide.
  isShow = false;
  StartTask(HideTask());
}

engine::Task SkinPurchaseUI::HideTask() {
  // Held through the clip so that the click handlers ignore taps while the popup is leaving.
  isAnim = true;
  if (anim) {
    anim->Play(Hide2AnimName);
    co_await WaitClip(anim);
  }
  isAnim = false;
  // ShowPopup can run during the hide clip, because it checks only isShow; the object must then
  // stay active.
  if (!isShow) Object().SetActive(false);
}

using namespace layout;

SkinPurchaseUI* BuildSkinPurchaseUI(Builder& b, SceneObject* fullscreen) {
  SceneObject* root = b.Fill(fullscreen, "SkinPurchaseUI");
  b.Rounded(root, DIM, DIM, 0, true);
  auto* p = root->AddComponent<SkinPurchaseUI>();
  p->anim = b.Clips(root, {SkinPurchaseUI::ShowAnimName, SkinPurchaseUI::Hide2AnimName, SkinPurchaseUI::Change1AnimName});
  // Only the card sits inside the safe area; the dim background belongs to root, which fills the
  // parent.
  SceneObject* safe = b.Fill(root, "Safe");
  safe->AddComponent<engine::SafeAreaFitter>();
  SceneObject* card = b.At(safe, "Card", {0.5f, 0.5f}, {0, 0}, {880, 1060});
  b.Rounded(card, vec4(1, 1, 1, 1), vec4(0.94f, 0.95f, 1, 1), 70);
  SceneObject* title = b.Node(card, "Title", {0.5f, 1}, {0.5f, 1}, {0, -130}, {680, 170});
  p->titleText = b.Text(title, TitleKey, 54, INK, true, engine::TextAlignH::Center, engine::TextAlignV::Middle, true);
  Builder::ButtonStyle close = b.Round("icon_close");
  close.top = close.bottom = vec4(0.9f, 0.91f, 0.96f, 1);
  p->backButton = b.Button(card, "BackButton", {1, 1}, {-85, -85}, {110, 110}, close, ButtonSound::Cancel);
  SceneObject* icon = b.At(card, "Skin", {0.5f, 0.5f}, {0, 60}, {400, 400});
  auto* img = icon->AddComponent<engine::Image>();
  // The icon is only a picture, so it does not take part in hit testing.
  img->RaycastTarget = false;
  p->skinImage = img;
  SceneObject* price = b.Node(card, "Price", {0.5f, 0}, {0.5f, 0}, {0, 290}, {600, 90});
  p->priceText = b.Text(price, "", 64, INK, true);
  Builder::ButtonStyle buy = b.Pill("SKIN_PURCHASE_BUY", true);
  p->purchaseButton = b.Button(card, "PurchaseButton", {0.5f, 0}, {0, 140}, {460, 140}, buy);
  Builder::ButtonStyle ok = b.Pill("POPUP_OK", true);
  // Same anchor, offset and size as the purchase button: confirm takes its exact place, and the
  // popup shows one of the two at a time.
  p->confirmButton = b.Button(card, "ConfirmButton", {0.5f, 0}, {0, 140}, {460, 140}, ok);
  // Stays inactive until ShowPopup activates it.
  root->SetActive(false);
  return p;
}

bool SkinPurchaseUI::AnswerBack(MainUI& ui) {
  if (!IsShow()) return false;
  // Closing goes through MainUI rather than straight to HidePopup. As isShow drops when hiding
  // starts, a back key during the hide clip is not answered here.
  ui.HideSkinPurchase();
  return true;
}

}  // namespace jamgrid::ui
