#pragma once
// The options screen (music, sound effects and notification switches, and the way to the
// language screen), the language screen with one button per language, and the sliding switches.
#include <functional>
#include <vector>

#include "i18n/Language.h"
#include "ui/BaseUI.h"

namespace engine {
class PreferenceStore;
class RectTransform;
class Button;
}

namespace jamgrid::ui {

class MainUI;

class LanguageUI;
class LinkDeviceUI;

using OnValueChangeDelegate = std::function<void(bool)>;

// An on/off switch: a handle that slides between two x positions.
class ToggleSlider : public engine::Component {
 public:
  int LeftX = -40;   // handle x when on
  int RightX = 40;   // handle x when off
  engine::RectTransform* Handle = nullptr;
  engine::SceneObject* OnFill = nullptr;  // the coloured track shown while on
  bool Value = false;
  bool delegateAfterSlide = false;

  void Start() override;
  void Init(bool value);
  void SetDel(OnValueChangeDelegate d) { del = std::move(d); }
  void Toggle();

 private:
  void Place(float x);
  OnValueChangeDelegate del;
  bool bound = false;
};

// The same switch with `Step` positions, moved one step on by each tap.
class StepSlider : public engine::Component {
 public:
  int Step = 3;
  int LeftX = 60;
  int RightX = -60;
  engine::RectTransform* Handle = nullptr;
  int Value = 0;

  void Start() override;
  void Init(int value);
  void SetDel(std::function<void(int)> d) { del = std::move(d); }
  void Move();
  float HandleX(int value) const;

 private:
  std::function<void(int)> del;
  bool bound = false;
};

class OptionUI : public BaseUI {
 public:
  // The back key while this screen is open: true if it answered it (see BackKey.h).
  bool AnswerBack(MainUI& ui);
  engine::Animation* anim = nullptr;
  ToggleSlider* BGMToggle = nullptr;
  ToggleSlider* SEToggle = nullptr;
  ToggleSlider* NotificationToggle = nullptr;
  std::vector<engine::Animation*> OptionItems;
  ButtonUI* LanguageButton = nullptr;
  LanguageUI* Language = nullptr;
  // The "Link another device" row's button and the panel it opens over this screen.
  ButtonUI* LinkButton = nullptr;
  LinkDeviceUI* LinkDevice = nullptr;
  // Where the switches are kept when no sound service is running, and the notification switch.
  engine::PreferenceStore* Preferences = nullptr;
  static constexpr const char* PUSH_ON_KEY = "PUSH_ON";

  void Start() override;
  bool IsShow() const override { return isShow; }
  bool IsAnim() const { return isAnim; }
  void ShowAnim() override;
  void HideAnim() override;
  void ShowImmediatly() override;
  void HideImmediatly() override;
  void OnClickedLanguageButton();
  void FromLanguage();

 private:
  void Init();
  engine::Task ShowTask(const char* clip, bool initSwitches);
  engine::Task HideTask(const char* clip, bool toLanguage);
  bool isInitialized = false;
  bool isShow = false;
  bool isAnim = false;
  bool bound = false;
};

class LanguageButtonUI : public engine::Component {
 public:
  jamgrid::Language lan = jamgrid::Language::EN;
  LanguageUI* owner = nullptr;
  void Start() override;
  void OnClickedButton();

 private:
  bool bound = false;
};

class LanguageUI : public BaseUI {
 public:
  // The back key while this screen is open: true if it answered it (see BackKey.h).
  bool AnswerBack(MainUI& ui);
  engine::Animation* anim = nullptr;
  std::vector<engine::Animation*> LanguageItems;
  OptionUI* Option = nullptr;

  bool IsShow() const override { return isShow; }
  bool IsAnim() const { return isAnim; }
  void ShowAnim() override;
  void HideAnim() override;
  void ShowImmediatly() override;
  void HideImmediatly() override;
  // Marks the button of the current language.
  void RefreshSelection();

 private:
  engine::Task ShowTask();
  engine::Task HideTask();
  bool isShow = false;
  bool isAnim = false;
};

}  // namespace jamgrid::ui
