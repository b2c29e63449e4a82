#include "ui/CenterButtonsUI.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Label.h"
#include "player/UserData.h"
#include "session/GameManager.h"
#include "ui/MainUI.h"
#include "ui/UITextLanguage.h"

namespace jamgrid::ui {

void CenterButtonsUI::Start() {
  if (bound) return;
  bound = true;
  if (PlayButton) PlayButton->SetDel([this] { OnClickedPlayButton(); });
  if (ModeButton) ModeButton->SetDel([this] { OnClickedModeButton(); });
}

void CenterButtonsUI::SetInfo(const StageInfo& i) {
  info = i;
  state = i.mode == GameMode::Challenge ? State::Challenge : i.mode == GameMode::Daily ? State::Daily : State::Basic;
  Refresh();
}

void CenterButtonsUI::Refresh() {
  const bool tutorial = info && info->mode == GameMode::Tutorial;
  if (ModeButton) ModeButton->Object().SetActive(!tutorial && state != State::Daily);
  if (ModeIconBasic) ModeIconBasic->SetActive(state == State::Challenge);
  if (ModeIconChallenge) ModeIconChallenge->SetActive(state != State::Challenge);
  if (ModeText)
    if (auto* l = ModeText->Object().GetComponent<UITextLanguage>())
      l->SetKey(state == State::Challenge ? "SELECT_PUZZLE_BASIC_MODE" : "SELECT_PUZZLE_CHALLENGE_MODE");
}

void CenterButtonsUI::ShowAnim() {
  if (isShow) return;
  isShow = true;
  Object().SetActive(true);
  Refresh();
  if (PlayButton) PlayButton->ShowAnim();
  if (ModeButton && ModeButton->Object().ActiveSelf()) ModeButton->ShowAnim();
}

void CenterButtonsUI::HideAnim() {
  if (!isShow) return;
  isShow = false;
  if (PlayButton) PlayButton->HideAnim();
  if (ModeButton && ModeButton->Object().ActiveSelf()) ModeButton->HideAnim();
}

void CenterButtonsUI::ShowImmediatly() {
  isShow = true;
  Object().SetActive(true);
  Refresh();
  if (PlayButton) PlayButton->ShowImmediatly();
  if (ModeButton && ModeButton->Object().ActiveSelf()) ModeButton->ShowImmediatly();
}

void CenterButtonsUI::HideImmediatly() {
  isShow = false;
  if (PlayButton) PlayButton->HideImmediatly();
  if (ModeButton) ModeButton->HideImmediatly();
}

void CenterButtonsUI::OnClickedPlayButton() {
  if (MainUI::Instance) MainUI::Instance->Play();
}

void CenterButtonsUI::OnClickedModeButton() {
  MainUI* m = MainUI::Instance;
  GameManager* gm = GameManager::Instance;
  if (!m || !gm || !m->IsButtonPossible() || !isShow) return;
  if (state == State::Challenge) gm->LoadBasic(true);
  else gm->LoadChallenge();
}

}  // namespace jamgrid::ui
