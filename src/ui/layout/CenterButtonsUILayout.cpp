// The stage top's row of mode buttons: Daily, Basic (play) and Challenge, with the lock and the
// replay button that take the daily place. All stand in the middle of the row: the row clips give
// each its place (left, centre, right) and size.
#include <string>

#include "ui/CenterButtonsUI.h"
#include "ui/layout/ScreenBuilders.h"

namespace jamgrid::ui::layout {
namespace {

const struct {
  Place root = Pin({0.5f, 0}, {0, 520}, {1000, 420});
  Place button = Pin({0.5f, 0.5f}, {0, 40}, {220, 220});
  float iconSize = 118;
  Place caption = Pin({0.5f, 0}, {0, -62}, {420, 84});
  float captionSize = 60;
  Place badge = Pin({1, 1}, {-30, -30}, {54, 54});
  Place timeAttack = Pin({0.5f, 1}, {0, 40}, {300, 64});
  Place lockNeed = Pin({0.5f, 0}, {0, 8}, {120, 64});
  Place resetLabel = Pin({0.5f, 0}, {0, -62}, {360, 76});
  Place resetPlay = Pin({0.5f, 0.5f}, {0, -50}, {54, 54});
  Place adMark = Pin({0, 1}, {30, -30}, {54, 54});
  vec2 playMarkAt{10, 0};
  vec4 dailyBlue{0.25f, 0.55f, 0.95f, 1};
  vec4 challengeGold{0.95f, 0.66f, 0.1f, 1};
} kCenterButtons{};

ButtonUI* RowButton(Builder& b, SceneObject* root, const std::string& name, const std::string& icon, vec4 iconColor,
                    const char* captionKey, engine::Label** caption) {
  const auto& k = kCenterButtons;
  Builder::ButtonStyle st = b.Round(icon);
  st.iconSize = k.iconSize;
  st.iconColor = iconColor;
  ButtonUI* button = b.Button(root, name, k.button, st);
  SceneObject* c = b.Node(button->ControlObject(), "Caption", k.caption);
  engine::Label* label = b.Text(c, captionKey, k.captionSize, WHITE, true);
  if (caption) *caption = label;
  return button;
}

SceneObject* Badge(Builder& b, SceneObject* parent, const std::string& name) {
  SceneObject* badge = b.Node(parent, name, kCenterButtons.badge);
  b.Rounded(badge, PINK_TOP, PINK_BOTTOM, 27);
  return badge;
}

}  // namespace

CenterButtonsUI* BuildCenterButtons(Builder& b, SceneObject* column) {
  const auto& k = kCenterButtons;
  SceneObject* root = b.Node(column, "CenterButtons", k.root);
  auto* c = root->AddComponent<CenterButtonsUI>();
  c->anim = b.Clips(root, {CenterButtonsUI::MOVE_DAILY_ANIM, CenterButtonsUI::MOVE_DAILY_RESET_ANIM,
                           CenterButtonsUI::MOVE_CHALLENGE_ANIM, CenterButtonsUI::MOVE_DAILY_TO_CHALLENGE_ANIM,
                           CenterButtonsUI::MOVE_DAILY_RESET_TO_CHALLENGE_ANIM});
  // The daily place first: the lock while the daily puzzle is shut, with the clears it needs.
  c->DailyPuzzleLockButton = RowButton(b, root, "DailyPuzzleLockButton", "icon_lock", vec4(0, 0, 0, 0.4f), "MODE_DAILY", nullptr);
  SceneObject* lockControl = c->DailyPuzzleLockButton->ControlObject();
  if (auto* face = lockControl->GetComponent<RoundedImage>()) face->SetColors(vec4(1, 1, 1, 0.6f), vec4(1, 1, 1, 0.5f));
  SceneObject* need = b.Node(lockControl, "Need", k.lockNeed);
  b.Rounded(need, INK, INK, 32);
  c->DailyPuzzleOpenConditionText = b.Text(b.Fill(need, "Text"), "", 40, WHITE, true);
  // Today's puzzle, with its badge and the time-attack label while it is still to be played.
  c->DailyPuzzleButton = RowButton(b, root, "DailyPuzzleButton", "icon_calendar", k.dailyBlue, "MODE_DAILY", &c->DailyButtonText);
  if (c->DailyPuzzleButton->buttonAnim) c->DailyPuzzleButton->buttonAnim->Clips.push_back(CenterButtonsUI::DAILY_FIRST_APPEAR_ANIM);
  SceneObject* dailyControl = c->DailyPuzzleButton->ControlObject();
  c->DailyPuzzleButtonYet = Badge(b, dailyControl, "Yet");
  SceneObject* attack = b.Node(dailyControl, "TimeAttack", k.timeAttack);
  b.Rounded(attack, PINK_TOP, PINK_BOTTOM, 32);
  b.Text(b.Fill(attack, "Text"), "DAILY_TIME_ATTACK", 36, WHITE, true);
  c->TextTimeAttack = attack;
  // The replay of a day already played.
  Builder::ButtonStyle reset = b.Round("");
  reset.top = PINK_TOP;
  reset.bottom = PINK_BOTTOM;
  c->DailyResetButton = b.Button(root, "DailyResetButton", k.button, reset);
  SceneObject* resetControl = c->DailyResetButton->ControlObject();
  c->dailyIcon = &b.Icon(resetControl, "DailyIcon", "icon_restart", {0.5f, 0.5f}, {0, 0}, k.iconSize, WHITE)->Object();
  c->dailyIconPlay = &b.Icon(resetControl, "DailyIconPlay", "icon_play", k.resetPlay.anchorMin, k.resetPlay.pos,
                             k.resetPlay.size.x, WHITE)->Object();
  c->dailyIconPlay->SetActive(false);
  SceneObject* again = b.Node(resetControl, "Label", k.resetLabel);
  b.Rounded(again, PANEL, PANEL, 38);
  b.Text(b.Fill(again, "Text"), "DAILY_RESET", 40, WHITE, true);
  SceneObject* ad = b.Node(resetControl, "AdMark", k.adMark);
  b.Rounded(ad, INK, INK, 27);
  b.Icon(ad, "Icon", "icon_play", {0.5f, 0.5f}, {2, 0}, 30, WHITE);
  c->DailyResetButtonAdObj = ad;
  ad->SetActive(false);
  c->ChallengeButton = RowButton(b, root, "ChallengeButton", "icon_star", k.challengeGold, "MODE_CHALLENGE", &c->ChallengeButtonText);
  c->ChallengeOpenIcon = &b.Icon(c->ChallengeButton->ControlObject(), "OpenIcon", "icon_play", {0.5f, 0.5f}, k.playMarkAt,
                                 k.iconSize, PINK_BOTTOM)->Object();
  c->ChallengeNewObj = Badge(b, c->ChallengeButton->ControlObject(), "New");
  // Last: the play button draws over the others as they pass.
  c->PlayButton = RowButton(b, root, "PlayButton", "icon_grid", INK, "MODE_BASIC", &c->BasicButtonText);
  c->PlayIcon = &b.Icon(c->PlayButton->ControlObject(), "PlayIcon", "icon_play", {0.5f, 0.5f}, k.playMarkAt, k.iconSize,
                        PINK_BOTTOM)->Object();
  return c;
}

}  // namespace jamgrid::ui::layout
