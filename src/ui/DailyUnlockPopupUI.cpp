/*
 * Opens the daily announcement, closes it by its button or Enter, and then brings in the daily
 * button. HidePopup drops isShow at once, while the object stays active until the hide clip ends;
 * the closing task looks at isShow again after the clip and leaves a reopened popup alone.
 */
#include "ui/DailyUnlockPopupUI.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "services/AnalyticsManager.h"
#include "session/GamePlayer.h"
#include "session/FlowServices.h"
#include "ui/CenterButtonsUI.h"
#include "ui/MainUI.h"

namespace jamgrid::ui {

void DailyUnlockPopupUI::Start() {
  if (bound) return;
  bound = true;
  if (OKButton) OKButton->SetDel([this] { HidePopup(); });
}

void DailyUnlockPopupUI::ShowPopup() {
  if (isShow) return;
  isShow = true;
  Start();
  AnalyticsManager::Instance().ScreenEvent("daily_unlocked", true);
  Object().SetActive(true);
  if (OKButton) OKButton->ShowAnim();
  if (anim) anim->Play(ShowAnimName);
}

void DailyUnlockPopupUI::Update() {
  if (isShow && OKButton && GetEngine().GetInput().GetKeyDown(engine::Key::Enter)) OKButton->OnButtonClicked();
}

void DailyUnlockPopupUI::HidePopup() {
  if (!isShow) return;
  isShow = false;
  MainUI* m = MainUI::Instance;
  GamePlayer* g = m ? m->Game() : nullptr;
  const StageInfo* info = g ? g->GetStageInfo() : nullptr;
  AnalyticsManager::Instance().ScreenEvent("stage_top", info ? info->analyticsKey : "", "");
  // The popup goes in as a parameter, since a coroutine keeps copies of its parameters, whereas
  // captures would be gone with the temporary lambda once this statement ends.
  StartTask([](DailyUnlockPopupUI* self) -> engine::Task {
    engine::Animation* a = self->anim;
    if (a) a->Play(HideAnimName);
    while (a && a->IsPlaying()) co_await engine::NextFrame();
    // Shown again while it was closing: it stays.
    if (self->isShow) co_return;
    if (MainUI::Instance && MainUI::Instance->CenterButtons) MainUI::Instance->CenterButtons->OpenDailyButton();
    self->Object().SetActive(false);
  }(this));
}

bool DailyUnlockPopupUI::AnswerBack(MainUI&) {
  // The popup closes by its own button only.
  return IsShow();
}

}  // namespace jamgrid::ui
