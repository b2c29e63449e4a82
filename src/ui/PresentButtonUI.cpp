/*
 * Dresses an existing gift button with a box that fills while the player's reward box refills.
 * BuildPresentButton makes the widgets and hands their pointers to the component, and from then on
 * each Update polls the box through ReadBox and moves between a waiting look and a ready look.
 * isGet records that the ready look is applied, so its widgets are set once and not on each frame.
 * Clicks go on to MainUI, which shows the gift.
 */
#include "ui/PresentButtonUI.h"

#include <cstdio>

#include "engine/ui/Label.h"
#include "player/RewardBox.h"
#include "player/UserData.h"
#include "ui/BackdropWidgets.h"
#include "ui/FilledImage.h"
#include "ui/MainUI.h"
#include "ui/ScreenBuilder.h"
#include "ui/UITextLanguage.h"

namespace jamgrid::ui {

// Drops the part second and leaves the hours uncapped: 3,725,999 ms is 3725 s and gives "1:02:05",
// while 25 hours gives "25:00:00". The last 999 ms of a wait read "0:00:00".
std::string RemainTimeText(long long ms) {
  if (ms < 0) ms = 0;
  const long long total = ms / 1000;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", total / 3600, (total / 60) % 60, total % 60);
  return buf;
}

namespace {
// The box's state for the screens: the remaining span (<= 0: full) and the fill of the wait.
struct BoxState {
  // The defaults stand for a full box, so with no user data or no reward box the button takes the
  // ready look.
  long long remainMs = -1;
  float fill = 1;
};
BoxState ReadBox() {
  BoxState s;
  if (!UserData::HasInstance() || !UserData::Instance().RewardBox) return s;
  const RewardBox& box = *UserData::Instance().RewardBox;
  s.remainMs = box.RemainRewardTime().count();
  const double period = static_cast<double>(RewardBox::RewardPeriod().count());
  // The fill is the share of the wait already over: with a quarter of the period left it is 0.75.
  // Testing the period first keeps a zero period out of the division.
  s.fill = s.remainMs <= 0 || period <= 0 ? 1.0f : static_cast<float>(1.0 - s.remainMs / period);
  return s;
}
}  // namespace

// button must be set before this runs, because bound is set even without one and a later call
// returns at once.
void PresentButtonUI::Start() {
  if (bound) return;
  bound = true;
  if (button) button->SetDel([this] { OnClicked(); });
  // Clearing isGet makes the next Refresh of a full box run the ready branch again, which writes
  // its text in the new language. The countdown is only digits and needs no such step.
  if (LanguageManager* m = LanguageManager::Instance)
    languageToken = m->LanguageChangeEvent.Subscribe([this] { isGet = false; });
}

// The subscribed handler holds this component's pointer, so it must be dropped before the
// component goes. A token of 0 means there is no subscription.
void PresentButtonUI::OnDestroy() {
  if (languageToken && LanguageManager::Instance) LanguageManager::Instance->LanguageChangeEvent.Unsubscribe(languageToken);
  languageToken = 0;
}

void PresentButtonUI::OnClicked() {
  // The button plays the OK sound itself.
  if (MainUI::Instance) MainUI::Instance->ShowGift();
}

void PresentButtonUI::Update() { Refresh(); }

void PresentButtonUI::Refresh() {
  const BoxState s = ReadBox();
  if (s.remainMs <= 0) {
    if (isGet) return;
    isGet = true;
    if (GiftGrey) GiftGrey->SetActive(false);
    if (GiftWhite) GiftWhite->Object().SetActive(false);
    if (GiftYellow) GiftYellow->SetActive(true);
    if (noticeIcon) noticeIcon->SetActive(true);
    // Forgetting the last countdown text makes the next wait write its first time over the "get"
    // text, even if the digits are the same.
    shownTime.clear();
    if (TimeText) SetLabelText(TimeText, Text(GetStrKey));
    if (effectAnim && !effectAnim->IsPlaying(ClickMeAnimName)) effectAnim->Play(ClickMeAnimName);
    return;
  }
  // The yellow box is tested too because a language change may have cleared isGet while the ready
  // look was still on screen.
  if (isGet || (GiftYellow && GiftYellow->ActiveSelf())) {
    isGet = false;
    if (GiftGrey) GiftGrey->SetActive(true);
    if (GiftWhite) GiftWhite->Object().SetActive(true);
    if (GiftYellow) GiftYellow->SetActive(false);
    if (noticeIcon) noticeIcon->SetActive(false);
    if (effectAnim) {
      effectAnim->Stop();
      // Stopping alone would leave the box in the middle of its movement; sampling at 0 puts it in
      // the clip's starting pose.
      effectAnim->Sample(ClickMeAnimName, 0);
    }
  }
  if (GiftWhite) GiftWhite->SetFill(s.fill);
  const std::string t = RemainTimeText(s.remainMs);
  // The text is set only when the shown second changes, although Refresh runs on each Update.
  if (TimeText && t != shownTime) {
    shownTime = t;
    SetLabelText(TimeText, t);
  }
}

bool PresentButtonUI::IsShow() const { return button && button->IsShow(); }
void PresentButtonUI::ShowAnim() {
  if (button) button->ShowAnim();
  isShow = true;
}
void PresentButtonUI::HideAnim() {
  if (button) button->HideAnim();
  isShow = false;
}
void PresentButtonUI::ShowImmediatly() {
  if (button) button->ShowImmediatly();
  isShow = true;
}
void PresentButtonUI::HideImmediatly() {
  if (button) button->HideImmediatly();
  isShow = false;
}

using namespace layout;

// giftButton must not be null and needs a control object, since both are used unchecked.
PresentButtonUI* BuildPresentButton(Builder& b, ButtonUI* giftButton) {
  SceneObject* control = giftButton->ControlObject();
  // The plain gift icon gives way to the filling box.
  if (SceneObject* icon = control->FindChild("Icon")) icon->SetActive(false);
  auto* p = giftButton->Object().AddComponent<PresentButtonUI>();
  p->button = giftButton;
  p->buttonAnim = giftButton->GetComponent<engine::Animation>();
  SceneObject* box = b.At(control, "Gift", {0.5f, 0.5f}, {0, 0}, {78, 78});
  p->effectAnim = b.Clips(box, {PresentButtonUI::ClickMeAnimName});
  engine::Image* grey = b.Icon(box, "GiftGrey", "gift_box", {0.5f, 0.5f}, {0, 0}, 78, vec4(INK.r, INK.g, INK.b, 0.25f));
  grey->Object().AddComponent<UIColorFromBackground>();
  p->GiftGrey = &grey->Object();
  // The white box shows up to the fill level from the bottom.
  SceneObject* white = b.Fill(box, "GiftWhite");
  auto* fill = white->AddComponent<FilledImage>();
  SceneObject* mask = b.Fill(white, "Mask");
  mask->AddComponent<engine::RectMask>();
  mask->AddComponent<engine::Image>()->Color = vec4(1, 1, 1, 0);
  // Full has a fixed size and hangs on the mask's bottom edge, so a change in the mask's height
  // cuts the picture instead of stretching it.
  SceneObject* full = b.Node(mask, "Full", {0.5f, 0}, {0.5f, 0}, {0, 0}, {78, 78}, {0.5f, 0});
  auto* img = full->AddComponent<engine::Image>();
  img->SpriteName = "gift_box";
  img->Color = INK;
  img->RaycastTarget = false;
  full->AddComponent<UIColorFromBackground>();
  fill->mask = mask->GetComponent<engine::RectTransform>();
  p->GiftWhite = fill;
  SceneObject* yellow = b.Fill(box, "GiftYellow");
  b.Icon(yellow, "Box", "gift_box", {0.5f, 0.5f}, {0, 0}, 78, GOLD);
  b.Icon(yellow, "Ribbon", "gift_ribbon", {0.5f, 0.5f}, {0, 0}, 78, PINK_BOTTOM);
  // The yellow box and the notice start hidden, matching isGet being false; the first Refresh of a
  // full box turns them on.
  yellow->SetActive(false);
  p->GiftYellow = yellow;
  SceneObject* notice = b.At(control, "Notice", {1, 1}, {-16, -16}, {40, 40});
  b.Rounded(notice, PINK_TOP, PINK_BOTTOM, 20);
  notice->SetActive(false);
  p->noticeIcon = notice;
  // Below the button, clear of its circle, on a dark pill so it reads over any skin.
  SceneObject* pill = b.Node(control, "TimePill", {0.5f, 0}, {0.5f, 0}, {0, -6}, {170, 44}, {0.5f, 1});
  b.Rounded(pill, PANEL, PANEL, 25);
  p->TimeText = b.Text(b.Fill(pill, "Time", {10, 2}), "", 30, WHITE, true);
  return p;
}

}  // namespace jamgrid::ui
