/*
 * Shows and hides widgets through animation clips, switching objects on or off directly where
 * there is no clip to play. BaseUI activates its object before the show clip and deactivates it
 * only after the hide clip has ended. ButtonUI works with fixed clip names instead, and counts as
 * shown only while both its own object and its clickable control are active.
 */
#include "ui/BaseUI.h"

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Log.h"
#include "engine/ui/Widgets.h"

namespace jamgrid::ui {

namespace {
bool EndsWith(const std::string& s, const char* tail) {
  const std::string t(tail);
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}
}  // namespace

engine::Task WaitClip(engine::Animation* player) {
  if (!player) co_return;
  co_await engine::Until([player] { return !player->IsPlaying(); });
}

void PlayButtonSound(ButtonSound sound) {
  if (AudioManager* audio = AudioManager::Instance()) audio->PlayButtonSound(sound);
}

void BaseUI::Awake() {
  if (HideAwake) HideImmediatly();
}

// The busy flag is held by reference across the wait, so it must outlive the task. A hide ends by
// switching the object off without checking which clip ran last, so callers have to refuse a show
// while the flag is set.
engine::Task BaseUI::PlayShowHide(bool show, bool& busy) {
  busy = true;
  engine::Animation* clips = Animation();
  if (clips) clips->Play(show ? ShowAnimName() : HideAnimName());
  co_await WaitClip(clips);
  busy = false;
  if (!show) Object().SetActive(false);
}

engine::Animation* BaseUI::Animation() {
  Lookup();
  return animation;
}

void BaseUI::Lookup() {
  if (isInit) return;
  // Set before the search, so a widget without an animation player is not searched again; a player
  // added later goes unnoticed.
  isInit = true;
  animation = GetComponent<engine::Animation>();
  if (!animation) return;
  for (const std::string& name : animation->Clips) {
    if (EndsWith(name, "Show")) showAnimName = name;
    if (EndsWith(name, "Hide")) hideAnimName = name;
  }
}

void BaseUI::ShowAnim() {
  if (IsShow()) return;
  Object().SetActive(true);
  Lookup();
  if (animation && !showAnimName.empty()) animation->Play(showAnimName);
}

void BaseUI::HideAnim() {
  if (!IsShow()) return;
  Lookup();
  if (!animation || hideAnimName.empty()) {
    Object().SetActive(false);
    return;
  }
  animation->Play(hideAnimName);
  engine::Animation* anim = animation;
  engine::SceneObject* obj = &Object();
  // The values are passed as parameters because the coroutine keeps its own copies of those.
  // Captures would live in the temporary lambda, which is gone by the time the wait ends.
  StartTask([](engine::Animation* a, engine::SceneObject* o, std::string hide) -> engine::Task {
    co_await WaitClip(a);
    // Shown again while hiding: the show clip now plays and the widget stays.
    if (a->CurrentClip() == hide) o->SetActive(false);
  }(anim, obj, hideAnimName));
}

// ---------------------------------------------------------------------------------------------

engine::SceneObject* ButtonUI::ControlObject() const { return button ? &button->Object() : nullptr; }

void ButtonUI::Awake() {
  if (!button) button = Object().GetComponentInChildren<engine::Button>(true);
  if (!buttonAnim) buttonAnim = GetComponent<engine::Animation>();
  if (!effectAnim)
    if (engine::SceneObject* e = Object().FindChild("Effect")) effectAnim = e->GetComponent<engine::Animation>();
  // Comes last because the base may call this class's HideImmediatly, which needs the button and
  // players found above.
  BaseUI::Awake();
}

void ButtonUI::Start() {
  if (!button) {
    engine::Log::Error("button " + Object().Name() + " has no clickable control; removed");
    GetScene().Destroy(&Object());
    return;
  }
  Bind();
}

void ButtonUI::Bind() {
  if (bound || !button) return;
  // A second listener would run the callback twice for one click.
  bound = true;
  button->OnClick.AddListener([this] { OnButtonClicked(); });
}

bool ButtonUI::IsShow() const { return button && button->Object().ActiveSelf() && Object().ActiveSelf(); }

void ButtonUI::ShowAnim() {
  if (!Object().ActiveSelf()) Object().SetActive(true);
  // A button can still count as shown while its hide clip runs. That case must go on to play the
  // show clip, or the request would be lost and the button would finish hiding.
  if (IsShow() && !(buttonAnim && buttonAnim->IsPlaying(ButtonHideAnimName))) return;
  if (buttonAnim) buttonAnim->Play(ButtonShowAnimName);
  else if (button) button->Object().SetActive(true);
  if (effectAnim) effectAnim->Play(ButtonEffectHideAnimName);
}

void ButtonUI::HideAnim() {
  // The mirror case: a show clip that has not yet switched the control on must still be replaced
  // by the hide clip.
  if (!IsShow() && !(buttonAnim && buttonAnim->IsPlaying(ButtonShowAnimName))) return;
  if (buttonAnim) buttonAnim->Play(ButtonHideAnimName);
  else if (button) button->Object().SetActive(false);
}

void ButtonUI::ShowImmediatly() {
  if (!Object().ActiveSelf()) Object().SetActive(true);
  if (buttonAnim) buttonAnim->SampleEnd(ButtonShowAnimName);
  else if (button) button->Object().SetActive(true);
}

void ButtonUI::HideImmediatly() {
  if (effectAnim) effectAnim->Play(ButtonEffectHideAnimName);
  // Stopped before the control is switched off, since a show clip still running could switch it on
  // again.
  if (buttonAnim) buttonAnim->Stop();
  if (button) button->Object().SetActive(false);
}

void ButtonUI::OnButtonClicked() {
  // The callback runs before the click effect, so an effect it starts on this button, such as
  // ending a shine, is followed by the click and does not replace it.
  if (del) del();
  if (effectAnim) effectAnim->Play(ButtonClickAnimName);
  PlayButtonSound(sound);
}

void ButtonUI::SetButtonEnable(bool enable) {
  if (button) button->Interactable = enable;
}

void ButtonUI::SetShine(bool shine) {
  if (effectAnim) effectAnim->Play(shine ? ButtonEffectShineAnimName : ButtonEffectHideAnimName);
}

void ButtonUI::SetHintShine(bool shine) {
  if (!effectAnim) return;
  if (shine) {
    effectAnim->Play(HintShineAnimName);
  } else if (effectAnim->IsPlaying(ButtonClickAnimName)) {
    // Jumping to the end of the hide effect clears what the shine left behind, and playing the
    // click afterwards keeps the player's click visible.
    effectAnim->SampleEnd(ButtonEffectHideAnimName);
    effectAnim->Play(ButtonClickAnimName);
  } else {
    effectAnim->Play(ButtonEffectHideAnimName);
  }
}

void ButtonUI::HideEffectAnim() {
  if (effectAnim) effectAnim->Play(ButtonEffectHideAnimName);
}

}  // namespace jamgrid::ui
