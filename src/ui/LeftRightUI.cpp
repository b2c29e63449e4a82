#include "ui/LeftRightUI.h"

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

// bound keeps the click handlers from being set again if Start is called twice.
void LeftRightUI::Start() {
  if (!anim) anim = GetComponent<engine::Animation>();
  if (bound) return;
  bound = true;
  if (LeftObj) LeftObj->SetDel([this] { OnClickedLeftButton(); });
  if (RightObj) RightObj->SetDel([this] { OnClickedRightButton(); });
}

bool LeftRightUI::LeftShown() const { return LeftObj && LeftObj->Object().ActiveSelf(); }
bool LeftRightUI::RightShown() const { return RightObj && RightObj->Object().ActiveSelf(); }

void LeftRightUI::Update() {
  // Keys count from the moment the arrows are shown, their show clip still playing: a player who
  // presses as soon as the arrow appears must not lose the press.
  if (!isShow) return;
  engine::Input& in = GetEngine().GetInput();
  // A held arrow goes on stepping through the set, a stage for each of the platform's repeats.
  if (in.GetKeyPressed(engine::Key::Left) && LeftShown()) LeftObj->OnButtonClicked();
  else if (in.GetKeyPressed(engine::Key::Right) && RightShown()) RightObj->OnButtonClicked();
}

void LeftRightUI::ShowAnim() {
  if (isShow) return;
  Object().SetActive(true);
  if (anim) anim->Play("LeftRight_Show");
  isShow = true;
}

void LeftRightUI::HideAnim() {
  if (!isShow) return;
  // Cleared before the clip starts, so keys stop counting at once and a ShowAnim during the clip
  // is not refused.
  isShow = false;
  if (!anim) {
    Object().SetActive(false);
    return;
  }
  anim->Play("LeftRight_Hide");
  // The pointers are parameters and not captures: a coroutine copies its parameters into its
  // frame, while captures would die with this temporary lambda.
  StartTask([](engine::Animation* p, LeftRightUI* self) -> engine::Task {
    co_await WaitClip(p);
    // ShowAnim may have run during the wait; switching the object off then would hide arrows that
    // are wanted again.
    if (!self->isShow) self->Object().SetActive(false);
  }(anim, this));
}

void LeftRightUI::ShowImmediatly() {
  Object().SetActive(true);
  if (anim) anim->SampleEnd("LeftRight_Show");
  isShow = true;
}

void LeftRightUI::HideImmediatly() {
  Object().SetActive(false);
  isShow = false;
}

void LeftRightUI::Init(const std::optional<StageInfo>& info) {
  if (!LeftObj || !RightObj) return;
  if (!info || !ModeOf(info->mode).themed) {
    LeftObj->Object().SetActive(false);
    RightObj->Object().SetActive(false);
    return;
  }
  LeftObj->Object().SetActive(true);
  RightObj->Object().SetActive(true);
  LeftObj->ShowImmediatly();
  RightObj->ShowImmediatly();
  const StageManager* sm = StageManager::Instance();
  const int count = sm ? sm->GetStageCount(info->SetName) : 0;
  if (info->StageIdx <= 0) LeftObj->Object().SetActive(false);
  if (info->StageIdx >= count - 1) RightObj->Object().SetActive(false);
}

namespace {
// The arrows of the stage shown after a step; a refused step keeps those of the stage shown.
std::optional<StageInfo> AfterStep(std::optional<StageInfo> moved) {
  if (moved) return moved;
  GamePlayer* g = GameManager::Instance ? GameManager::Instance->Game() : nullptr;
  const StageInfo* loaded = g ? g->GetStageInfo() : nullptr;
  return loaded ? std::optional<StageInfo>(*loaded) : std::nullopt;
}
}  // namespace

void LeftRightUI::OnClickedLeftButton() {
  GameManager* gm = GameManager::Instance;
  if (!gm) return;
  if (LeftClickAnim) LeftClickAnim->Play("LeftRight_Click");
  Init(AfterStep(gm->MoveLeft()));
}

void LeftRightUI::OnClickedRightButton() {
  GameManager* gm = GameManager::Instance;
  if (!gm) return;
  if (RightClickAnim) RightClickAnim->Play("LeftRight_Click");
  Init(AfterStep(gm->MoveRight()));
}

}  // namespace jamgrid::ui
