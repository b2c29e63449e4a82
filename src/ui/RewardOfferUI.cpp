/*
 * Drives the skin offer's panel and two buttons through the hooks of its base class, and builds
 * their objects. ResetButtons wires and hides the buttons, the two Show methods bring in the panel
 * with the first button and then the second, and HideButtons sends all of it away. The panel is
 * switched off only after its hide clip has ended.
 */
#include "ui/RewardOfferUI.h"

#include "ui/CollectionUI.h"
#include "ui/MainUI.h"
#include "ui/ScreenBuilder.h"

namespace jamgrid::ui {

void RewardOfferUI::Start() {
  if (bound) return;
  bound = true;
  if (ChangeSkinButton) ChangeSkinButton->SetDel([this] { OnClickedChangeSkinButton(); });
  if (NothxButton) {
    NothxButton->sound = ButtonSound::Cancel;
    NothxButton->SetDel([this] { OnClickedNothxButton(); });
  }
}

void RewardOfferUI::ResetButtons() {
  // Called by hand so the buttons are wired even if the engine has not run Start yet; bound stops
  // a second wiring.
  Start();
  if (ChangeSkinButton) ChangeSkinButton->HideImmediatly();
  if (NothxButton) NothxButton->HideImmediatly();
}

void RewardOfferUI::ShowChangeSkinButton() {
  if (Panel) Panel->SetActive(true);
  if (anim) anim->Play(ShowAnimName);
  if (ChangeSkinButton) {
    ChangeSkinButton->ShowAnim();
    ChangeSkinButton->SetShine(true);
  }
}

void RewardOfferUI::ShowNothxButton() {
  if (NothxButton) NothxButton->ShowAnim();
}

void RewardOfferUI::HideButtons() {
  if (ChangeSkinButton) ChangeSkinButton->HideAnim();
  if (NothxButton) NothxButton->HideAnim();
  StartTask(HidePanel());
}

engine::Task RewardOfferUI::HidePanel() {
  if (anim) {
    anim->Play(HideAnimName);
    co_await WaitClip(anim);
  }
  // Tested after the wait: if isShow has been set again while the clip ran, the panel stays
  // active. Without an animation the panel goes at once.
  if (!isShow && Panel) Panel->SetActive(false);
}

void RewardOfferUI::OpenCollection() {
  MainUI* main = MainUI::Instance;
  if (main) main->ShowCollection();
  // Should the skins screen refuse to open now, the result's buttons must not stay away.
  if (!main || !main->Collection || !main->Collection->IsShow()) {
    isComplete = true;
  }
}

using namespace layout;

RewardOfferUI* BuildRewardOfferUI(Builder& b, SceneObject* column) {
  // The coin counter (low in the column) shows inside the panel, between the line and the buttons.
  SceneObject* root = b.Node(column, "ShowRewardAdUI", {0.5f, 0}, {0.5f, 0}, {0, 300}, {960, 540});
  auto* r = root->AddComponent<RewardOfferUI>();
  // The clips sit on the root, which stays active when the panel is switched off. The buttons are
  // the root's children too, so they need their own hiding.
  r->anim = b.Clips(root, {RewardOfferUI::ShowAnimName, RewardOfferUI::HideAnimName});
  SceneObject* panel = b.Fill(root, "Panel");
  b.Rounded(panel, PANEL, PANEL, 60);
  GroupOf(*panel).Alpha = 0;
  panel->SetActive(false);
  r->Panel = panel;
  b.Icon(panel, "Icon", "icon_cube", {0, 1}, {100, -90}, 96, GOLD);
  // The size adds to the anchors' span: 960 - 300 gives 660 units, centred at 480 + 60 = 540. The
  // text runs from 210 to 870, clear of the icon, which ends at 148.
  SceneObject* text = b.Node(panel, "Text", {0, 1}, {1, 1}, {60, -90}, {-300, 150});
  b.Text(text, "REWARD_SKIN_OFFER", 44, WHITE, true, engine::TextAlignH::Center, engine::TextAlignV::Middle, true);
  Builder::ButtonStyle no = b.Pill("REWARD_NO_THANKS", false);
  no.labelSize = 40;
  r->NothxButton = b.Button(root, "NothxButton", {0.5f, 0}, {-235, 105}, {420, 130}, no, ButtonSound::Cancel);
  Builder::ButtonStyle change = b.Pill("REWARD_CHANGE_SKIN", true, "icon_cube");
  change.labelSize = 40;
  r->ChangeSkinButton = b.Button(root, "ChangeSkinButton", {0.5f, 0}, {235, 105}, {420, 130}, change);
  r->ChangeSkinButton->ControlObject()->SetActive(false);
  r->NothxButton->ControlObject()->SetActive(false);
  return r;
}

}  // namespace jamgrid::ui
