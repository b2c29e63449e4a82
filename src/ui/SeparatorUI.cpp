/*
 * Shows and hides the separator line, by clip or at once. isShow holds what was last asked for,
 * while LateUpdate separately decides whether the line is drawn, from whether Below shows.
 */
#include "ui/SeparatorUI.h"

#include "catalog/StageManager.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Graphic.h"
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

void SeparatorUI::Awake() {
  // Starting from the object's active state makes ShowAnim on an already active line return early
  // instead of replaying the clip.
  isShow = Object().ActiveSelf();
  BaseUI::Awake();
}

void SeparatorUI::LateUpdate() {
  if (!Below) return;
  const bool draw = Below->IsShow();
  // Only the graphic is switched, and only on a change, so isShow and the object's active state
  // stay as the screens left them.
  if (engine::Graphic* g = GetComponent<engine::Graphic>(); g && g->Enabled() != draw) g->SetEnabled(draw);
}

void SeparatorUI::ShowAnim() {
  if (isShow) return;
  Object().SetActive(true);
  if (engine::Animation* a = Animation()) a->Play(SEPARATOR_SHOW);
  isShow = true;
}

void SeparatorUI::HideAnim() {
  if (!isShow) return;
  isShow = false;
  engine::Animation* a = Animation();
  if (!a) {
    Object().SetActive(false);
    return;
  }
  a->Play(SEPARATOR_HIDE);
  // The pointers are passed as parameters because a coroutine copies those into its frame;
  // captures would die with the temporary lambda at the first wait.
  StartTask([](engine::Animation* p, SeparatorUI* self) -> engine::Task {
    co_await WaitClip(p);
    // A show during the hide clip sets isShow again, and the object must then stay active.
    if (!self->isShow) self->Object().SetActive(false);
  }(a, this));
}

void SeparatorUI::ShowImmediatly() {
  Object().SetActive(true);
  if (engine::Animation* a = Animation()) a->SampleEnd(SEPARATOR_SHOW);
  isShow = true;
}

void SeparatorUI::HideImmediatly() {
  Object().SetActive(false);
  isShow = false;
}

}  // namespace jamgrid::ui
