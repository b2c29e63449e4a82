#pragma once
// The gift button of the common buttons: a grey box that fills up white while the gift box
// refills, with the time left under it; a yellow box with "get" and a notice once it is full.
#include <string>

#include "ui/BaseUI.h"

namespace engine {
class Label;
}

namespace jamgrid::ui {

class FilledImage;

namespace layout {
struct Builder;
}

// "{0:0}:{1:00}:{2:00}" of a span in milliseconds (hours, minutes, seconds; a negative span as 0).
std::string RemainTimeText(long long milliseconds);

class PresentButtonUI : public BaseUI {
 public:
  static constexpr const char* ButtonShowAnimName = "Button_Show";
  static constexpr const char* ButtonHideAnimName = "Button_Hide";
  static constexpr const char* ClickMeAnimName = "GiftButton_ClickMe";
  static constexpr const char* GetStrKey = "PRESENT_BUTTON_GET";

  ButtonUI* button = nullptr;  // the common row's gift button this dresses
  engine::Animation* buttonAnim = nullptr;
  engine::Animation* effectAnim = nullptr;  // the ready box's wiggle
  engine::SceneObject* GiftGrey = nullptr;
  FilledImage* GiftWhite = nullptr;
  engine::SceneObject* GiftYellow = nullptr;
  engine::SceneObject* noticeIcon = nullptr;
  engine::Label* TimeText = nullptr;
  bool isShow = false;
  bool isGet = false;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  bool IsShow() const override;
  void ShowAnim() override;
  void HideAnim() override;
  void ShowImmediatly() override;
  void HideImmediatly() override;
  void OnClicked();

 private:
  void Refresh();
  std::string shownTime;
  int languageToken = 0;
  bool bound = false;
};

// Dresses the common row's gift button as the present button.
PresentButtonUI* BuildPresentButton(layout::Builder& b, ButtonUI* giftButton);

}  // namespace jamgrid::ui
