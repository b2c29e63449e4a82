/*
 * Implements the small widgets that screens share, which mostly keep an isShow flag that turns
 * guarded calls into no-ops when nothing would change. The title bar feeds its clips through a
 * queue that Update drains, so state flags run ahead of what is on screen. The message box hides
 * the stage arrows while open and gives them back on closing. The arrows step through GameManager
 * and then recompute which of them may be shown.
 */
#include "ui/SharedWidgets.h"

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

// ---- TitleUI ---------------------------------------------------------------------------------

void TitleUI::Awake() {
  if (!anim) anim = GetComponent<ClipPlayer>();
  isShow = Object().ActiveSelf();
  BaseUI::Awake();
}

void TitleUI::Start() {
  // The token is kept so that OnDestroy can end the subscription; zero stands for no subscription.
  if (LanguageManager* m = LanguageManager::Instance)
    languageToken = m->LanguageChangeEvent.Subscribe([] {
      if (MainUI::Instance) MainUI::Instance->UpdateTitleText();
    });
}

void TitleUI::OnDestroy() {
  if (languageToken && LanguageManager::Instance) LanguageManager::Instance->LanguageChangeEvent.Unsubscribe(languageToken);
  languageToken = 0;
}

// Queued clips count too, so this stays true in the gap between the end of one clip and the Update
// that starts the next.
bool TitleUI::nowAnim() const { return !animationStack.empty() || (anim && anim->IsPlaying()); }

void TitleUI::Start(const std::string& name) {
  played.push_back(name);
  if (anim) anim->Play(name);
}

