/*
 * Shows one message box at a time, with either a single OK button or an OK and Cancel pair. Both
 * ShowPopup forms store the text and callbacks, choose the buttons and finish in Open, which also
 * hides the left and right arrows. Taps and keys end in the same button handlers, and ClosePopup
 * clears the stored state and brings the arrows back.
 */
#include "ui/CommonPopupUI.h"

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
#include "ui/LeftRightUI.h"

namespace jamgrid::ui {

// Called from Start, Open, Confirm and Cancel, so the handlers exist even if the box is used
// before Start has run.
void CommonPopupUI::Bind() {
  if (bound) return;
  bound = true;
  if (OKButton)
    OKButton->SetDel([this] {
      // ClosePopup clears okDel, so it is copied first. It runs after closing so that a callback
      // may open the next message without having it closed again.
      voidDelNoArg d = okDel;
      ClosePopup();
      if (d) d();
    });
  if (CancelButton)
    CancelButton->SetDel([this] {
      voidDelNoArg d = cancelDel;
      ClosePopup();
      if (d) d();
    });
  if (SingleOKButton) SingleOKButton->SetDel([this] { ClosePopup(); });
  if (CancelButton) CancelButton->sound = ButtonSound::Cancel;
}

void CommonPopupUI::Start() { Bind(); }

void CommonPopupUI::Open() {
  Bind();
  MainUI* m = MainUI::Instance;
  if (m && m->LeftRight() && m->LeftRight()->IsShow()) {
    // Set only when the arrows were showing, so ClosePopup does not reveal arrows that were
    // already hidden.
    leftRightShow = true;
    m->LeftRight()->HideAnim();
  }
  Object().SetActive(true);
  openedFrame = GetEngine().GetTime().FrameCount;
  SetLabelText(DescText, desc);
  // Right-to-left readers find the answer that goes on at the left.
  if (OKButton && CancelButton) {
    auto* ok = OKButton->Object().GetComponent<engine::RectTransform>();
    auto* cancel = CancelButton->Object().GetComponent<engine::RectTransform>();
    if (ok && cancel) {
      // Taking the absolute value makes this repeatable. With OK at 180 a right-to-left language
      // gives OK -180 and Cancel 180; opening again after a switch back restores 180 and -180.
      const float x = std::fabs(ok->AnchoredPosition.x);
      const bool rtl = LanguageManager::Instance && IsDisplayFormLanguage(LanguageManager::Instance->Language());
      ok->AnchoredPosition.x = rtl ? -x : x;
      cancel->AnchoredPosition.x = rtl ? x : -x;
    }
  }
  if (engine::Animation* a = Animation(); a && a->Lists("Popup_Show")) a->Play("Popup_Show");
}

void CommonPopupUI::ShowPopup(const std::string& d) {
  desc = d;
  okDel = nullptr;
  cancelDel = nullptr;
  Object().SetActive(true);
  if (SingleOKButton) SingleOKButton->ShowAnim();
  if (OKButton) OKButton->HideImmediatly();
  if (CancelButton) CancelButton->HideImmediatly();
  Open();
}

void CommonPopupUI::ShowPopup(const std::string& d, voidDelNoArg ok, voidDelNoArg cancel) {
  desc = d;
  okDel = std::move(ok);
  cancelDel = std::move(cancel);
  Object().SetActive(true);
  if (OKButton) OKButton->ShowAnim();
  if (CancelButton) CancelButton->ShowAnim();
  if (SingleOKButton) SingleOKButton->HideImmediatly();
  Open();
}

// With no button showing, the box simply closes and neither callback runs.
void CommonPopupUI::Confirm() {
  Bind();
  if (OKButton && OKButton->IsShow()) OKButton->OnButtonClicked();
  else if (SingleOKButton && SingleOKButton->IsShow()) SingleOKButton->OnButtonClicked();
  else ClosePopup();
}

void CommonPopupUI::Cancel() {
  Bind();
  if (CancelButton && CancelButton->IsShow()) CancelButton->OnButtonClicked();
  else if (SingleOKButton && SingleOKButton->IsShow()) SingleOKButton->OnButtonClicked();
  else ClosePopup();
}

void CommonPopupUI::Update() {
  if (!IsShow() || GetEngine().GetTime().FrameCount == openedFrame) return;
  if (GetEngine().GetInput().GetKeyDown(engine::Key::Enter)) Confirm();
}

// Drops the callbacks without calling them; the button handlers do that from their own copies.
void CommonPopupUI::ClosePopup() {
  desc.clear();
  okDel = nullptr;
  cancelDel = nullptr;
  Object().SetActive(false);
  if (leftRightShow) {
    leftRightShow = false;
    if (MainUI* m = MainUI::Instance; m && m->LeftRight()) m->LeftRight()->ShowAnim();
  }
}

}  // namespace jamgrid::ui
