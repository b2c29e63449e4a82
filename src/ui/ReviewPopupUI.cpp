/*
 * Shows the review prompt's dialog and passes the player's answer back. Awake gives the manager a
 * function that calls Show, which fills the labels and keeps the callback. Each button then ends
 * in Close, which hides the popup, opens the page for Rate and hands over the answer.
 */
#include "ui/ReviewPopupUI.h"

#include "engine/core/SceneObject.h"
#include "engine/platform/UrlOpener.h"
#include "engine/ui/Label.h"
#include "ui/UITextLanguage.h"

namespace jamgrid::ui {

using ReviewAnswer = ReviewPopupManager::Answer;

namespace {
engine::Label* ButtonLabel(ButtonUI* b) {
  engine::SceneObject* o = b ? b->Object().FindChild("Control/Label") : nullptr;
  return o ? o->GetComponent<engine::Label>() : nullptr;
}
}  // namespace

void ReviewPopupUI::Awake() {
  BaseUI::Awake();
  ReviewPopupManager::SetShowDialog([this](const ReviewPopupManager::Dialog& d, std::function<void(ReviewAnswer)> a) {
    Show(d, std::move(a));
  });
}

// The function set in Awake captures a bare this, so it must not outlive the object.
void ReviewPopupUI::OnDestroy() { ReviewPopupManager::SetShowDialog(nullptr); }

void ReviewPopupUI::Start() { Bind(); }

void ReviewPopupUI::Bind() {
  if (bound) return;
  bound = true;
  if (OkButton) OkButton->SetDel([this] { Close(ReviewAnswer::Rate); });
  if (NoButton) NoButton->SetDel([this] { Close(ReviewAnswer::No); });
  if (LaterButton) LaterButton->SetDel([this] { Close(ReviewAnswer::Later); });
  if (CloseButton) CloseButton->SetDel([this] { Close(ReviewAnswer::Dismiss); });
}

void ReviewPopupUI::Show(const ReviewPopupManager::Dialog& d, std::function<void(ReviewAnswer)> a) {
  // Show can run before Start, so it wires the buttons itself; bound turns the later call into a
  // no-op.
  Bind();
  dialog = d;
  answered = std::move(a);
  Object().SetActive(true);
  SetLabelText(TitleText, dialog.title);
  SetLabelText(BodyText, dialog.body);
  SetLabelText(ButtonLabel(OkButton), dialog.ok);
  SetLabelText(ButtonLabel(NoButton), dialog.no);
  SetLabelText(ButtonLabel(LaterButton), dialog.later);
  for (ButtonUI* b : {OkButton, NoButton, LaterButton, CloseButton})
    if (b) b->ShowAnim();
  if (engine::Animation* a = Animation(); a && a->Lists("Popup_Show")) a->Play("Popup_Show");
}

void ReviewPopupUI::Close(ReviewPopupManager::Answer answer) {
  if (!Object().ActiveSelf()) return;
  // Hidden before the callback runs; done later, this would also hide a dialog shown from inside
  // it.
  Object().SetActive(false);
  if (answer == ReviewAnswer::Rate) engine::OpenURL(dialog.url);
  // Taken first: the answer may show the dialog again (a later milestone) from inside.
  auto done = std::move(answered);
  // A moved-from function has an unspecified state, hence the explicit null.
  answered = nullptr;
  if (done) done(answer);
}

}  // namespace jamgrid::ui
