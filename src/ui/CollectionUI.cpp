/*
 * Runs the skins grid: each opening builds one item per skin by cloning an inactive template, and
 * closing destroys them again. SetSkin fills an item and Refresh then restyles it from the
 * player's record and coins, so the two run in that order on opening. A click on an owned skin
 * flips its selection in UserData, while one not yet owned leads to a message or to
 * CollectionManager. The selection reaches the stage only when HideAnim reloads it. isShow and
 * isAnim are shared by the show, hide, click and back-key paths, and keep them from overlapping
 * while a clip plays.
 */
#include "ui/CollectionUI.h"

#include <algorithm>

#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "player/CollectionManager.h"
#include "player/Currency.h"
#include "player/UserData.h"
#include "services/AnalyticsManager.h"
#include "session/GameManager.h"
#include "ui/CloneRemap.h"
#include "ui/CommonPopupUI.h"
#include "ui/MainUI.h"
#include "ui/SkinPurchaseUI.h"
#include "ui/TitleUI.h"
#include "ui/ScreenBuilder.h"
#include "ui/UITextLanguage.h"

namespace jamgrid::ui {

namespace {
// Without a player record the balance counts as 0, so a skin with a price above 0 shows as out of
// reach.
int Coins() { return UserData::HasInstance() ? UserData::Instance().Coin : 0; }
bool Contains(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}
}  // namespace

// ---- price ----------------------------------------------------------------------------------

void SkinItemPriceUI::OnCloned(const engine::CloneMap& map) {
  // A copied component still points at the template's labels and image. Without this, changing one
  // item's price would write to the template.
  Remap(priceText, map);
  Remap(purchasedText, map);
  Remap(backgroundImage, map);
}

// Undoes SetPurchased so the price can be used for another skin. Clearing isPurchased matters
// most, because SetState ignores its call while that is set. The colours are left for SetState to
// choose.
void SkinItemPriceUI::Reset() {
  isPurchased = false;
  if (priceText) priceText->Object().SetActive(true);
  if (purchasedText) purchasedText->Object().SetActive(false);
  if (backgroundImage) backgroundImage->Object().SetActive(true);
}

void SkinItemPriceUI::SetPrice(int p, int coin) {
  // The price is stored first because SetState compares the coins with it.
  price = p;
  SetState(coin);
}

void SkinItemPriceUI::SetPriceText() {
  if (!priceText) return;
  SetLabelText(priceText, Currency::GetText(price, isAvailable ? Currency::CurrencyType::AVAILABLE
                                                               : Currency::CurrencyType::UNAVAILABLE));
}

void SkinItemPriceUI::SetState(int coin) {
  // An owned skin keeps its purchased look whatever the balance does later.
  if (isPurchased) return;
  // Having exactly the price is enough: 500 coins make a skin of 500 available, 499 do not. This
  // is set before SetPriceText below, which picks the currency style from it.
  isAvailable = coin >= price;
  if (priceText) priceText->Color = isAvailable ? textAvailableColor : textUnavaliableColor;
  if (backgroundImage) {
    const glm::vec4 c = isAvailable ? backgroundAvailableColor : backgroundUnavaliableColor;
    backgroundImage->SetColors(c, c);
  }
  SetPriceText();
}

// Hides both texts and the background, so an owned skin shows no price at all. The flag set here
// makes later SetState calls do nothing until Reset.
void SkinItemPriceUI::SetPurchased() {
  isPurchased = true;
  if (priceText) {
    priceText->Object().SetActive(false);
    priceText->Color = textPurchasedColor;
  }
  if (purchasedText) purchasedText->Object().SetActive(false);
  if (backgroundImage) {
    backgroundImage->SetColors(backgroundPurchasedColor, backgroundPurchasedColor);
    backgroundImage->Object().SetActive(false);
  }
}

// ---- item -----------------------------------------------------------------------------------

void SkinItemUI::OnCloned(const engine::CloneMap& map) {
  // Each reference the item holds into its own tree needs a line here. A pointer left out would
  // still address the template, and every item would then act on that one object.
  Remap(skinIcon, map);
  Remap(checkboxImage, map);
  Remap(skinItemPrice, map);
  Remap(backgroundImage, map);
  Remap(borderImage, map);
  Remap(unpurchasableCover, map);
  Remap(button, map);
  Remap(anim, map);
}

void SkinItemUI::Start() {
  // A second listener would flip an owned skin twice for one click and leave it as it was.
  if (bound || !button) return;
  bound = true;
  button->OnClick.AddListener([this] { OnClicked(); });
}

void SkinItemUI::SetIconPosition(const glm::vec3& p) {
  if (!skinIcon) return;
  // Only x and y are used, as the anchored position is flat.
  if (auto* rt = skinIcon->Object().GetComponent<engine::RectTransform>()) rt->AnchoredPosition = {p.x, p.y};
}

// Shared by SetSkin and Refresh. It does not touch the checkbox or whether the border is visible,
// since those depend on the selection and the callers set them afterwards. The icon moves from y
// 50 to the centre, because no price is shown below it.
void SkinItemUI::ShowPurchasedLook() {
  if (backgroundImage) backgroundImage->SetColors(backgroundPurchasedColor, backgroundPurchasedColor);
  if (borderImage) borderImage->SetColors(borderPurchasedColor, borderPurchasedColor);
  if (unpurchasableCover) unpurchasableCover->SetActive(false);
  SetIconPosition(posPurchased);
  if (skinItemPrice) skinItemPrice->SetPurchased();
}

// Puts the item into a neutral state first and then applies what the record says, so nothing of an
// earlier skin remains. For a skin not owned, the border, cover and background colours are settled
// by Refresh, which the screen calls after making the items.
void SkinItemUI::SetSkin(const StageSkin& s) {
  skin = s;
  if (skinIcon) skinIcon->Object().SetActive(true);
  if (skinItemPrice) {
    skinItemPrice->Object().SetActive(true);
    // Must come before ShowPurchasedLook, which marks the price as purchased; resetting afterwards
    // would bring the price back.
    skinItemPrice->Reset();
  }
  if (checkboxImage) checkboxImage->SetActive(false);
  if (borderImage) borderImage->Object().SetActive(false);
  if (unpurchasableCover) unpurchasableCover->SetActive(false);
  if (backgroundImage) backgroundImage->Object().SetActive(true);
  const UserData* record = UserData::HasInstance() ? &UserData::Instance() : nullptr;
  isPurchased = record && Contains(record->PurchasedSkins, skin.name);
  if (isPurchased) ShowPurchasedLook();
  isSelected = record && Contains(record->SelectedSkins, skin.name);
  if (checkboxImage) checkboxImage->SetActive(isSelected);
  if (borderImage && isPurchased) borderImage->Object().SetActive(isSelected);
  if (skinIcon) skinIcon->SpriteName = skin.ShopIcon;
  // For an owned skin this only stores the price, since SetState returns early once the price is
  // marked purchased.
  if (skinItemPrice) skinItemPrice->SetPrice(skin.Price, Coins());
}

// Reads ownership, selection and balance again, so a purchase or a change of coins shows without
// rebuilding the item. It relies on SetSkin having stored the skin.
void SkinItemUI::Refresh() {
  const UserData* record = UserData::HasInstance() ? &UserData::Instance() : nullptr;
  isPurchased = record && Contains(record->PurchasedSkins, skin.name);
  isSelected = record && Contains(record->SelectedSkins, skin.name);
  if (isPurchased) {
    ShowPurchasedLook();
    if (checkboxImage) checkboxImage->SetActive(isSelected);
    if (borderImage) borderImage->Object().SetActive(isSelected);
    return;
  }
  const int coin = Coins();
  if (skinItemPrice) skinItemPrice->SetState(coin);
  if (checkboxImage) checkboxImage->SetActive(false);
  if (backgroundImage) backgroundImage->SetColors(backgroundAvailableColor, backgroundAvailableColor);
  // The same comparison as in the price's SetState, so the price and the frame agree. With 300
  // coins and a price of 500 the border goes off, the cover comes on and the background turns to
  // its unavailable colour; with 500 coins it is the other way round.
  const bool affordable = coin >= skin.Price;
  if (borderImage) {
    borderImage->Object().SetActive(affordable);
    const glm::vec4 c = affordable ? borderAvailableColor : borderUnavaliableColor;
    borderImage->SetColors(c, c);
  }
  if (backgroundImage && !affordable) backgroundImage->SetColors(backgroundUnavaliableColor, backgroundUnavaliableColor);
  if (unpurchasableCover) unpurchasableCover->SetActive(!affordable);
  SetIconPosition(posUnpurchased);
}

// Uses the isPurchased and isSelected values cached by SetSkin or Refresh, so those must be
// current when the click arrives.
void SkinItemUI::OnClicked() {
  if (!UserData::HasInstance()) return;
  // Clicks are ignored while the screen's show or hide clip plays, so the selection cannot change
  // after HideAnim has asked for the stage reload.
  if (MainUI::Instance && MainUI::Instance->Collection && MainUI::Instance->Collection->IsAnim()) return;
  if (isPurchased) {
    isSelected = !isSelected;
    if (checkboxImage) checkboxImage->SetActive(isSelected);
    if (borderImage) borderImage->Object().SetActive(isSelected);
    // The new value is passed, not a toggle request, so the record ends up matching what the item
    // shows.
    UserData::Instance().UpdateSelectedSkin(skin.name, isSelected);
    PlayButtonSound(isSelected ? ButtonSound::OK : ButtonSound::Cancel);
    return;
  }
  if (Coins() < skin.Price) {
    // The buy popup does not open for it: say why, rather than answer the tap with nothing.
    PlayButtonSound(ButtonSound::Cancel);
    if (MainUI* m = MainUI::Instance; m && m->Popup)
      m->Popup->ShowPopup(Format(Text(SKIN_COINS_SHORT_KEY), std::to_string(skin.Price), std::to_string(Coins())));
    return;
  }
  // Nothing on the item changes here; an owned look appears only once Refresh finds the skin in
  // the record.
  if (CollectionManager* cm = CollectionManager::Instance()) cm->ShowSkinPurchase(skin);
}

// ---- screen ---------------------------------------------------------------------------------

void CollectionUI::Awake() {
  // This must run before MakeItems: it destroys whatever lies under Content, and itemList would be
  // left pointing at destroyed items. The item template hangs from the screen's root instead, so
  // it survives.
  if (!anim) anim = GetComponent<engine::Animation>();
  // The items are made fresh each time the screen opens.
  if (Content)
    for (size_t i = 0; i < Content->Object().ChildCount(); ++i) GetScene().Destroy(Content->Object().Child(i));
  BaseUI::Awake();
}

void CollectionUI::MakeItems() {
  // Clearing first keeps a repeated opening from listing each skin twice.
  RemoveItems();
  CollectionManager* cm = CollectionManager::Instance();
  if (!cm || !SkinItemUI || !Content) return;
  for (const StageSkin& s : cm->skins) {
    engine::SceneObject* o = GetScene().Instantiate(*SkinItemUI, &Content->Object());
    o->SetName("Skin_" + s.name);
    o->SetActive(true);
    // Inside this class the plain name SkinItemUI is the template field, so the component type has
    // to be written with its namespace.
    auto* item = o->GetComponent<ui::SkinItemUI>();
    item->SetSkin(s);
    if (item->anim) item->anim->Play(ItemShowAnimName);
    itemList.push_back(item);
  }
  // No real layout has 0 columns, so this forces LayOutItems to place the new items even if the
  // column count is the same as last time.
  columns = 0;
  LayOutItems();
}

// The list is emptied together with the objects, as Refresh and LayOutItems follow its pointers
// unchecked.
void CollectionUI::RemoveItems() {
  for (ui::SkinItemUI* item : itemList) GetScene().Destroy(&item->Object());
  itemList.clear();
}

// Places the items row by row from the top, each row centred on Content, and sets Content's height
// to fit the rows. It does work only when the column count changes, which makes it cheap enough to
// call every frame.
void CollectionUI::LayOutItems() {
  if (!Content) return;
  const float width = Content->LocalRect().Width;
  // As many columns as fit, at least three.
  const int cols = std::max(3, std::min(5, static_cast<int>(width / PitchX)));
  if (cols == columns) return;
  columns = cols;
  // Rounds up so that a partly filled row counts: 7 items in 3 columns make (7 + 2) / 3 = 3 rows,
  // and a height of 3 * 350 + 20 = 1070.
  const int rows = (static_cast<int>(itemList.size()) + cols - 1) / cols;
  Content->SizeDelta.y = rows * PitchY + 20;
  for (size_t i = 0; i < itemList.size(); ++i) {
    const int c = static_cast<int>(i) % cols, r = static_cast<int>(i) / cols;
    auto* rt = itemList[i]->Object().GetComponent<engine::RectTransform>();
    rt->AnchorMin = rt->AnchorMax = {0.5f, 1};
    // Offsets are from the top centre to the item's place. With 3 columns x is -330, 0 or 330;
    // with 4 it is -495, -165, 165 or 495. The first row lies at -20 - 175 = -195, the next at
    // -545.
    rt->AnchoredPosition = {(c - (cols - 1) / 2.0f) * PitchX, -20 - PitchY / 2 - r * PitchY};
  }
}

void CollectionUI::LateUpdate() {
  // Checked each frame while the screen is open, so a change of Content's width, as when the
  // window is resized, lays the grid out again.
  if (isShow) LayOutItems();
}

void CollectionUI::Refresh() {
  // Refreshing the items also asks for the coin counter, so both show the balance together.
  if (MainUI::Instance) MainUI::Instance->ShowCoinUI();
  for (ui::SkinItemUI* item : itemList) item->Refresh();
}

void CollectionUI::ShowAnim() {
  // A call during the hide clip is dropped, not queued.
  if (isShow || isAnim) return;
  isShow = true;
  Object().SetActive(true);
  AnalyticsManager::Instance().SkinEnterEvent();
  // MakeItems comes first because Refresh only walks the existing list; Refresh then supplies the
  // affordable or out-of-reach look that SetSkin leaves open.
  MakeItems();
  Refresh();
  StartTask(ShowTask());
}

// Unlike ShowAnim it has no guard, sends no analytics event and jumps to the last pose of the show
// clip.
void CollectionUI::ShowImmediatly() {
  isShow = true;
  Object().SetActive(true);
  MakeItems();
  Refresh();
  if (anim) anim->SampleEnd(ShowAnimName);
}

engine::Task CollectionUI::ShowTask() {
  isAnim = true;
  if (anim) {
    anim->Play(ShowAnimName);
    co_await WaitClip(anim);
  }
  isAnim = false;
}

void CollectionUI::HideAnim() {
  if (!isShow || isAnim) return;
  // Cleared at once, not after the clip, so IsShow is already false while the screen is still
  // closing.
  isShow = false;
  if (MainUI::Instance) MainUI::Instance->HideCoinUI();
  // The stage is rebuilt in the skins now chosen.
  if (GameManager::Instance) GameManager::Instance->ReloadStage();
  StartTask(HideTask());
}

// Only takes the screen down. Hiding the coin counter and reloading the stage belong to HideAnim.
void CollectionUI::HideImmediatly() {
  isShow = false;
  RemoveItems();
  Object().SetActive(false);
}

engine::Task CollectionUI::HideTask() {
  isAnim = true;
  if (anim) {
    anim->Play(HideAnimName);
    co_await WaitClip(anim);
  }
  // The items are kept until the clip has ended, so the grid does not empty while the screen is
  // still visible.
  RemoveItems();
  isAnim = false;
  if (!isShow) Object().SetActive(false);
}

// ---- layout ---------------------------------------------------------------------------------

using namespace layout;

namespace {

// Builds the one item that MakeItems clones. Every object and component stored in a field here
// must lie within the item's own tree, so that OnCloned can find its counterpart in the copy. The
// fields filled here are also the ones to add to OnCloned when a new part is introduced.
SceneObject* BuildItemTemplate(Builder& b, SceneObject* parent) {
  const float w = CollectionUI::ItemWidth, h = CollectionUI::ItemHeight;
  SceneObject* item = b.At(parent, "SkinItemSample", {0.5f, 1}, {0, 0}, {w, h});
  auto* s = item->AddComponent<SkinItemUI>();
  s->anim = b.Clips(item, {CollectionUI::ItemShowAnimName});
  s->borderAvailableColor = GOLD;
  s->borderUnavaliableColor = vec4(1, 1, 1, 0.35f);
  s->borderPurchasedColor = PINK_TOP;
  s->backgroundAvailableColor = vec4(1, 1, 1, 0.96f);
  s->backgroundUnavaliableColor = vec4(0.85f, 0.86f, 0.9f, 0.9f);
  s->backgroundPurchasedColor = vec4(1, 0.95f, 0.97f, 1);
  SceneObject* face = b.Fill(item, "Face");
  s->backgroundImage = b.Rounded(face, WHITE, WHITE, 46, true);
  s->button = face->AddComponent<engine::Button>();
  engine::Image* icon = b.Icon(item, "Icon", "", {0.5f, 0.5f}, {0, 50}, 210, WHITE);
  s->skinIcon = icon;
  // The price pill under the icon.
  SceneObject* price = b.Node(item, "Price", {0.5f, 0}, {0.5f, 0}, {0, 52}, {250, 70});
  auto* p = price->AddComponent<SkinItemPriceUI>();
  p->backgroundImage = b.Rounded(price, PANEL, PANEL, 35);
  p->priceText = b.Text(b.Fill(price, "Text", {14, 4}), "", 40, WHITE, true);
  SceneObject* owned = b.Fill(price, "Owned", {14, 4});
  p->purchasedText = b.Text(owned, "SKIN_OWNED", 36, WHITE, true);
  owned->SetActive(false);
  p->textAvailableColor = WHITE;
  p->textUnavaliableColor = vec4(1, 1, 1, 0.6f);
  p->textPurchasedColor = WHITE;
  p->backgroundAvailableColor = vec4(0.08f, 0.09f, 0.18f, 0.85f);
  p->backgroundUnavaliableColor = vec4(0.3f, 0.31f, 0.38f, 0.75f);
  p->backgroundPurchasedColor = PINK_BOTTOM;
  s->skinItemPrice = p;
  // Out of reach: a veil with a lock over the icon.
  SceneObject* cover = b.Fill(item, "Cover");
  b.Rounded(cover, vec4(0.05f, 0.06f, 0.14f, 0.45f), vec4(0.05f, 0.06f, 0.14f, 0.45f), 46);
  b.Icon(cover, "Lock", "icon_lock", {1, 1}, {-44, -44}, 50, WHITE);
  s->unpurchasableCover = cover;
  SceneObject* border = b.Node(item, "Border", {0, 0}, {1, 1}, {0, 0}, {16, 16});
  s->borderImage = b.Rounded(border, GOLD, GOLD, 54);
  s->borderImage->Outline = 9;
  SceneObject* check = b.At(item, "Check", {1, 1}, {-36, -36}, {64, 64});
  b.Rounded(check, PINK_TOP, PINK_BOTTOM, 32);
  b.Icon(check, "Mark", "icon_check", {0.5f, 0.5f}, {0, 0}, 40, WHITE);
  s->checkboxImage = check;
  // The template itself is never shown; MakeItems activates each copy.
  item->SetActive(false);
  return item;
}

}  // namespace

CollectionUI* BuildCollectionUI(Builder& b, SceneObject* fullscreen) {
  SceneObject* root = Backdrop(b, fullscreen, "CollectionUI");
  auto* c = root->AddComponent<CollectionUI>();
  c->anim = b.Clips(root, {CollectionUI::ShowAnimName, CollectionUI::HideAnimName});
  SceneObject* col = SafeColumn(b, root, 1800);
  SceneObject* head = b.Node(col, "Header", {0.5f, 1}, {0.5f, 1}, {0, -190}, {960, 150}, {0.5f, 1});
  b.Rounded(head, vec4(0.08f, 0.09f, 0.18f, 0.55f), vec4(0.08f, 0.09f, 0.18f, 0.45f), 50);
  b.TextNode(head, "Title", {0.5f, 1}, {0, -40}, {860, 64}, "SKIN_TITLE", 52, WHITE, true);
  SceneObject* desc = b.Node(head, "Desc", {0.5f, 0}, {0.5f, 0}, {0, 42}, {880, 76});
  b.Text(desc, "SKIN_SELECT_DESC", 32, vec4(1, 1, 1, 0.85f), true, engine::TextAlignH::Center,
         engine::TextAlignV::Middle, true);
  // An opaque backing: the gaps of the grid and its half-clear locked items must not let the
  // blurred 3D picture through.
  SceneObject* panel = b.Node(col, "Panel", {0, 0}, {1, 1}, {0, 25}, {-20, -750});
  b.Rounded(panel, PANEL_SOLID, PANEL_SOLID, 40);
  // The grid scrolls when the screen is too short for it; the coin counter keeps the bottom.
  SceneObject* view = b.Node(col, "ViewPort", {0, 0}, {1, 1}, {0, 25}, {-20, -750});
  view->AddComponent<engine::RectMask>();
  view->AddComponent<engine::Image>()->Color = vec4(1, 1, 1, 0);
  // The height of 1500 is only a start, since LayOutItems sets it from the number of rows.
  SceneObject* content = b.Node(view, "Content", {0, 1}, {1, 1}, {0, 0}, {0, 1500}, {0.5f, 1});
  auto* scroll = view->AddComponent<engine::ScrollView>();
  scroll->Viewport = view->GetComponent<engine::RectTransform>();
  scroll->Content = content->GetComponent<engine::RectTransform>();
  c->Content = scroll->Content;
  // Placed under the root and not under Content, because Awake destroys Content's children.
  c->SkinItemUI = BuildItemTemplate(b, root);
  // Starts inactive to match isShow, which begins as false.
  root->SetActive(false);
  return c;
}

// Answers for the topmost layer only, so one press closes either the purchase popup or the screen,
// not both.
bool CollectionUI::AnswerBack(MainUI& ui) {
  if (!IsShow()) return false;
  // A skin's purchase popup over the skins closes first.
  if (ui.SkinPurchase && ui.SkinPurchase->IsShow()) {
    ui.HideSkinPurchase();
    return true;
  }
  // The key is used up during a clip, so it neither starts a second close nor reaches whatever
  // lies behind.
  if (IsAnim()) return true;
  ui.HideCollection();
  ui.AfterHideScreenUI(0.5f);
  return true;
}

}  // namespace jamgrid::ui
