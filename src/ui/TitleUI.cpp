/*
 * Runs the title bar as a small state machine over clips that play one after another. The show,
 * hide and button methods test isShow and isShowListButton, request a clip through PlayAnimation
 * and flip the flags at once, so the flags describe where the bar will end up, not what is on
 * screen yet. Update starts the next queued clip once the player is idle.
 */
#include "ui/TitleUI.h"

#include "catalog/StageManager.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "i18n/LabelText.h"

#include <cmath>
#include "i18n/LanguageManager.h"
#include "services/PlatformDependent.h"
#include "session/GameManager.h"
#include "session/GamePlayer.h"
#include "ui/MainUI.h"
#include "ui/UITextLanguage.h"

namespace jamgrid::ui {

void TitleUI::Awake() {
  if (!anim) anim = GetComponent<engine::Animation>();
  isShow = Object().ActiveSelf();
  BaseUI::Awake();
}

void TitleUI::Start() {
  if (LanguageManager* m = LanguageManager::Instance)
    languageToken = m->LanguageChangeEvent.Subscribe([] {
      // Looks the main UI up when the event fires, because it may not exist at that moment.
      if (MainUI::Instance) MainUI::Instance->UpdateTitleText();
    });
}

void TitleUI::OnDestroy() {
  // A token of 0 means no subscription was made; the manager may also be gone by now.
  if (languageToken && LanguageManager::Instance) LanguageManager::Instance->LanguageChangeEvent.Unsubscribe(languageToken);
  languageToken = 0;
}

// Counts queued clips too, so the gap between one clip's end and the next one's start still reads
// as animating.
bool TitleUI::nowAnim() const { return !animationStack.empty() || (anim && anim->IsPlaying()); }

void TitleUI::Start(const std::string& name) {
  played.push_back(name);
  if (anim) anim->Play(name);
}

// With Title_Show playing, requests for ChangeButton1, ChangeButton1 and ChangeButton2 leave
// ChangeButton1, ChangeButton2 in the queue: the repeat equals the last entry and is dropped.
void TitleUI::PlayAnimation(const std::string& name) {
  const bool playing = anim && anim->IsPlaying();
  if (animationStack.empty() && !playing) {
    Start(name);
  } else if (animationStack.empty() && anim && anim->IsPlaying(name)) {
    return;
  } else if (!animationStack.empty() && animationStack.back() == name) {
    return;
  } else {
    animationStack.push_back(name);
  }
}

void TitleUI::Update() {
  if (!animationStack.empty() && !(anim && anim->IsPlaying())) {
    // Copied before the pop, which would destroy the string a reference points to.
    std::string next = animationStack.front();
    animationStack.pop_front();
    Start(next);
  }
}

void TitleUI::ShowAnim() {
  if (isShow) return;
  Object().SetActive(true);
  PlayAnimation(ShowName);
  isShowListButton = true;
  isShow = true;
}

void TitleUI::HideAnim() {
  if (!isShow) return;
  PlayAnimation(HideName);
  isShow = false;
}

void TitleUI::ShowImmediatly() {
  Object().SetActive(true);
  if (anim) anim->SampleEnd(ShowName);
  isShowListButton = true;
  isShow = true;
}

void TitleUI::HideImmediatly() {
  Object().SetActive(false);
  isShow = false;
}

// Shares its guard and flag with ToGame, so after either one the other does nothing until the list
// button is back.
void TitleUI::ShowBackButton() {
  if (isShow && isShowListButton) {
    PlayAnimation(ChangeButton1);
    isShowListButton = false;
  }
}

void TitleUI::ShowListbutton() {
  if (isShow && !isShowListButton) {
    PlayAnimation(ChangeButton2);
    isShowListButton = true;
  }
}

void TitleUI::ToGame() {
  if (isShow && isShowListButton) {
    PlayAnimation(ToGameName);
    isShowListButton = false;
  }
}

void TitleUI::FromGame() {
  if (isShow && !isShowListButton) {
    PlayAnimation(FromGameName);
    isShowListButton = true;
  }
}

// Leaves isShowListButton false; the next ShowAnim sets it to true again.
void TitleUI::HideBackButton() {
  if (isShow && !isShowListButton) {
    PlayAnimation(HideBackName);
    isShow = false;
  }
}

void TitleUI::ShowTutorialBackButton() {
  Object().SetActive(true);
  if (anim) anim->SampleEnd(ChangeButton1);
  isShow = true;
  isShowListButton = false;
}

void TitleUI::SetTitle(const std::string& t) {
  title = t;
  SetLabelText(TitleText, t);
}

}  // namespace jamgrid::ui
