#pragma once
// The skin offer after a result: after every third clear, when some skin the player does not own
// is affordable, the result screen first offers to change skins. What it looks like is the
// screen's business (a derived widget shows and hides the two buttons and opens the skins); the
// rules of when it shows and what its buttons do are here.
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Task.h"

namespace jamgrid {

class ShowRewardAdUI : public engine::Component {
 public:
  enum class RewardType { None = 0, Coin = 1, Skin = 2, ChangeSkin = 3 };

  // Clears since the offer last showed, over every mode; for the run only.
  static inline int ClearStageCount = 0;
  static constexpr int ClearsBeforeOffer = 2;  // the offer is due once the count is above this
  static constexpr float NothxDelay = 1.0f;

  RewardType type = RewardType::None;
  std::function<void()> hideCallback;
  bool isShow = false;
  bool isComplete = false;

  // Shows the offer when it is due, else calls `callback` at once. `callback` is what the result
  // screen does once the offer is out of the way (it shows its own buttons).
  void ShowRewardADUI(std::function<void()> callback);
  bool CheckReward();
  void OnClickedChangeSkinButton();
  void OnClickedNothxButton();

 protected:
  // The look of the offer; the defaults show nothing, so the rules run without a screen.
  virtual void ResetButtons() {}
  virtual void ShowChangeSkinButton() {}
  virtual void ShowNothxButton() {}
  virtual void HideButtons() {}
  virtual void OpenCollection() {}

 private:
  engine::Task ShowNothxLater();
  engine::Task CallHideNextFrame();
};

}  // namespace jamgrid
