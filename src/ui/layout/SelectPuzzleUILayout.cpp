// The stage list: the mode header, the scrolling list of themes, and the templates of a theme
// item, a row of stage buttons and the space between rows.
#include <string>

#include "ui/SelectPuzzleUI.h"
#include "ui/layout/ScreenBuilders.h"

namespace jamgrid::ui::layout {
namespace {

// One table feeds BuildSelect, so a change here moves the template and not any one theme or stage.
// In a Span the size is added to the stretched parent, so negative numbers inset it, and y counts
// upwards. The pivot is the centre unless a fifth argument gives another, so an inset and an
// offset combine: at -190 with -620 the header title starts 120 from the left and ends 500 from
// the right.
const struct {
  float columnWidth = 1180;
  // Header under the title bar: the mode's name and the toggle to the other mode.
  Place header = Span({0, 1}, {1, 1}, {0, -200}, {-60, 130}, {0.5f, 1});
  vec2 modeIconAt{60, 0};
  float basicIconSize = 70, challengeIconSize = 80;
  // The title ends before the daily button, which stands beside the mode toggle.
  Place headerTitle = Span({0, 0}, {1, 1}, {-190, 0}, {-620, 0});
  // DailyPuzzleButton and DailyLockButton both take this place. In the widest header, 1120, the
  // button covers 658 to 762, between the title's end at 620 and the toggle's start at 790.
  Place dailyButton = Pin({1, 0.5f}, {-410, 0}, {104, 104});
  Place dailyNeed = Pin({0.5f, 0}, {0, -6}, {76, 40});
  vec4 dailyBlue{0.25f, 0.55f, 0.95f, 1};
  Place modeToggle = Pin({1, 0.5f}, {-170, 0}, {320, 104});
  // Used on both the mode toggle and the daily button. The centre is 8 inside the corner and the
  // half size is 17, so the badge sticks out 9 past the edges.
  Place newBadge = Pin({1, 1}, {-8, -8}, {34, 34});
  // The offset and inset leave 340 free at the top and 40 at the bottom. The header reaches from
  // 200 to 330 down, so 10 remain between it and the list; a taller header needs both numbers
  // changed.
  Place viewPort = Span({0, 0}, {1, 1}, {0, -150}, {-40, -380});
  // Anchored and pivoted at the top, so a change of height moves only the lower edge.
  Place content = Span({0, 1}, {1, 1}, {0, 0}, {0, 2000}, {0.5f, 1});
  // Theme item.
  Place theme = Span({0, 1}, {1, 1}, {0, 0}, {-40, 220}, {0.5f, 1});
  Place themeName = Span({0, 1}, {1, 1}, {-80, -62}, {-320, 80});
  Place themeDifficulty = Span({0, 1}, {1, 1}, {-80, -122}, {-320, 50});
  Place progressText = Pin({1, 0}, {-150, 55}, {180, 50});
  // Starts 50 from the item's left and ends 270 from its right. In the widest item, 1100, that is
  // 50 to 830, which leaves 30 before the count's box at 860.
  Place barTrack = Span({0, 0}, {1, 0}, {-110, 55}, {-320, 26});
  // The pivot is on the left edge, so a wider bar grows to the right and its start stays on the
  // track's start.
  Place bar = Span({0, 0}, {0, 1}, {0, 0}, {30, 0}, {0, 0.5f});
  // The fold arrow and the challenge ring share a place: the ring shows in Challenge mode.
  // It stands above the bar and the count ("30 / 30" reaches under it otherwise).
  Place challengeRing = Pin({1, 0.5f}, {-90, 0}, {110, 110});
  // In an item 220 high this puts the ring's lower edge 97 above the bottom, clear of the count's
  // box, which ends at 80. At height 0 the edge would be at 55 and overlap it.
  vec2 challengeRingAt{-190, 42};
  Place percent = Pin({0.5f, 0}, {0, 24}, {104, 36});
  Place wedge = Pin({1, 0.5f}, {-90, 0}, {60, 60});
  vec2 wedgeAt{-70, 0};
  // Stage panel with its row and spacer templates.
  Place panel = Span({0, 1}, {1, 1}, {0, 0}, {-80, 0}, {0.5f, 1});
  Place row = Span({0, 1}, {1, 1}, {0, 0}, {0, 190}, {0.5f, 1});
  // In the widest row, 1060, a third is about 353, so neighbouring buttons stand about 63 apart.
  // The row's 190 leaves 15 above and below each.
  vec2 stageSize{290, 160};
  Place number = Span({0, 0}, {1, 1}, {0, 12}, {-20, -40});
  Place stars = Pin({0.5f, 0}, {0, 30}, {200, 44});
  float starSpacing = 52, starSize = 40;
  Place clearMark = Pin({1, 1}, {-30, -30}, {48, 48});
  Place space = Span({0, 1}, {1, 1}, {0, 0}, {0, 60}, {0.5f, 1});
  Place spaceLine = Pin({0.5f, 0.5f}, {0, 0}, {500, 4});
} kSelect{};

}  // namespace

// Builds the tree from the top down and stores pointers to the parts in SelectPuzzleUI, ThemeItem,
// StageItemRowUI and StageItem. The root is returned inactive, so it must be switched on to be
// seen.
SelectPuzzleUI* BuildSelect(Builder& b, SceneObject* fullscreen) {
  const auto& k = kSelect;
  SceneObject* root = Backdrop(b, fullscreen, "SelectPuzzleUI");
  auto* s = root->AddComponent<SelectPuzzleUI>();
  s->anim = b.Clips(root, {"Select_Theme_Show", "Select_Theme_Hide"});
  SceneObject* col = SafeColumn(b, root, k.columnWidth);
  SceneObject* header = b.Node(col, "Header", k.header);
  // On a bar like the title bar's: the mode's name stays readable over the lightest skins.
  b.Rounded(header, vec4(0.08f, 0.09f, 0.18f, 0.55f), vec4(0.08f, 0.09f, 0.18f, 0.45f), 65);
  s->TitleIconBasic = &b.Icon(header, "IconBasic", "icon_grid", {0, 0.5f}, k.modeIconAt, k.basicIconSize, WHITE)->Object();
  s->TitleIconChallenge =
      &b.Icon(header, "IconChallenge", "icon_star", {0, 0.5f}, k.modeIconAt, k.challengeIconSize, GOLD)->Object();
  SceneObject* t = b.Node(header, "Title", k.headerTitle);
  s->TitleText = b.Text(t, SelectPuzzleUI::BASIC_MODE_TITLE, 56, WHITE, true, engine::TextAlignH::Left);
  // The toggle is labelled with the other mode: the header starts as the basic one, so the button
  // starts with the challenge title.
  Builder::ButtonStyle toggle = b.Pill(SelectPuzzleUI::CHALLENGE_MODE_TITLE, false);
  toggle.labelSize = 32;
  s->ModeToggleButton = b.Button(header, "ModeToggle", k.modeToggle, toggle);
  // The label is found by node names inside the built button, so this path must match the names
  // the button's own parts carry.
  s->ModeToggleText = LabelOf(s->ModeToggleButton->Object().FindChild("Control/Label"));
  SceneObject* badge = b.Node(s->ModeToggleButton->ControlObject(), "New", k.newBadge);
  b.Rounded(badge, PINK_TOP, PINK_BOTTOM, 17);
  s->ChallengePuzzleButtonYet = badge;
  // Today's puzzle; its locked form says how many clears open it.
  Builder::ButtonStyle daily = b.Round("icon_calendar");
  daily.iconColor = k.dailyBlue;
  s->DailyPuzzleButton = b.Button(header, "DailyPuzzleButton", k.dailyButton, daily);
  SceneObject* yet = b.Node(s->DailyPuzzleButton->ControlObject(), "Yet", k.newBadge);
  b.Rounded(yet, PINK_TOP, PINK_BOTTOM, 17);
  s->DailyPuzzleButtonYet = yet;
  Builder::ButtonStyle locked = b.Round("icon_lock");
  locked.top = locked.bottom = vec4(1, 1, 1, 0.55f);
  locked.iconColor = vec4(0, 0, 0, 0.45f);
  s->DailyLockButton = b.Button(header, "DailyLockButton", k.dailyButton, locked);
  SceneObject* need = b.Node(s->DailyLockButton->ControlObject(), "Need", k.dailyNeed);
  b.Rounded(need, INK, INK, 20);
  s->DailyOpenConditinoText = b.Text(b.Fill(need, "Text"), "", 28, WHITE, true);
  // The two buttons lie on top of each other, so both start hidden and neither shows before one is
  // chosen.
  s->DailyPuzzleButton->HideImmediatly();
  s->DailyLockButton->HideImmediatly();
  // The scrolling list.
  SceneObject* view = b.Node(col, "ViewPort", k.viewPort);
  view->AddComponent<engine::RectMask>();
  auto* viewImg = view->AddComponent<engine::Image>();
  // Fully transparent, so the image adds nothing to the picture, but it gives the viewport a
  // surface of its own between the items.
  viewImg->Color = vec4(1, 1, 1, 0);
  SceneObject* content = b.Node(view, "Content", k.content);
  auto* scroll = view->AddComponent<engine::ScrollView>();
  scroll->Viewport = view->GetComponent<engine::RectTransform>();
  scroll->Content = content->GetComponent<engine::RectTransform>();
  s->scrollRect = scroll;
  s->ViewPort = scroll->Viewport;
  s->Content = scroll->Content;
  // Theme item template.
  SceneObject* item = b.Node(content, "ThemeSample", k.theme);
  auto* ti = item->AddComponent<ThemeItem>();
  ti->anim = b.Clips(item, {"Theme_Button_Show", "Theme_Button_Hide"});
  SceneObject* bg = b.Fill(item, "Background");
  ti->BackgroundImage = b.Rounded(bg, WHITE, WHITE, 56, true);
  ti->BackgroundImage->Horizontal = true;
  ti->button = bg->AddComponent<engine::Button>();
  // The outline's box is 20 larger than the item, 10 on each side, so its radius is the
  // background's 56 plus 10. Keep the three numbers in step or the corners stop running parallel.
  SceneObject* fx = b.Node(item, "Effect", {0, 0}, {1, 1}, {0, 0}, {20, 20});
  b.Rounded(fx, WHITE, WHITE, 66)->Outline = 8;
  // The outline is unseen at rest; it shares the item's place and would otherwise frame it
  // permanently.
  GroupOf(*fx).Alpha = 0;
  ti->effect = b.Clips(fx, {"Theme_ButtonEffect_Click", "Theme_ButtonEffect_Shine"});
  SceneObject* name = b.Node(item, "Name", k.themeName);
  ti->NameText = b.Text(name, "", 62, INK, true, engine::TextAlignH::Left);
  SceneObject* diff = b.Node(item, "Difficulty", k.themeDifficulty);
  ti->DifficultyText = b.Text(diff, "", 34, vec4(INK.r, INK.g, INK.b, 0.7f), true, engine::TextAlignH::Left);
  SceneObject* prog = b.Node(item, "ProgressText", k.progressText);
  ti->ProgressText = b.Text(prog, "", 34, INK, true, engine::TextAlignH::Right);
  SceneObject* track = b.Node(item, "BarTrack", k.barTrack);
  b.Rounded(track, vec4(1, 1, 1, 0.55f), vec4(1, 1, 1, 0.55f), 13);
  SceneObject* bar = b.Node(track, "Bar", k.bar);
  ti->BasicProgressImage = b.Rounded(bar, WHITE, WHITE, 13);
  ti->BasicProgressImage->Horizontal = true;
  ti->BasicProgress = bar->GetComponent<engine::RectTransform>();
  // The track's width in the widest column.
  ti->basicBarWidthMax = k.columnWidth + k.viewPort.size.x + k.theme.size.x + k.barTrack.size.x;
  SceneObject* ring = b.Node(item, "Challenge", k.challengeRing);
  b.Rounded(ring, vec4(1, 1, 1, 0.7f), vec4(1, 1, 1, 0.7f), 55);
  b.Icon(ring, "Star", "icon_star", {0.5f, 0.5f}, {0, 12}, 54, vec4(0.95f, 0.66f, 0.1f, 1));
  ti->ChallengeProgressText = b.TextNode(ring, "Percent", k.percent, "", 26, INK, true);
  ti->ChallengeProgressObj = ring;
  // The same rule as the item's outline: 16 larger is 8 a side, so the ring's radius of 55 becomes
  // 63.
  SceneObject* glow = b.Node(ring, "Glow", {0, 0}, {1, 1}, {0, 0}, {16, 16});
  b.Rounded(glow, GOLD, GOLD, 63)->Outline = 7;
  ti->glowObj = glow;
  SceneObject* wedge = b.Node(item, "Wedge", k.wedge);
  b.Icon(wedge, "Chevron", "icon_chevron_down", {0.5f, 0.5f}, {0, 0}, 60, INK);
  ti->FoldAnim = b.Clips(wedge, {ThemeItem::foldAnimName});
  // These two lines replace the positions given in the wedge and ring places, of which only the
  // anchors and sizes remain in force. In the widest item the ring covers 855 to 965 and the wedge
  // 1000 to 1060, so the two stand side by side.
  wedge->GetComponent<engine::RectTransform>()->AnchoredPosition = k.wedgeAt;
  ring->GetComponent<engine::RectTransform>()->AnchoredPosition = k.challengeRingAt;
  s->ThemeButtonSample = item;
  SceneObject* panel = b.Node(content, "StagesParent", k.panel);
  panel->AddComponent<engine::RectMask>();
  // An opaque backing: the half-clear stage buttons must not let the blurred 3D picture through.
  b.Rounded(panel, PANEL_SOLID, PANEL_SOLID, 40);
  s->StagesParent = panel->GetComponent<engine::RectTransform>();
  SceneObject* row = b.Node(panel, "RowSample", k.row);
  auto* rowUi = row->AddComponent<StageItemRowUI>();
  rowUi->anim = b.Clips(row, {StageItemRowUI::SHOW_ANIM, StageItemRowUI::HIDE_ANIM});
  // Items are pushed from left to right, so an index in stageItems is also the column. The anchors
  // come to 1/6, 1/2 and 5/6 of the row's width.
  for (int i = 0; i < 3; ++i) {
    // Three to a row, each centred in its third.
    SceneObject* it = b.Node(row, "Stage" + std::to_string(i), Pin({(i + 0.5f) / 3.0f, 0.5f}, {0, 0}, k.stageSize));
    auto* si = it->AddComponent<StageItem>();
    SceneObject* face = b.Fill(it, "Face");
    si->ButtonBackground = b.Rounded(face, WHITE, WHITE, 40, true);
    si->button = face->AddComponent<engine::Button>();
    si->anim = b.Clips(it, {StageItem::SHOW_ANIM, StageItem::HIDE_ANIM});
    // Again 10 larger on each side, so the face's radius of 40 becomes 50.
    SceneObject* sfx = b.Node(it, "Effect", {0, 0}, {1, 1}, {0, 0}, {20, 20});
    b.Rounded(sfx, WHITE, WHITE, 50)->Outline = 7;
    GroupOf(*sfx).Alpha = 0;
    si->effect = b.Clips(sfx, {"Stage_ButtonEffect_Click", "Stage_ButtonEffect_Shine"});
    SceneObject* num = b.Node(it, "Number", k.number);
    si->TitleText = b.Text(num, "", 64, INK, true);
    SceneObject* stars = b.Node(it, "Stars", k.stars);
    // The offsets are -52, 0 and 52, which centres the three on the node. Each dark slot is made
    // before its gold star at the same spot, so the star covers it; only the stars go into the
    // list, and hiding one uncovers its slot.
    for (int j = 0; j < 3; ++j) {
      const vec2 at{(j - 1) * k.starSpacing, 0};
      b.Icon(stars, "Slot" + std::to_string(j), "icon_star", {0.5f, 0.5f}, at, k.starSize, vec4(0, 0, 0, 0.22f));
      si->Stars.push_back(&b.Icon(stars, "Star" + std::to_string(j), "icon_star", {0.5f, 0.5f}, at, k.starSize, GOLD)->Object());
    }
    // Stars hang on the Stars node; the slots behind them stay.
    SceneObject* check = b.Node(it, "BasicClear", k.clearMark);
    b.Rounded(check, vec4(0.35f, 0.85f, 0.55f, 1), vec4(0.2f, 0.7f, 0.45f, 1), 24);
    b.Icon(check, "Check", "icon_check", {0.5f, 0.5f}, {0, 0}, 34, WHITE);
    si->BasicClearObj = check;
    // Shares the corner with the basic mark. Both are left active here, and each has its own field
    // so that they can be switched separately.
    SceneObject* cc = b.Node(it, "ChallengeClear", k.clearMark);
    b.Rounded(cc, GOLD, vec4(0.95f, 0.66f, 0.1f, 1), 24);
    b.Icon(cc, "Check", "icon_check", {0.5f, 0.5f}, {0, 0}, 34, WHITE);
    si->ChallengeClearObj = cc;
    rowUi->stageItems.push_back(si);
  }
  s->stageRowSample = row;
  SceneObject* space = b.Node(panel, "SpaceSample", k.space);
  SceneObject* dot = b.Node(space, "Line", k.spaceLine);
  b.Rounded(dot, vec4(1, 1, 1, 0.35f), vec4(1, 1, 1, 0.35f), 2);
  s->spaceSample = space;
  // Taken from the same table entry as the template, so the height the screen works with, 220,
  // follows any change to the theme item's place.
  s->themeHeight = k.theme.size.y;
  // Last, once the whole tree is in place. The theme, row and spacer templates are not switched
  // off one by one; here it is only the inactive root that keeps them from showing.
  root->SetActive(false);
  return s;
}

}  // namespace jamgrid::ui::layout
