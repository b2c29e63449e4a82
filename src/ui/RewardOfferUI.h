#pragma once
// The skin offer's look over the result screen: a short line and two buttons, change skins and
// no thanks (the latter a second later).
#include "offers/ShowRewardAdUI.h"
#include "ui/BaseUI.h"

namespace jamgrid::ui {

namespace layout {
struct Builder;
}

class RewardOfferUI : public ShowRewardAdUI {
 public:
  static constexpr const char* ShowAnimName = "RewardOffer_Show";
  static constexpr const char* HideAnimName = "RewardOffer_Hide";

  ButtonUI* ChangeSkinButton = nullptr;
  ButtonUI* NothxButton = nullptr;
  engine::Animation* anim = nullptr;
  engine::SceneObject* Panel = nullptr;

  void Start() override;

 protected:
  void ResetButtons() override;
  void ShowChangeSkinButton() override;
  void ShowNothxButton() override;
  void HideButtons() override;
  void OpenCollection() override;

 private:
  engine::Task HidePanel();
  bool bound = false;
};

RewardOfferUI* BuildRewardOfferUI(layout::Builder& b, engine::SceneObject* column);

}  // namespace jamgrid::ui
