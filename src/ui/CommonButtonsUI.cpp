/*
 * Connects the row's buttons to the screens they open and shows or hides the buttons as a group.
 * Options and skins open only while MainUI reports that a button press is possible; the leader
 * board and achievements go through ShowOrSignIn. The four show and hide methods pass over the
 * buttons with Each and record the result in isShow.
 */
#include "ui/CommonButtonsUI.h"

#include "catalog/StageManager.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "i18n/LabelText.h"

#include <cmath>
#include "i18n/LanguageManager.h"
#include "services/PlatformDependent.h"
#include "session/FlowServices.h"
#include "session/GameManager.h"
#include "session/GamePlayer.h"
#include "ui/MainUI.h"
#include "ui/UITextLanguage.h"

namespace jamgrid::ui {

// Skips buttons that are not set, so a row may be built without some of them.
template <class F>
void CommonButtonsUI::Each(F f) {
  for (ButtonUI* b : {OptionButton, CollectionButton, RankingButton, StarButton, PresentButton})
    if (b) f(b);
}

void CommonButtonsUI::Start() {
  if (OptionButton)
    OptionButton->SetDel([] {
      if (MainUI::Instance && MainUI::Instance->IsButtonPossible()) MainUI::Instance->ShowOption();
    });
  if (CollectionButton)
    CollectionButton->SetDel([] {
      if (MainUI::Instance && MainUI::Instance->IsButtonPossible()) MainUI::Instance->ShowCollection();
    });
  if (RankingButton) RankingButton->SetDel([] { ShowOrSignIn(PlatformDependent::ShowLeaderBoard); });
  if (StarButton) StarButton->SetDel([] { ShowOrSignIn(PlatformDependent::ShowAchievement); });
}

// The retry is requested before the sign-in check, so it happens on every press. While signed out,
// the player gets the message and show is not called.
void CommonButtonsUI::ShowOrSignIn(void (*show)()) {
  // Whatever is failing is tried again now: the sign-in these screens need, and the clock.
  FlowServices::Instance().RetryOnlineNow();
  if (PlatformDependent::SignedOut()) {
    if (MainUI::Instance) MainUI::Instance->ShowCommonPopup(SignedOutStrKey);
    return;
  }
  show();
}

void CommonButtonsUI::ShowAnim() {
  Object().SetActive(true);
  Each([](ButtonUI* b) { b->ShowAnim(); });
  isShow = true;
}

// The row's own object stays active; only its buttons are told to hide.
void CommonButtonsUI::HideAnim() {
  Each([](ButtonUI* b) { b->HideAnim(); });
  isShow = false;
}

void CommonButtonsUI::ShowImmediatly() {
  Object().SetActive(true);
  Each([](ButtonUI* b) { b->ShowImmediatly(); });
  isShow = true;
}

void CommonButtonsUI::HideImmediatly() {
  Each([](ButtonUI* b) { b->HideImmediatly(); });
  isShow = false;
}

}  // namespace jamgrid::ui
