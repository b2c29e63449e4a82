/*
 * Declares the skin purchase popup with its widgets, state and click handlers, and the function
 * that builds it. The widget pointers start null and are filled by BuildSkinPurchaseUI.
 */
#pragma once
// The popup that buys a skin with coins: the skin's icon and price, then, once bought, a
// confirmation.
#include <optional>
#include <string>

#include "catalog/StageSkin.h"
#include "ui/BaseUI.h"

namespace engine {
class Image;
class Label;
}

namespace jamgrid::ui {

class MainUI;

namespace layout {
// A forward declaration is enough, as the builder is only passed by reference here.
struct Builder;
}

class SkinPurchaseUI : public BaseUI {
 public:
  // The back key while this screen is open: true if it answered it (see BackKey.h).
  bool AnswerBack(MainUI& ui);
  static constexpr const char* ShowAnimName = "GiftPopup_Show";
  static constexpr const char* HideAnimName = "GiftPopup_Hide";
  static constexpr const char* Hide2AnimName = "GiftPopup_Hide2";
  static constexpr const char* Change1AnimName = "GiftPopup_Change";
  static constexpr const char* Change2AnimName = "GiftPopup_Change2";
  static constexpr const char* Change3AnimName = "GiftPopup_Change3";
  static constexpr const char* ButtonShowAnimName = "Button_Show";
  static constexpr const char* ButtonHideAnimName = "Button_Hide";
  static constexpr const char* ButtonAddedAnimName = "Button_Added";

  engine::Animation* anim = nullptr;
  engine::Image* skinImage = nullptr;
  ButtonUI* purchaseButton = nullptr;
  ButtonUI* confirmButton = nullptr;
  ButtonUI* backButton = nullptr;
  engine::Label* priceText = nullptr;
  engine::Label* titleText = nullptr;
  bool isFull = false;
  // HideTask keeps this true while it runs; the click handlers return early meanwhile.
  bool isAnim = false;
  // Turns false as hiding starts, so it can be false while the object is still active and
  // animating out.
  bool isShow = false;
  // 0 while the purchase is on offer, 1 after the purchase click; ShowPopup sets it back to 0.
  int state = 0;
  // A copy, so the skin given to ShowPopup need not outlive the call; empty until the first
  // opening.
  std::optional<StageSkin> skin;

  void Start() override;
  void ShowPopup(const StageSkin& skin);
  void HidePopup();
  bool IsShow() const override { return isShow; }
  bool IsAnim() const { return isAnim; }
  // Does nothing, since opening needs a skin and goes through ShowPopup.
  void ShowAnim() override {}
  void HideAnim() override { HidePopup(); }

  void OnClickedPurchaseButton();
  void OnClickedConfirmButton();
  void OnClickedBackButton();

 private:
  engine::Task HideTask();
  void Bind();
  bool bound = false;
};

SkinPurchaseUI* BuildSkinPurchaseUI(layout::Builder& b, engine::SceneObject* fullscreen);

}  // namespace jamgrid::ui
