/*
 * Runs the gift popup and builds its scene. In the box state Update refreshes the countdown or the
 * ready look from the reward box; a tap on a ready box credits a draw, moves to the reward state
 * and offers a further draw through an ad. InitBox returns the popup to the box state, which
 * ShowPopup does not do itself. isAnim blocks the buttons while a sequence runs, and isShow tells
 * a closing task whether the popup was opened again. BuildGiftUI creates the parts and hands their
 * pointers to the component.
 */
#include "ui/GiftUI.h"

#include "ui/MainUI.h"

#include "engine/ui/Label.h"
#include "offers/GameAdManager.h"
#include "player/GiftReward.h"
#include "player/UserData.h"
#include "services/AnalyticsManager.h"
#include "session/GameManager.h"
#include "session/GamePlayer.h"
#include "session/FlowServices.h"
#include "ui/FilledImage.h"
#include "ui/PresentButtonUI.h"
#include "ui/ScreenBuilder.h"
#include "ui/UITextLanguage.h"

namespace jamgrid::ui {

namespace {
RewardBox* Box() {
  return UserData::HasInstance() && UserData::Instance().RewardBox ? UserData::Instance().RewardBox.get() : nullptr;
}
std::string Times(int count) { return "x " + std::to_string(count); }
}  // namespace

void GiftUI::Start() { Bind(); }

void GiftUI::Bind() {
  // ShowPopup calls this too, since the popup is built inactive; the flag keeps the language
  // subscription single.
  if (bound) return;
  bound = true;
  if (BoxButton) BoxButton->SetDel([this] { OnClickedBoxButton(); });
  if (BackButton) {
    BackButton->sound = ButtonSound::Cancel;
    BackButton->SetDel([this] { OnClickedBackButton(); });
  }
  if (RewardOKButton) RewardOKButton->SetDel([this] { OnClickedOKButton(); });
  if (RewardMoreFreeButton) RewardMoreFreeButton->SetDel([this] { OnClickedMoreFreeButton(); });
  // Forgetting both cached values makes the next RefreshBox write the text again in the new
  // language.
  if (LanguageManager* m = LanguageManager::Instance)
    languageToken = m->LanguageChangeEvent.Subscribe([this] { wasFull = false; shownTime.clear(); });
}

void GiftUI::OnDestroy() {
  if (languageToken && LanguageManager::Instance) LanguageManager::Instance->LanguageChangeEvent.Unsubscribe(languageToken);
  languageToken = 0;
}

void GiftUI::InitBox() {
  wasFull = false;
  shownTime.clear();
  RefreshBox();
  state = State::box;
}

void GiftUI::Update() {
  if (state == State::box) RefreshBox();
}

void GiftUI::RefreshBox() {
  RewardBox* box = Box();
  // Without a box, -1 falls into the ready branch; OpenBox then ends without a credit.
  const long long remain = box ? box->RemainRewardTime().count() : -1;
  if (remain <= 0) {
    isFull = true;
    if (BoxButton) BoxButton->sound = ButtonSound::OK;
    // The rest is done once per change to ready, not on each frame.
    if (wasFull) return;
    wasFull = true;
    if (GiftGrey) GiftGrey->SetActive(false);
    if (GiftWhite) GiftWhite->Object().SetActive(false);
    if (GiftYellow) GiftYellow->SetActive(true);
    if (GiftYellowAnim && !GiftYellowAnim->IsPlaying(ReadyAnimName)) GiftYellowAnim->Play(ReadyAnimName);
    if (WaitText) WaitText->SetActive(false);
    if (BoxDescText) SetLabelText(BoxDescText, Text(DescStrKey));
    return;
  }
  isFull = false;
  if (BoxButton) BoxButton->sound = ButtonSound::Cancel;
  if (wasFull || (GiftYellow && GiftYellow->ActiveSelf())) {
    wasFull = false;
    if (GiftYellowAnim) GiftYellowAnim->Stop();
  }
  if (GiftGrey) GiftGrey->SetActive(true);
  if (GiftWhite) {
    GiftWhite->Object().SetActive(true);
    const double period = static_cast<double>(RewardBox::RewardPeriod().count());
    // The elapsed share of the period: 900 left of 3600 gives 1 - 0.25 = 0.75. A period of 0
    // counts as full and avoids the division.
    GiftWhite->SetFill(period > 0 ? static_cast<float>(1.0 - remain / period) : 1.0f);
  }
  if (GiftYellow) GiftYellow->SetActive(false);
  if (WaitText) WaitText->SetActive(true);
  const std::string t = RemainTimeText(remain);
  // Update comes here again and again; the label is rewritten when its text changes.
  if (BoxDescText && t != shownTime) {
    shownTime = t;
    SetLabelText(BoxDescText, t);
  }
}

void GiftUI::ShowPopup() {
  if (isShow) return;
  Bind();
  isShow = true;
  Object().SetActive(true);
  if (anim) {
    // Rewinds the pose left by an earlier opening before the show clip plays.
    anim->Sample(Change1AnimName, 0);
    anim->Play(ShowAnimName);
  }
  if (BoxButton) BoxButton->ShowImmediatly();
  if (BackButton) BackButton->ShowImmediatly();
  if (RewardOKButton) RewardOKButton->HideImmediatly();
  if (RewardMoreFreeButton) RewardMoreFreeButton->HideImmediatly();
  AnalyticsManager::Instance().GiftClickEvent(isFull);
}

void GiftUI::HidePopup() {
  if (!isShow) return;
  isShow = false;
  // Before StartTask, or it would stop the hide task too. An opening sequence cut off here leaves
  // isAnim true, and HideTask clears it at its end.
  StopAllTasks();
  StartTask(HideTask(state == State::reward ? Hide2AnimName : HideAnimName));
  const GamePlayer* g = GameManager::Instance ? GameManager::Instance->Game() : nullptr;
  const StageInfo* info = g ? g->GetStageInfo() : nullptr;
  AnalyticsManager::Instance().ScreenEvent("stage_top", info ? info->analyticsKey : "", "");
}

// The clip name is taken by value, so the coroutine holds its own copy whenever it gets to run.
engine::Task GiftUI::HideTask(std::string clip) {
  isAnim = true;
  if (anim) {
    anim->Play(clip);
    co_await WaitClip(anim);
  }
  isAnim = false;
  // Opened again during the clip: it stays active.
  if (!isShow) Object().SetActive(false);
}

void GiftUI::OnClickedBoxButton() {
  if (isAnim || !isShow || state != State::box) return;
  // On a box that isn't ready the same button closes the popup, matching the cancel sound
  // RefreshBox gives it.
  if (isFull) StartTask(OpenBox());
  else HidePopup();
}

void GiftUI::OnClickedBackButton() {
  if (isAnim || !isShow) return;
  HidePopup();
}

void GiftUI::OnClickedOKButton() {
  if (isAnim || !isShow) return;
  HidePopup();
  if (RewardOKButton) RewardOKButton->HideImmediatly();
}

// Two kinds of reward go side by side, a single kind goes to the centre: 2 hints and 0 undos show
// the centre item with the hint icon and "x 2". With neither, all three items are off.
void GiftUI::LayOut(const Display& d, int hint, int undo) {
  const bool both = hint > 0 && undo > 0;
  const bool one = (hint > 0) != (undo > 0);
  if (d.hint) d.hint->SetActive(both);
  if (d.undo) d.undo->SetActive(both);
  if (d.center) d.center->SetActive(one);
  if (both) {
    if (d.hintCount) SetLabelText(d.hintCount, Times(hint));
    if (d.undoCount) SetLabelText(d.undoCount, Times(undo));
  } else if (one) {
    if (d.centerHint) d.centerHint->SetActive(hint > 0);
    if (d.centerUndo) d.centerUndo->SetActive(undo > 0);
    if (d.centerCount) SetLabelText(d.centerCount, Times(hint > 0 ? hint : undo));
  }
}

engine::Task GiftUI::OpenBox() {
  RewardBox* box = Box();
  // OpenReward decides whether the box may be opened; on false nothing is drawn or credited.
  if (!box || !box->OpenReward()) co_return;
  isAnim = true;
  // Credited before the first clip: HidePopup stops running tasks, and a credit placed after a
  // wait could be lost.
  const GiftCredit credit = CreditReward(UserData::Instance(), box->PickReward(), false);
  LayOut({HintObj, UndoObj, CenterObj, CenterHintIcon, CenterUndoIcon, HintCountText, UndoCountText, CenterCountText},
         credit.hint, credit.undo);
  // From here Update leaves the box alone, so the countdown look can't return during the clip, and
  // HidePopup picks the second hide clip.
  state = State::reward;
  if (GiftYellowAnim) GiftYellowAnim->Stop();
  if (BoxButton) BoxButton->HideImmediatly();
  if (anim) {
    anim->Play(Change1AnimName);
    co_await WaitClip(anim);
  }
  if (RewardOKButton) RewardOKButton->HideImmediatly();
  if (RewardMoreFreeButton) RewardMoreFreeButton->HideImmediatly();
  if (anim) anim->Play(Change2AnimName);
  FlowServices::Instance().PlayGameClear();
  if (anim) co_await WaitClip(anim);
  // The OK button stays hidden until the additional draw is done; the back button can close the
  // popup before that.
  if (RewardMoreFreeButton) {
    RewardMoreFreeButton->ShowAnim();
    RewardMoreFreeButton->SetShine(true);
  }
  isAnim = false;
}

void GiftUI::OnClickedMoreFreeButton() {
  if (isAnim || !isShow || state != State::reward) return;
  AnalyticsManager::Instance().GiftMoreEvent();
  // The additional draw hangs on the callback handed to the ad manager. Without a manager the
  // click is recorded and nothing else happens.
  if (GameAdManager* gate = GameAdManager::Instance())
    gate->ShowAdVideo("GIFT_MORE", "GIFT", "double_gift", "", "", [this] { OpenBoxMore(); });
}

void GiftUI::OpenBoxMore() { StartTask(OpenBoxMoreTask()); }

engine::Task GiftUI::OpenBoxMoreTask() {
  RewardBox* box = Box();
  if (!box) co_return;
  isAnim = true;
  // Hidden first: the state is still reward, so the button would accept another press once isAnim
  // clears.
  if (RewardMoreFreeButton) RewardMoreFreeButton->HideImmediatly();
  // The additional draw leaves the box's timer alone.
  const GiftCredit credit = CreditReward(UserData::Instance(), box->PickReward(), true);
  // Fills the second row; the first draw's items stay as they were.
  LayOut({AdHintObj, AdUndoObj, AdCenterObj, AdCenterHintIcon, AdCenterUndoIcon, AdHintCountText, AdUndoCountText,
          AdCenterCountText},
         credit.hint, credit.undo);
  if (anim) anim->Play(Change3AnimName);
  FlowServices::Instance().PlayGameClear();
  if (anim) co_await WaitClip(anim);
  if (RewardOKButton) RewardOKButton->ShowAnim();
  isAnim = false;
}

// ---- layout ----------------------------------------------------------------------------------

using namespace layout;

namespace {

// One reward item: an icon on a light disc and its count under it.
SceneObject* RewardItem(Builder& b, SceneObject* parent, const std::string& name, vec2 pos, const std::string& icon,
                        engine::Label** count) {
  SceneObject* o = b.At(parent, name, {0.5f, 0.5f}, pos, {240, 250});
  SceneObject* disc = b.At(o, "Disc", {0.5f, 1}, {0, -85}, {170, 170});
  // A radius of 85, half of the side of 170, makes the square a circle.
  b.Rounded(disc, vec4(1, 1, 1, 0.95f), vec4(0.92f, 0.94f, 1, 0.95f), 85);
  b.Icon(disc, "Icon", icon, {0.5f, 0.5f}, {0, 0}, 100, PINK_BOTTOM);
  *count = b.TextNode(o, "Count", {0.5f, 0}, {0, 36}, {240, 70}, "", 54, WHITE, true);
  return o;
}

// A draw's display: hint and undo side by side, or one of them in the centre.
void BuildDisplay(Builder& b, SceneObject* row, SceneObject** hint, SceneObject** undo, SceneObject** center,
                  SceneObject** centerHint, SceneObject** centerUndo, engine::Label** hintCount,
                  engine::Label** undoCount, engine::Label** centerCount) {
  *hint = RewardItem(b, row, "Hint", {-150, 0}, "icon_hint", hintCount);
  *undo = RewardItem(b, row, "Undo", {150, 0}, "icon_undo", undoCount);
  *center = RewardItem(b, row, "Center", {0, 0}, "icon_hint", centerCount);
  // The centre item gets both icons on the same spot, and LayOut shows one of them. FindChild
  // relies on the names "Disc" and "Icon" that RewardItem gives, so they must change together.
  SceneObject* disc = (*center)->FindChild("Disc");
  *centerHint = disc->FindChild("Icon");
  (*centerHint)->SetName("HintIcon");
  *centerUndo = &b.Icon(disc, "UndoIcon", "icon_undo", {0.5f, 0.5f}, {0, 0}, 100, PINK_BOTTOM)->Object();
  // Off until LayOut knows the draw.
  for (SceneObject* o : {*hint, *undo, *center}) o->SetActive(false);
}

}  // namespace

// Builds the whole popup under fullscreen, fills the component's pointers and returns it inactive;
// ShowPopup switches it on.
GiftUI* BuildGiftUI(Builder& b, SceneObject* fullscreen) {
  SceneObject* root = b.Fill(fullscreen, "GiftUI");
  b.Rounded(root, DIM, DIM, 0, true);
  auto* g = root->AddComponent<GiftUI>();
  g->anim = b.Clips(root, {GiftUI::ShowAnimName, GiftUI::HideAnimName, GiftUI::Hide2AnimName, GiftUI::Change1AnimName,
                           GiftUI::Change2AnimName, GiftUI::Change3AnimName});
  SceneObject* safe = b.Fill(root, "Safe");
  safe->AddComponent<engine::SafeAreaFitter>();
  SceneObject* card = b.At(safe, "Card", {0.5f, 0.5f}, {0, 0}, {900, 1240});
  // Opaque: the menu buttons under the popup must not show through it.
  b.Rounded(card, vec4(0.16f, 0.17f, 0.32f, 1.0f), vec4(0.09f, 0.1f, 0.2f, 1.0f), 70);
  b.TextNode(card, "Title", {0.5f, 1}, {0, -95}, {680, 90}, "GIFT_TITLE", 62, WHITE, true);
  Builder::ButtonStyle close = b.Round("icon_close");
  close.top = close.bottom = vec4(1, 1, 1, 0.9f);
  g->BackButton = b.Button(card, "BackButton", {1, 1}, {-85, -85}, {110, 110}, close, ButtonSound::Cancel);

  // The box state: the box (tap to open) and its countdown.
  SceneObject* boxState = b.Fill(card, "BoxState");
  Builder::ButtonStyle plain;
  plain.top = plain.bottom = vec4(1, 1, 1, 0.06f);
  plain.radius = 80;
  plain.effect = true;
  g->BoxButton = b.Button(boxState, "BoxButton", {0.5f, 0.5f}, {0, 110}, {520, 520}, plain);
  // The grey, white and yellow boxes share this 420 square, so a switch between them doesn't move
  // the picture.
  SceneObject* boxArt = b.At(g->BoxButton->ControlObject(), "Box", {0.5f, 0.5f}, {0, 0}, {420, 420});
  g->GiftGrey = &b.Icon(boxArt, "GiftGrey", "gift_box", {0.5f, 0.5f}, {0, 0}, 420, vec4(1, 1, 1, 0.22f))->Object();
  SceneObject* white = b.Fill(boxArt, "GiftWhite");
  g->GiftWhite = white->AddComponent<FilledImage>();
  SceneObject* mask = b.Fill(white, "Mask");
  mask->AddComponent<engine::RectMask>();
  mask->AddComponent<engine::Image>()->Color = vec4(1, 1, 1, 0);
  // The image has a fixed size and hangs on the mask's bottom edge; were it stretched with the
  // mask, a growing fill would distort the box instead of uncovering it.
  SceneObject* full = b.Node(mask, "Full", {0.5f, 0}, {0.5f, 0}, {0, 0}, {420, 420}, {0.5f, 0});
  auto* img = full->AddComponent<engine::Image>();
  img->SpriteName = "gift_box";
  img->RaycastTarget = false;
  g->GiftWhite->mask = mask->GetComponent<engine::RectTransform>();
  SceneObject* yellow = b.Fill(boxArt, "GiftYellow");
  b.Icon(yellow, "Box", "gift_box", {0.5f, 0.5f}, {0, 0}, 420, GOLD);
  b.Icon(yellow, "Ribbon", "gift_ribbon", {0.5f, 0.5f}, {0, 0}, 420, PINK_BOTTOM);
  g->GiftYellowAnim = b.Clips(yellow, {GiftUI::ReadyAnimName});
  g->GiftYellow = yellow;
  // RefreshBox switches it on when the box is ready.
  yellow->SetActive(false);
  SceneObject* wait = b.Node(boxState, "Wait", {0.5f, 0}, {0.5f, 0}, {0, 330}, {760, 70});
  b.Text(wait, GiftUI::WaitStrKey, 44, vec4(1, 1, 1, 0.75f), true);
  g->WaitText = wait;
  SceneObject* desc = b.Node(boxState, "Desc", {0.5f, 0}, {0.5f, 0}, {0, 190}, {780, 190});
  g->BoxDescText = b.Text(desc, "", 56, WHITE, true, engine::TextAlignH::Center, engine::TextAlignV::Middle, true);

  // The reward state: the first draw, then the free one under it.
  SceneObject* reward = b.Fill(card, "RewardState");
  b.TextNode(reward, "RewardTitle", {0.5f, 1}, {0, -210}, {760, 80}, "GIFT_REWARD_TITLE", 50, GOLD, true);
  SceneObject* first = b.At(reward, "First", {0.5f, 0.5f}, {0, 200}, {760, 260});
  BuildDisplay(b, first, &g->HintObj, &g->UndoObj, &g->CenterObj, &g->CenterHintIcon, &g->CenterUndoIcon,
               &g->HintCountText, &g->UndoCountText, &g->CenterCountText);
  SceneObject* second = b.At(reward, "Second", {0.5f, 0.5f}, {0, -90}, {760, 260});
  BuildDisplay(b, second, &g->AdHintObj, &g->AdUndoObj, &g->AdCenterObj, &g->AdCenterHintIcon, &g->AdCenterUndoIcon,
               &g->AdHintCountText, &g->AdUndoCountText, &g->AdCenterCountText);
  Builder::ButtonStyle more = b.Pill("GIFT_MORE_FREE", true, "icon_gift");
  more.labelSize = 42;
  g->RewardMoreFreeButton = b.Button(reward, "MoreFreeButton", {0.5f, 0}, {0, 150}, {620, 140}, more);
  Builder::ButtonStyle ok = b.Pill("POPUP_OK", true);
  // Same place as the free button: OpenBoxMoreTask hides that one before it shows this.
  g->RewardOKButton = b.Button(reward, "OKButton", {0.5f, 0}, {0, 150}, {440, 140}, ok);
  reward->SetActive(false);
  root->SetActive(false);
  return g;
}

bool GiftUI::AnswerBack(MainUI&) {
  if (!IsShow()) return false;
  // During a sequence the key still counts as answered, but the popup stays open.
  if (!IsAnim()) HidePopup();
  return true;
}

}  // namespace jamgrid::ui
