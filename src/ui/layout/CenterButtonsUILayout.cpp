// The stage top's middle: the play button over the mode switch and the daily button.
#include "ui/CenterButtonsUI.h"
#include "ui/layout/ScreenBuilders.h"

namespace jamgrid::ui::layout {
namespace {

const struct {
  Place root = Pin({0.5f, 0}, {0, 520}, {900, 420});
  Place play = Pin({0.5f, 1}, {0, -120}, {220, 220});
  float playIconSize = 120;
  Place mode = Pin({0.5f, 0}, {-215, 70}, {450, 116});
  Place daily = Pin({0.5f, 0}, {245, 70}, {390, 116});
  float labelSize = 40;
  // The Basic icon takes the place of the mode button's own icon.
  vec2 basicIconAt{-450 / 2.0f + 116 / 2.0f + 10, 0};
  float basicIconSize = 58;
  Place lock = Pin({1, 0.5f}, {-44, 0}, {44, 44});
} kCenterButtons{};

}  // namespace

CenterButtonsUI* BuildCenterButtons(Builder& b, SceneObject* column) {
  SceneObject* root = b.Node(column, "CenterButtons", kCenterButtons.root);
  auto* c = root->AddComponent<CenterButtonsUI>();
  Builder::ButtonStyle play = b.Round("icon_play", true);
  play.iconSize = kCenterButtons.playIconSize;
  c->PlayButton = b.Button(root, "PlayButton", kCenterButtons.play, play);
  Builder::ButtonStyle mode = b.Pill("SELECT_PUZZLE_CHALLENGE_MODE", false, "icon_star");
  mode.labelSize = kCenterButtons.labelSize;
  mode.iconColor = vec4(0.95f, 0.66f, 0.1f, 1);
  c->ModeButton = b.Button(root, "ModeButton", kCenterButtons.mode, mode);
  c->ModeText = LabelOf(c->ModeButton->Object().FindChild("Control/Label"));
  // The icon names the mode the button switches to.
  SceneObject* modeControl = c->ModeButton->ControlObject();
  c->ModeIconChallenge = modeControl->FindChild("Icon");
  c->ModeIconBasic = &b.Icon(modeControl, "IconBasic", "icon_grid", {0.5f, 0.5f}, kCenterButtons.basicIconAt,
                             kCenterButtons.basicIconSize, INK)->Object();
  Builder::ButtonStyle daily = b.Pill("MODE_DAILY", false, "icon_play");
  daily.labelSize = kCenterButtons.labelSize;
  c->DailyButton = b.Button(root, "DailyButton", kCenterButtons.daily, daily);
  c->DailyText = LabelOf(c->DailyButton->Object().FindChild("Control/Label"));
  const Place& lock = kCenterButtons.lock;
  c->DailyLockIcon = &b.Icon(c->DailyButton->ControlObject(), "Lock", "icon_lock", lock.anchorMin, lock.pos, lock.size.x,
                             vec4(0, 0, 0, 0.45f))->Object();
  return c;
}

}  // namespace jamgrid::ui::layout
