#pragma once
// The gift box popup: the box filling up until it is ready, then, once tapped, the hints and
// undos it gave and one more draw for free.
#include <string>

#include "player/RewardBox.h"
#include "ui/BaseUI.h"

namespace engine {
class Label;
}

namespace jamgrid::ui {

class MainUI;

class FilledImage;

namespace layout {
struct Builder;
}

class GiftUI : public BaseUI {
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
  static constexpr const char* ReadyAnimName = "GiftBox_Ready";
  static constexpr const char* DescStrKey = "PRESENT_POPUP_DESC";
  static constexpr const char* WaitStrKey = "GIFT_WAIT_DESC";

  enum class State { box = 0, reward = 1 };

  engine::Animation* anim = nullptr;
  // The first draw: both kinds side by side, or one kind in the centre.
  engine::SceneObject* HintObj = nullptr;
  engine::SceneObject* UndoObj = nullptr;
  engine::SceneObject* CenterObj = nullptr;
  engine::SceneObject* CenterHintIcon = nullptr;
  engine::SceneObject* CenterUndoIcon = nullptr;
  engine::Label* HintCountText = nullptr;
  engine::Label* UndoCountText = nullptr;
  engine::Label* CenterCountText = nullptr;
  // The additional draw, laid out the same way.
  engine::SceneObject* AdHintObj = nullptr;
  engine::SceneObject* AdUndoObj = nullptr;
  engine::SceneObject* AdCenterObj = nullptr;
  engine::SceneObject* AdCenterHintIcon = nullptr;
  engine::SceneObject* AdCenterUndoIcon = nullptr;
  engine::Label* AdHintCountText = nullptr;
  engine::Label* AdUndoCountText = nullptr;
  engine::Label* AdCenterCountText = nullptr;
  engine::SceneObject* GiftGrey = nullptr;
  FilledImage* GiftWhite = nullptr;
  engine::SceneObject* GiftYellow = nullptr;
  engine::Animation* GiftYellowAnim = nullptr;
  engine::Label* BoxDescText = nullptr;
  engine::SceneObject* WaitText = nullptr;  // "next gift in", over the countdown
  ButtonUI* BoxButton = nullptr;
  ButtonUI* BackButton = nullptr;
  ButtonUI* RewardOKButton = nullptr;
  ButtonUI* RewardMoreFreeButton = nullptr;
  // These flags are public and start false, so a popup that has never been opened reports itself
  // as neither shown nor moving.
  bool isFull = false;
  bool isAnim = false;
  bool isShow = false;
  State state = State::box;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void InitBox();
  void ShowPopup();
  void HidePopup();
  // Answers from the flag and not from the scene object's active state, so the two can differ
  // while a clip plays.
  bool IsShow() const override { return isShow; }
  bool IsAnim() const { return isAnim; }
  void ShowAnim() override { ShowPopup(); }
  void HideAnim() override { HidePopup(); }

  void OnClickedBoxButton();
  void OnClickedBackButton();
  void OnClickedOKButton();
  void OnClickedMoreFreeButton();
  // The additional draw, granted through the reward gate.
  void OpenBoxMore();

 private:
  // A bundle of borrowed pointers to one draw's widgets; it owns nothing and is passed by const
  // reference.
  struct Display {
    engine::SceneObject *hint, *undo, *center, *centerHint, *centerUndo;
    engine::Label *hintCount, *undoCount, *centerCount;
  };
  void RefreshBox();
  void LayOut(const Display& d, int hint, int undo);
  engine::Task OpenBox();
  engine::Task OpenBoxMoreTask();
  // The clip name is taken by value because a coroutine keeps its parameters in its own frame; a
  // reference could outlive the caller's string across a wait.
  engine::Task HideTask(std::string clip);
  void Bind();
  std::string shownTime;
  int languageToken = 0;
  bool bound = false;
  bool wasFull = false;
};

GiftUI* BuildGiftUI(layout::Builder& b, engine::SceneObject* fullscreen);

}  // namespace jamgrid::ui