void TitleUI::PlayAnimation(const std::string& name) {
  const bool playing = anim && anim->IsPlaying();
  // Traced with Title_Show playing and the queue empty: ChangeButton1 is queued, a second
  // ChangeButton1 equals the last entry and is dropped, then ChangeButton2 is queued behind it. A
  // request made while clips still wait is never started directly, even if the player is idle,
  // which keeps the order.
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
    // Copied before pop_front, which destroys the queue's own string.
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

// Leaves the object active after the clip; in this class only HideImmediatly switches it off.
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

// Together with ToGame this moves the bar from list button to back button, each with its own clip;
// ShowListbutton and FromGame lead back. The flag flips at once, so a repeated call queues
// nothing, even if the first clip has not started yet.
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

// Hides the whole bar from its back button state. isShowListButton stays false until ShowAnim or
// ShowImmediatly resets it.
void TitleUI::HideBackButton() {
  if (isShow && !isShowListButton) {
    PlayAnimation(HideBackName);
    isShow = false;
  }
}

// Jumps to the end pose of ChangeButton1 without using the queue, so both flags are set by hand to
// match that pose.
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

// ---- TitleTextUI, SeparatorUI, BasicUI -------------------------------------------------------

void TitleTextUI::ShowAnim() {
  // showCount is static and rises on every call, even one that displays nothing, so only the first
  // call of the run can start the show.
  if (showCount == 0 && !IsShow()) BaseUI::ShowAnim();
  ++showCount;
}

void TitleTextUI::HideAnim() { BaseUI::HideAnim(); }

void SeparatorUI::Awake() {
  isShow = Object().ActiveSelf();
  BaseUI::Awake();
}

void SeparatorUI::ShowAnim() {
  if (isShow) return;
  Object().SetActive(true);
  if (ClipPlayer* a = Animation()) a->Play(SEPARATOR_SHOW);
  isShow = true;
}

void SeparatorUI::HideAnim() {
  if (!isShow) return;
  isShow = false;
  ClipPlayer* a = Animation();
  if (!a) {
    Object().SetActive(false);
    return;
  }
  a->Play(SEPARATOR_HIDE);
  // The pointers go in as parameters, not captures: a coroutine copies its parameters into its
  // frame, whereas captures would die with this temporary lambda at the first suspension.
  StartTask([](ClipPlayer* p, SeparatorUI* self) -> engine::Task {
    co_await WaitClip(p);
    if (!self->isShow) self->Object().SetActive(false);
  }(a, this));
}

void SeparatorUI::ShowImmediatly() {
  Object().SetActive(true);
  if (ClipPlayer* a = Animation()) a->SampleEnd(SEPARATOR_SHOW);
  isShow = true;
}

void SeparatorUI::HideImmediatly() {
  Object().SetActive(false);
  isShow = false;
}

void BasicUI::SetClear(bool clear) {
  if (ClearIcon) ClearIcon->SetActive(clear);
}

// ---- CommonButtonsUI -------------------------------------------------------------------------

template <class F>
void CommonButtonsUI::Each(F f) {
  // Unassigned buttons are skipped, so a screen may leave out any of the five.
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
  if (RankingButton) RankingButton->SetDel([] { PlatformDependent::ShowLeaderBoard(); });
  if (StarButton) StarButton->SetDel([] { PlatformDependent::ShowAchievement(); });
}

void CommonButtonsUI::ShowAnim() {
  Object().SetActive(true);
  Each([](ButtonUI* b) { b->ShowAnim(); });
  isShow = true;
}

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

// ---- CommonPopupUI ---------------------------------------------------------------------------

void CommonPopupUI::Bind() {
  // Open also calls this, so the handlers are in place even if a popup opens before Start; the
  // flag makes the later call a no-op.
  if (bound) return;
  bound = true;
  if (OKButton)
    OKButton->SetDel([this] {
      // ClosePopup clears okDel, so the callback is copied first. It runs after closing, which
      // lets it open another popup without that one being shut straight away.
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
    // Set only when the arrows were really hidden here, so ClosePopup never shows arrows that were
    // already off. A popup opened over another finds them hidden and leaves the flag as it was.
    leftRightShow = true;
    m->LeftRight()->HideAnim();
  }
  Object().SetActive(true);
  SetLabelText(DescText, desc);
  // Right-to-left readers find the answer that goes on at the left.
  if (OKButton && CancelButton) {
    auto* ok = OKButton->Object().GetComponent<engine::RectTransform>();
    auto* cancel = CancelButton->Object().GetComponent<engine::RectTransform>();
    if (ok && cancel) {
      // The absolute value makes repeated opening harmless. With OK at 210, left-to-right gives OK
      // 210 and Cancel -210; reopening right-to-left gives -210 and 210, and switching back
      // restores the first pair. Cancel's own offset is never read.
      const float x = std::fabs(ok->AnchoredPosition.x);
      const bool rtl = LanguageManager::Instance && IsDisplayFormLanguage(LanguageManager::Instance->Language());
      ok->AnchoredPosition.x = rtl ? -x : x;
      cancel->AnchoredPosition.x = rtl ? x : -x;
    }
  }
  if (ClipPlayer* a = Animation(); a && a->Has("Popup_Show")) a->Play("Popup_Show");
}

void CommonPopupUI::ShowPopup(const std::string& d) {
  desc = d;
  // Drops callbacks left from an earlier two-button popup, so HasCancelDel() is false for a plain
  // message.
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
  // Either callback may be empty; the button handlers test it before calling.
  okDel = std::move(ok);
  cancelDel = std::move(cancel);
  Object().SetActive(true);
  if (OKButton) OKButton->ShowAnim();
  if (CancelButton) CancelButton->ShowAnim();
  if (SingleOKButton) SingleOKButton->HideImmediatly();
  Open();
}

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

// ---- IndicatorUI -----------------------------------------------------------------------------

void IndicatorUI::SetDesc(const std::string& desc) { SetLabelText(DescText, desc); }

void IndicatorUI::Update() {
  // The spinner turns while the indicator shows.
  if (engine::SceneObject* spin = Object().FindChild("Spinner")) {
    glm::vec3 e = spin->GetTransform().LocalEulerAngles();
    // One full turn per second whatever the frame rate: a frame of 1/60 s turns it by 6 degrees.
    e.z -= static_cast<float>(GetEngine().GetTime().DeltaTime) * 360.0f;
    spin->GetTransform().SetLocalEulerAngles(e);
  }
}

// ---- LeftRightUI -----------------------------------------------------------------------------

void LeftRightUI::Start() {
  if (!anim) anim = GetComponent<ClipPlayer>();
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
  // Goes through the button's own click, so a key acts like a tap. If both keys go down in one
  // frame, Left wins while its arrow is shown.
  if (in.GetKeyDown(engine::Key::Left) && LeftShown()) LeftObj->OnButtonClicked();
  else if (in.GetKeyDown(engine::Key::Right) && RightShown()) RightObj->OnButtonClicked();
}

void LeftRightUI::ShowAnim() {
  if (isShow) return;
  Object().SetActive(true);
  if (anim) anim->Play("LeftRight_Show");
  isShow = true;
}

void LeftRightUI::HideAnim() {
  if (!isShow) return;
  // Cleared before the clip starts, so Update ignores the arrow keys during the hide animation.
  isShow = false;
  if (!anim) {
    Object().SetActive(false);
    return;
  }
  anim->Play("LeftRight_Hide");
  StartTask([](ClipPlayer* p, LeftRightUI* self) -> engine::Task {
    co_await WaitClip(p);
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
  if (!info || info->mode == GameMode::Tutorial || info->mode == GameMode::Daily) {
    LeftObj->Object().SetActive(false);
    RightObj->Object().SetActive(false);
    return;
  }
  // Both arrows are switched on first because an earlier call may have switched one off; the ends
  // are then trimmed. In a set of 5, index 0 loses the left arrow, index 4 the right, and index 2
  // keeps both. A set of one stage shows neither.
  LeftObj->Object().SetActive(true);
  RightObj->Object().SetActive(true);
  LeftObj->ShowImmediatly();
  RightObj->ShowImmediatly();
  const StageManager* sm = StageManager::Instance();
  // Without a StageManager the count is 0, so the right arrow is hidden for any index from 0 up.
  const int count = sm ? sm->GetStageCount(info->SetName) : 0;
  if (info->StageIdx <= 0) LeftObj->Object().SetActive(false);
  if (info->StageIdx >= count - 1) RightObj->Object().SetActive(false);
}

namespace {
// The arrows of the stage shown after a step; a refused step keeps those of the stage shown.
std::optional<StageInfo> AfterStep(std::optional<StageInfo> moved) {
  if (moved) return moved;
  // An empty result means the step was refused, so the loaded stage is used; with no stage loaded
  // either, Init receives nothing and hides both arrows.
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
