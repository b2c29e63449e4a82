/*
 * Runs the options screen, the language screen reached from it, and the sliding switches. A tap on
 * a switch moves its handle and hands the new value to a callback, which OptionUI points at the
 * sound or reminder service, or at the preferences when that service is not running. Both screens
 * open and close through tasks that hold isAnim while they play, and ShowAnim and HideAnim are
 * refused meanwhile. Leaving for the languages hides the options first, and HideAnim on the
 * languages brings them back through FromLanguage.
 */
#include "ui/OptionUI.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/tween/Tween.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "i18n/LanguageManager.h"
#include "services/LocalPushManager.h"
#include "services/AudioManager.h"
#include "ui/LinkDeviceUI.h"
#include "ui/MainUI.h"

namespace jamgrid::ui {

// ---- ToggleSlider ----------------------------------------------------------------------------

void ToggleSlider::Start() {
  // A second listener would make one tap toggle twice and end where it began.
  if (bound) return;
  bound = true;
  if (auto* b = GetComponent<engine::Button>()) b->OnClick.AddListener([this] { Toggle(); });
}

void ToggleSlider::Place(float x) {
  if (!Handle) return;
  Handle->AnchoredPosition.x = x;
}

// Sets the switch without calling the delegate, so loading a stored value does not write it back.
void ToggleSlider::Init(bool value) {
  Value = value;
  Place(static_cast<float>(value ? LeftX : RightX));
  if (OnFill) OnFill->SetActive(value);
}

void ToggleSlider::Toggle() {
  Value = !Value;
  const float from = Handle ? Handle->AnchoredPosition.x : 0.0f;
  const float to = static_cast<float>(Value ? LeftX : RightX);
  if (OnFill) OnFill->SetActive(Value);
  engine::Tween::ValueTo(&Object(), engine::Hash("from", from, "to", to, "time", 0.1, "easetype", "linear", "onupdate",
                                                 [this](float x) { Place(x); }));
  const bool value = Value;
  if (delegateAfterSlide) {
    // The lambda captures nothing and takes self and v as parameters, because a coroutine copies
    // its parameters into its frame while captures would die with the temporary lambda. Each tap
    // starts its own wait, so two quick taps report both values.
    StartTask([](ToggleSlider* self, bool v) -> engine::Task {
      co_await engine::Seconds(1.0);
      if (self->del) self->del(v);
    }(this, value));
  } else if (del) {
    del(value);
  }
  PlayButtonSound(Value ? ButtonSound::OK : ButtonSound::Cancel);
}

// ---- StepSlider ------------------------------------------------------------------------------

void StepSlider::Start() {
  if (bound) return;
  bound = true;
  if (auto* b = GetComponent<engine::Button>()) b->OnClick.AddListener([this] { Move(); });
}

// Spreads the positions evenly from RightX at 0 to LeftX at Step - 1. With Step 3, LeftX 60 and
// RightX -60, value 1 gives 120 * 1 / 2 - 60 = 0. A Step of 1 would divide by zero, hence the
// early return.
float StepSlider::HandleX(int value) const {
  if (Step <= 1) return static_cast<float>(RightX);
  return static_cast<float>(LeftX - RightX) * static_cast<float>(value) / static_cast<float>(Step - 1) +
         static_cast<float>(RightX);
}

void StepSlider::Init(int value) {
  // A stored value from a switch with more positions lands on the nearest one.
  Value = std::clamp(value, 0, std::max(0, Step - 1));
  if (Handle) Handle->AnchoredPosition.x = HandleX(Value);
}

void StepSlider::Move() {
  // Past the last position it wraps to 0, so three steps go 0, 1, 2, 0; the test avoids a modulo
  // by zero.
  Value = Step > 0 ? (Value + 1) % Step : 0;
  const float from = Handle ? Handle->AnchoredPosition.x : 0.0f;
  engine::Tween::ValueTo(&Object(), engine::Hash("from", from, "to", HandleX(Value), "time", 0.1, "easetype", "linear",
                                                 "onupdate", [this](float x) {
                                                   if (Handle) Handle->AnchoredPosition.x = x;
                                                 }));
  StartTask([](StepSlider* self, int v) -> engine::Task {
    co_await engine::Seconds(0.1);
    if (self->del) self->del(v);
  }(this, Value));
  PlayButtonSound(Value == 0 ? ButtonSound::Cancel : ButtonSound::OK);
}

// ---- OptionUI --------------------------------------------------------------------------------

void OptionUI::Start() {
  if (!anim) anim = GetComponent<engine::Animation>();
  if (bound) return;
  bound = true;
  if (LanguageButton) LanguageButton->SetDel([this] { OnClickedLanguageButton(); });
  if (LinkButton)
    LinkButton->SetDel([this] {
      if (isShow && !isAnim && LinkDevice) LinkDevice->ShowAnim();
    });
}

void OptionUI::Init() {
  if (isInitialized) return;
  isInitialized = true;
  engine::PreferenceStore* prefs = Preferences;
  if (BGMToggle) {
    AudioManager* a = AudioManager::Instance();
    // The running service decides; without it the stored number does, with 1 as the default, and
    // without a store the switch is on.
    BGMToggle->Init(a ? a->IsBGMOn() : !prefs || prefs->GetInt(AudioManager::BGM_ON_KEY, 1) > 0);
    BGMToggle->SetDel([prefs](bool on) {
      // Looks the manager up at each change instead of keeping the pointer from Init, so a service
      // that started or ended since is handled.
      if (AudioManager* am = AudioManager::Instance()) am->SetBGMOn(on);
      else if (prefs) prefs->SetInt(AudioManager::BGM_ON_KEY, on ? 1 : 0);
    });
  }
  if (SEToggle) {
    AudioManager* a = AudioManager::Instance();
    SEToggle->Init(a ? a->IsSFXOn() : !prefs || prefs->GetInt(AudioManager::SFX_ON_KEY, 1) > 0);
    SEToggle->SetDel([prefs](bool on) {
      if (AudioManager* am = AudioManager::Instance()) am->SetSFXOn(on);
      else if (prefs) prefs->SetInt(AudioManager::SFX_ON_KEY, on ? 1 : 0);
    });
  }
  if (NotificationToggle) {
    // Through the reminders when they run, so switching off cancels what is scheduled.
    NotificationToggle->Init(LocalPushManager::IsConfigured()
                                 ? LocalPushManager::IsPushOn()
                                 : !prefs || prefs->GetInt(PUSH_ON_KEY, 1) > 0);
    NotificationToggle->SetDel([prefs](bool on) {
      if (LocalPushManager::IsConfigured()) LocalPushManager::SetPushOn(on);
      else if (prefs) prefs->SetInt(PUSH_ON_KEY, on ? 1 : 0);
    });
  }
}

engine::Task OptionUI::ShowTask(const char* clip, bool initSwitches) {
  isAnim = true;
  if (anim) anim->Play(clip);
  if (initSwitches) Init();
  // Holds each row at the start of its clip, so none is seen in its final place before its turn.
  for (engine::Animation* row : OptionItems) row->Sample("OptionItem_Show", 0);
  co_await engine::Seconds(0.4);
  // Shares 0.3 seconds among the rows, so opening takes about 0.7 seconds whatever their number:
  // six rows start 0.05 seconds apart. An empty list skips the division by zero.
  const double step = OptionItems.empty() ? 0 : 0.3 / static_cast<double>(OptionItems.size());
  for (engine::Animation* row : OptionItems) {
    row->Play("OptionItem_Show");
    co_await engine::Seconds(step);
  }
  isAnim = false;
}

// Callers clear isShow first, so a screen that is leaving reads as not shown but animating. The
// rows go last to first, before the panel's own clip.
engine::Task OptionUI::HideTask(const char* clip, bool toLanguage) {
  isAnim = true;
  const double step = OptionItems.empty() ? 0 : 0.3 / static_cast<double>(OptionItems.size());
  for (auto it = OptionItems.rbegin(); it != OptionItems.rend(); ++it) {
    (*it)->Play("OptionItem_Hide");
    co_await engine::Seconds(step);
  }
  if (anim) anim->Play(clip);
  co_await WaitClip(anim);
  // Cleared before the object goes inactive; a flag left true would make later ShowAnim calls
  // return at once.
  isAnim = false;
  // Deactivating ends this task, so everything after it runs first.
  LanguageUI* next = toLanguage ? Language : nullptr;
  Object().SetActive(false);
  if (next) next->ShowAnim();
}

void OptionUI::ShowAnim() {
  if (isAnim || isShow) return;
  // The coin counter, left up by a clear, would cover the rows.
  if (MainUI::Instance) MainUI::Instance->HideCoinUI();
  Object().SetActive(true);
  isShow = true;
  StartTask(ShowTask("Option_Show", true));
}

void OptionUI::HideAnim() {
  if (!isShow || isAnim) return;
  isShow = false;
  StartTask(HideTask("Option_Hide", false));
}

void OptionUI::ShowImmediatly() {
  Object().SetActive(true);
  isShow = true;
  Init();
  for (engine::Animation* row : OptionItems) row->SampleEnd("OptionItem_Show");
}

void OptionUI::HideImmediatly() {
  Object().SetActive(false);
  isShow = false;
  // Deactivating cuts off a running task before it can clear the flag, so it is cleared here.
  isAnim = false;
}

void OptionUI::OnClickedLanguageButton() {
  if (!isShow || isAnim || !Language) return;
  isShow = false;
  StartTask(HideTask("Option_ToLanguage", true));
}

void OptionUI::FromLanguage() {
  Object().SetActive(true);
  isShow = true;
  StartTask(ShowTask("Option_FromLanguage", true));
}

// ---- LanguageUI ------------------------------------------------------------------------------

void LanguageButtonUI::Start() {
  if (bound) return;
  bound = true;
  if (auto* b = Object().GetComponentInChildren<engine::Button>(true)) b->OnClick.AddListener([this] { OnClickedButton(); });
}

void LanguageButtonUI::OnClickedButton() {
  if (!owner || !owner->IsShow() || owner->IsAnim()) return;
  PlayButtonSound(ButtonSound::OK);
  // The language changes first so that RefreshSelection marks the new one before the screen starts
  // to leave.
  if (LanguageManager* m = LanguageManager::Instance) m->ChangeLanguage(lan);
  owner->RefreshSelection();
  owner->HideAnim();
}

void LanguageUI::RefreshSelection() {
  LanguageManager* m = LanguageManager::Instance;
  // The search includes inactive buttons. With no manager, the marks are all switched off.
  for (LanguageButtonUI* b : Object().GetComponentsInChildren<LanguageButtonUI>(true))
    if (engine::SceneObject* mark = b->Object().FindChild("Selected")) mark->SetActive(m && m->Language() == b->lan);
}

engine::Task LanguageUI::ShowTask() {
  isAnim = true;
  if (anim) anim->Play("Language_Show");
  for (engine::Animation* row : LanguageItems) row->Sample("LanguageItem_Show", 0);
  co_await engine::Seconds(0.4);
  const double step = LanguageItems.empty() ? 0 : 0.3 / static_cast<double>(LanguageItems.size());
  for (engine::Animation* row : LanguageItems) {
    row->Play("LanguageItem_Show");
    co_await engine::Seconds(step);
  }
  isAnim = false;
}

engine::Task LanguageUI::HideTask() {
  isAnim = true;
  const double step = LanguageItems.empty() ? 0 : 0.3 / static_cast<double>(LanguageItems.size());
  for (auto it = LanguageItems.rbegin(); it != LanguageItems.rend(); ++it) {
    (*it)->Play("LanguageItem_Hide");
    co_await engine::Seconds(step);
  }
  if (anim) anim->Play("Language_Hide");
  co_await WaitClip(anim);
  isAnim = false;
  OptionUI* back = Option;
  Object().SetActive(false);
  if (back) back->FromLanguage();
}

void LanguageUI::ShowAnim() {
  if (isAnim || isShow) return;
  if (MainUI::Instance) MainUI::Instance->HideCoinUI();  // it would cover the last language
  Object().SetActive(true);
  isShow = true;
  RefreshSelection();
  StartTask(ShowTask());
}

void LanguageUI::HideAnim() {
  if (!isShow || isAnim) return;
  isShow = false;
  StartTask(HideTask());
}

void LanguageUI::ShowImmediatly() {
  Object().SetActive(true);
  isShow = true;
  RefreshSelection();
}

// Unlike HideAnim, this does not bring the options back.
void LanguageUI::HideImmediatly() {
  Object().SetActive(false);
  isShow = false;
  isAnim = false;
}

bool OptionUI::AnswerBack(MainUI& ui) {
  if (!IsShow()) return false;
  // A back key during the opening is reported as answered but does nothing, so the animation runs
  // to its end.
  if (IsAnim()) return true;
  ui.HideOption();
  ui.AfterHideScreenUI(0.5f);
  return true;
}

bool LanguageUI::AnswerBack(MainUI&) {
  if (!IsShow()) return false;
  // Hiding leads back to the options, so no MainUI call follows as it does in
  // OptionUI::AnswerBack.
  if (!IsAnim()) HideAnim();
  return true;
}

}  // namespace jamgrid::ui
