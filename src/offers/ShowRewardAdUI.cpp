#include "offers/ShowRewardAdUI.h"

#include "player/CollectionManager.h"

namespace jamgrid {

bool ShowRewardAdUI::CheckReward() {
  type = RewardType::None;
  CollectionManager* cm = CollectionManager::Instance();
  if (ClearStageCount > ClearsBeforeOffer && cm && cm->CanPurchaseSkin()) {
    ClearStageCount = 0;
    type = RewardType::ChangeSkin;
  }
  return type != RewardType::None;
}

void ShowRewardAdUI::ShowRewardADUI(std::function<void()> callback) {
  ResetButtons();
  hideCallback = std::move(callback);
  if (!CheckReward()) {
    if (hideCallback) hideCallback();
    return;
  }
  isShow = true;
  Object().SetActive(true);
  ShowChangeSkinButton();
  StartTask(ShowNothxLater());
}

engine::Task ShowRewardAdUI::ShowNothxLater() {
  co_await engine::Seconds(NothxDelay);
  if (isShow) ShowNothxButton();
}

void ShowRewardAdUI::OnClickedNothxButton() {
  if (!isShow) return;
  isComplete = true;
  isShow = false;
  HideButtons();
  StartTask(CallHideNextFrame());
}

void ShowRewardAdUI::OnClickedChangeSkinButton() {
  if (!isShow) return;
  isShow = false;
  HideButtons();
  OpenCollection();
  // Only a player who turned an offer down before in this run gets the result buttons now; the
  // others come back to them when the skins screen closes.
  if (isComplete) StartTask(CallHideNextFrame());
}

engine::Task ShowRewardAdUI::CallHideNextFrame() {
  co_await engine::NextFrame();
  if (hideCallback) hideCallback();
}

}  // namespace jamgrid
