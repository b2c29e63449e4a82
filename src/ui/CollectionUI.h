#pragma once
// The skins screen: one item per skin of the collection, in order. An owned skin toggles whether
// stages wear it; one not owned opens the buy popup when the coins suffice. Closing the screen
// rebuilds the stage with the chosen skins.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "catalog/StageSkin.h"
#include "ui/BaseUI.h"

namespace engine {
class Button;
class Image;
class Label;
class RectTransform;
}

namespace jamgrid::ui {

class MainUI;

class RoundedImage;

namespace layout {
struct Builder;
}

// A skin's price under its icon, or nothing once it is owned.
class SkinItemPriceUI : public engine::CloneableComponent<SkinItemPriceUI> {
 public:
  engine::Label* priceText = nullptr;
  engine::Label* purchasedText = nullptr;
  RoundedImage* backgroundImage = nullptr;
  glm::vec4 textAvailableColor{1}, textUnavaliableColor{1}, textPurchasedColor{1};
  glm::vec4 backgroundAvailableColor{1}, backgroundUnavaliableColor{1}, backgroundPurchasedColor{1};
  bool isPurchased = false;
  bool isAvailable = false;
  int price = -1;

  void OnCloned(const engine::CloneMap& map) override;
  void SetPrice(int price, int coin);
  void SetPriceText();
  void SetState(int coin);
  void SetPurchased();
  void Reset();
};

class SkinItemUI : public engine::CloneableComponent<SkinItemUI> {
 public:
  // Said when a skin that costs more than the player has is tapped: {0} its price, {1} the coins.
  static constexpr const char* SKIN_COINS_SHORT_KEY = "SKIN_COINS_SHORT";
  static inline const glm::vec3 posUnpurchased{0, 50, 0};
  static inline const glm::vec3 posPurchased{0, 0, 0};

  engine::Image* skinIcon = nullptr;
  engine::SceneObject* checkboxImage = nullptr;
  SkinItemPriceUI* skinItemPrice = nullptr;
  RoundedImage* backgroundImage = nullptr;
  RoundedImage* borderImage = nullptr;
  engine::SceneObject* unpurchasableCover = nullptr;
  glm::vec4 borderAvailableColor{1}, borderUnavaliableColor{1}, borderPurchasedColor{1};
  glm::vec4 backgroundAvailableColor{1}, backgroundUnavaliableColor{1}, backgroundPurchasedColor{1};
  engine::Button* button = nullptr;
  engine::Animation* anim = nullptr;
  StageSkin skin;
  bool isPurchased = false;
  bool isSelected = false;

  void Start() override;
  void OnCloned(const engine::CloneMap& map) override;
  void SetSkin(const StageSkin& skin);
  void Refresh();
  void OnClicked();

 private:
  void ShowPurchasedLook();
  void SetIconPosition(const glm::vec3& p);
  bool bound = false;
};

class CollectionUI : public BaseUI {
 public:
  // The back key while this screen is open: true if it answered it (see BackKey.h).
  bool AnswerBack(MainUI& ui);
  static constexpr const char* ShowAnimName = "Collection_Show";
  static constexpr const char* HideAnimName = "Collection_Hide";
  static constexpr const char* ItemShowAnimName = "SkinItem_Show";
  static constexpr float ItemWidth = 300, ItemHeight = 330, PitchX = 330, PitchY = 350;

  engine::SceneObject* SkinItemUI = nullptr;  // the item template
  engine::RectTransform* Content = nullptr;   // the items' parent
  std::vector<ui::SkinItemUI*> itemList;
  engine::Animation* anim = nullptr;
  bool isAnim = false;
  bool isShow = false;

  void Awake() override;
  void LateUpdate() override;
  bool IsShow() const override { return isShow; }
  bool IsAnim() const { return isAnim; }
  void ShowAnim() override;
  void HideAnim() override;
  void ShowImmediatly() override;
  void HideImmediatly() override;
  void Refresh();

 private:
  void MakeItems();
  void RemoveItems();
  void LayOutItems();
  engine::Task ShowTask();
  engine::Task HideTask();
  int columns = 0;
};

CollectionUI* BuildCollectionUI(layout::Builder& b, engine::SceneObject* fullscreen);

}  // namespace jamgrid::ui
