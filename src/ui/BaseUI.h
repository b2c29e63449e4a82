#pragma once
// The base of every screen widget and the animated button.
//
// A widget shows and hides by its named clips: BaseUI takes the last of its clips whose name ends
// in "Show" and in "Hide". The scheduler of MainUI drives widgets through UiWidget, which the HUD
// (a session-facing component of its own) implements too.
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Task.h"
#include "services/AudioManager.h"
#include "engine/anim/Animation.h"
#include "engine/ui/Canvas.h"

namespace engine {
class Button;
}

namespace jamgrid::ui {

// The five operations every widget answers, in the order the scheduler knows them.
class UiWidget {
 public:
  virtual ~UiWidget() = default;
  virtual bool IsShow() const = 0;
  virtual void ShowAnim() = 0;
  virtual void ShowImmediatly() = 0;
  virtual void HideAnim() = 0;
  virtual void HideImmediatly() = 0;
};

// Waits until `player` has no clip playing (at once when it is null).
engine::Task WaitClip(engine::Animation* player);

class BaseUI : public engine::Component, public UiWidget {
 public:
  bool HideAwake = false;

  void Awake() override;
  bool IsShow() const override { return Object().ActiveSelf(); }
  void ShowAnim() override;
  void ShowImmediatly() override { Object().SetActive(true); }
  void HideAnim() override;
  void HideImmediatly() override { Object().SetActive(false); }

  engine::Animation* Animation();
  const std::string& ShowAnimName() { Lookup(); return showAnimName; }
  const std::string& HideAnimName() { Lookup(); return hideAnimName; }

 protected:
  void Lookup();
  // Plays the show or hide clip with `busy` set while it runs; a hidden widget ends inactive.
  engine::Task PlayShowHide(bool show, bool& busy);
  engine::Animation* animation = nullptr;
  std::string showAnimName, hideAnimName;
  bool isInit = false;
};

enum class ButtonSoundKind { OK = 0, Cancel = 1 };
using OnButtonDelegate = std::function<void()>;

// A button that shows and hides by "Button_Show" / "Button_Hide" on its widget; the clickable
// control is a child ("Control") that those clips switch on and off. An optional effect player
// (child "Effect") plays the click, shine and hint-shine effects.
class ButtonUI : public BaseUI {
 public:
  static constexpr const char* ButtonShowAnimName = "Button_Show";
  static constexpr const char* ButtonHideAnimName = "Button_Hide";
  static constexpr const char* ButtonClickAnimName = "ButtonEffect_Click";
  static constexpr const char* ButtonEffectShineAnimName = "ButtonEffect_Shine";
  static constexpr const char* ButtonEffectHideAnimName = "ButtonEffect_Hide";
  static constexpr const char* HintShineAnimName = "ButtonEffect_HintShine";

  engine::Button* button = nullptr;
  engine::Animation* buttonAnim = nullptr;
  engine::Animation* effectAnim = nullptr;
  ButtonSound sound = ButtonSound::OK;

  void Awake() override;
  void Start() override;
  bool IsShow() const override;
  void ShowAnim() override;
  void ShowImmediatly() override;
  void HideAnim() override;
  void HideImmediatly() override;

  void SetDel(OnButtonDelegate d) { del = std::move(d); }
  void SetButtonEnable(bool enable);
  void SetShine(bool shine);
  void SetHintShine(bool shine);
  void HideEffectAnim();
  void OnButtonClicked();
  bool IsAnimating() const { return buttonAnim && buttonAnim->IsPlaying(); }
  engine::SceneObject* ControlObject() const;

 private:
  void Bind();
  OnButtonDelegate del;
  bool bound = false;
};

// Plays a button sound when the sound service exists.
void PlayButtonSound(ButtonSound sound);

}  // namespace jamgrid::ui
