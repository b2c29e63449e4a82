#include "ui/ScreenLayout.h"

#include <algorithm>

#include "catalog/JamgridHelper.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "i18n/Language.h"
#include "ui/BackdropWidgets.h"
#include "ui/CenterButtonsUI.h"
#include "ui/DailyPuzzleUI.h"
#include "ui/DailyResultUI.h"
#include "ui/CoinUI.h"
#include "ui/CollectionUI.h"
#include "ui/GiftUI.h"
#include "ui/PossessionArt.h"
#include "ui/PresentButtonUI.h"
#include "ui/RewardOfferUI.h"
#include "ui/SkinPurchaseUI.h"
#include "ui/GameUI.h"
#include "ui/Icons.h"
#include "ui/MainUI.h"
#include "ui/OptionUI.h"
#include "ui/ResultUI.h"
#include "ui/RoundedImage.h"
#include "ui/ScreenBuilder.h"
#include "ui/SelectPuzzleUI.h"
#include "ui/TitleUI.h"
#include "ui/TitleTextUI.h"
#include "ui/SeparatorUI.h"
#include "ui/BasicUI.h"
#include "ui/CommonButtonsUI.h"
#include "ui/CommonPopupUI.h"
#include "ui/IndicatorUI.h"
#include "ui/LeftRightUI.h"
#include "ui/UITextLanguage.h"

namespace jamgrid::ui {

class CanvasAspectFit : public engine::CloneableComponent<CanvasAspectFit> {
 public:
  void Awake() override { Apply(); }
  void LateUpdate() override { Apply(); }
  void Apply() {
    auto* canvas = GetComponent<engine::Canvas>();
    const engine::Screen& s = GetEngine().GetScreen();
    if (!canvas || s.Height <= 0) return;
    const float aspect = static_cast<float>(s.Width) / static_cast<float>(s.Height);
    canvas->MatchWidthOrHeight = aspect > 1080.0f / 1920.0f ? 1.0f : 0.0f;
  }
};

namespace {

using engine::SceneObject;
using glm::vec2;
using glm::vec4;
using namespace layout;

// ---- pieces ----------------------------------------------------------------------------------

TitleUI* BuildTitle(Builder& b, SceneObject* column) {
  SceneObject* root = b.Node(column, "TitleUI", {0, 1}, {1, 1}, {0, -24}, {-40, 150}, {0.5f, 1});
  b.Clips(root, {TitleUI::ShowName, TitleUI::HideName, TitleUI::ChangeButton1, TitleUI::ChangeButton2, TitleUI::ToGameName,
                 TitleUI::FromGameName, TitleUI::HideBackName});
  SceneObject* bar = b.Fill(root, "Bar");
  b.Rounded(bar, vec4(0.08f, 0.09f, 0.18f, 0.55f), vec4(0.08f, 0.09f, 0.18f, 0.45f), 75);
  auto* title = root->AddComponent<TitleUI>();
  title->listButton = b.Button(root, "ListButton", {0, 0.5f}, {83, 0}, {126, 126}, b.Round("icon_grid"));
  title->backButton = b.Button(root, "BackButton", {0, 0.5f}, {83, 0}, {126, 126}, b.Round("icon_back"), ButtonSound::Cancel);
  title->backButton->Object().SetActive(false);
  SceneObject* text = b.Node(root, "Title", {0, 0}, {1, 1}, {0, 0}, {-340, -20});
  title->TitleText = b.Text(text, "", 62, WHITE, true);
  return title;
}

ChallengeUI* BuildChallengeMark(Builder& b, SceneObject* column) {
  SceneObject* root = b.Node(column, "ChallengeUI", {0.5f, 1}, {0.5f, 1}, {0, -270}, {520, 150}, {0.5f, 0.5f});
  b.Clips(root, {"Mark_Show", "Mark_Hide"});
  auto* c = root->AddComponent<ChallengeUI>();
  SceneObject* title = b.At(root, "ChallengeTitle", {0.5f, 0}, {0, -34}, {420, 70});
  b.Rounded(title, PANEL, PANEL, 35);
  b.Text(b.Node(title, "Text", {0, 0}, {1, 1}, {0, 0}, {-40, -10}), "MODE_CHALLENGE", 42, GOLD, true);
  c->TitleAnimation = b.Clips(title, {ChallengeUI::TitleShowAnimName, ChallengeUI::TitleHideAnimName});
  GroupOf(*title).Alpha = 0;
  for (int i = 0; i < 3; ++i) {
    const float x = (i - 1) * 150.0f;
    b.Icon(root, "StarSlot" + std::to_string(i), "icon_star", {0.5f, 0.5f}, {x, 10}, 118, vec4(0, 0, 0, 0.28f));
    engine::Image* star = b.Icon(root, "Star" + std::to_string(i), "icon_star", {0.5f, 0.5f}, {x, 10}, 118, GOLD);
    b.Clips(&star->Object(), {"Challenge_Star_Get", "Challenge_Star_GetFinal"});
    c->Stars.push_back(&star->Object());
  }
  root->SetActive(false);
  return c;
}

BasicUI* BuildBasicMark(Builder& b, SceneObject* column) {
  SceneObject* root = b.Node(column, "BasicUI", {0.5f, 1}, {0.5f, 1}, {0, -236}, {84, 84});
  b.Clips(root, {"Mark_Show", "Mark_Hide"});
  auto* basic = root->AddComponent<BasicUI>();
  SceneObject* ring = b.Fill(root, "Ring");
  b.Rounded(ring, vec4(1, 1, 1, 0.18f), vec4(1, 1, 1, 0.18f), 42)->Outline = 6;
  SceneObject* clear = b.Fill(root, "Clear");
  b.Rounded(clear, vec4(0.35f, 0.85f, 0.55f, 1), vec4(0.2f, 0.7f, 0.45f, 1), 42);
  b.Icon(clear, "Check", "icon_check", {0.5f, 0.5f}, {0, 0}, 56, WHITE);
  basic->ClearIcon = clear;
  root->SetActive(false);
  return basic;
}

CommonButtonsUI* BuildCommonButtons(Builder& b, SceneObject* column) {
  SceneObject* root = b.Node(column, "CommonButtons", {0.5f, 0}, {0.5f, 0}, {0, 120}, {1000, 150});
  auto* c = root->AddComponent<CommonButtonsUI>();
  const char* icons[5] = {"icon_gear", "icon_cube", "icon_trophy", "icon_medal", "icon_gift"};
  ButtonUI* made[5];
  for (int i = 0; i < 5; ++i)
    made[i] = b.Button(root, std::string("Common") + icons[i], {0.5f, 0.5f}, {(i - 2) * 190.0f, 0}, {132, 132},
                       b.Round(icons[i]));
  c->OptionButton = made[0];
  c->CollectionButton = made[1];
  c->RankingButton = made[2];
  c->StarButton = made[3];
  c->PresentButton = made[4];
  for (ButtonUI* button : made) IconFollowsBackground(button);
  return c;
}

SeparatorUI* BuildSeparator(Builder& b, SceneObject* column) {
  SceneObject* root = b.Node(column, "Separator", {0.5f, 0}, {0.5f, 0}, {0, 222}, {860, 6});
  b.Rounded(root, vec4(1, 1, 1, 0.55f), vec4(1, 1, 1, 0.55f), 3);
  b.Clips(root, {SeparatorUI::SEPARATOR_SHOW, SeparatorUI::SEPARATOR_HIDE});
  return root->AddComponent<SeparatorUI>();
}

CenterButtonsUI* BuildCenterButtons(Builder& b, SceneObject* column) {
  SceneObject* root = b.Node(column, "CenterButtons", {0.5f, 0}, {0.5f, 0}, {0, 520}, {900, 420});
  auto* c = root->AddComponent<CenterButtonsUI>();
  Builder::ButtonStyle play = b.Round("icon_play", true);
  play.iconSize = 120;
  c->PlayButton = b.Button(root, "PlayButton", {0.5f, 1}, {0, -120}, {220, 220}, play);
  Builder::ButtonStyle mode = b.Pill("SELECT_PUZZLE_CHALLENGE_MODE", false, "icon_star");
  mode.labelSize = 40;
  mode.iconColor = vec4(0.95f, 0.66f, 0.1f, 1);
  c->ModeButton = b.Button(root, "ModeButton", {0.5f, 0}, {-215, 70}, {450, 116}, mode);
  c->ModeText = LabelOf(c->ModeButton->Object().FindChild("Control/Label"));
  // The icon names the mode the button switches to.
  SceneObject* modeControl = c->ModeButton->ControlObject();
  c->ModeIconChallenge = modeControl->FindChild("Icon");
  c->ModeIconBasic =
      &b.Icon(modeControl, "IconBasic", "icon_grid", {0.5f, 0.5f}, {-450 / 2.0f + 116 / 2.0f + 10, 0}, 58, INK)->Object();
  Builder::ButtonStyle daily = b.Pill("MODE_DAILY", false, "icon_play");
  daily.labelSize = 40;
  c->DailyButton = b.Button(root, "DailyButton", {0.5f, 0}, {245, 70}, {390, 116}, daily);
  c->DailyText = LabelOf(c->DailyButton->Object().FindChild("Control/Label"));
  c->DailyLockIcon = &b.Icon(c->DailyButton->ControlObject(), "Lock", "icon_lock", {1, 0.5f}, {-44, 0}, 44,
                             vec4(0, 0, 0, 0.45f))->Object();
  return c;
}

LeftRightUI* BuildArrows(Builder& b, SceneObject* column) {
  SceneObject* root = b.Node(column, "LeftRightUI", {0, 0.5f}, {1, 0.5f}, {0, 180}, {0, 220});
  auto* lr = root->AddComponent<LeftRightUI>();
  lr->anim = b.Clips(root, {"LeftRight_Show", "LeftRight_Hide"});
  Builder::ButtonStyle st = b.Round("icon_chevron_left");
  st.top = st.bottom = vec4(1, 1, 1, 0.7f);
  lr->LeftObj = b.Button(root, "Left", {0, 0.5f}, {95, 0}, {140, 140}, st);
  st.icon = "icon_chevron_right";
  lr->RightObj = b.Button(root, "Right", {1, 0.5f}, {-95, 0}, {140, 140}, st);
  lr->LeftClickAnim = b.Clips(lr->LeftObj->Object().FindChild("Control"), {"LeftRight_Click"});
  lr->RightClickAnim = b.Clips(lr->RightObj->Object().FindChild("Control"), {"LeftRight_Click"});
  return lr;
}

GameUI* BuildHud(Builder& b, SceneObject* column) {
  SceneObject* root = b.Fill(column, "GameUI");
  auto* g = root->AddComponent<GameUI>();
  SceneObject* main = b.Fill(root, "MainGameUI");
  g->MainGameUI = main;
  auto makeTool = [&](const std::string& name, const std::string& icon, const char* key, float x, ButtonUI** btn,
                      engine::Label** desc, SceneObject** infinite, SceneObject** attach) {
    Builder::ButtonStyle st = b.Round(icon);
    st.iconSize = 100;
    // Anchored to the sides, so a wide screen keeps them clear of the box.
    *btn = b.Button(main, name, {x < 0 ? 0.0f : 1.0f, 0}, {x < 0 ? 210.0f : -210.0f, 250}, {180, 180}, st);
    SceneObject* control = (*btn)->Object().FindChild("Control");
    SceneObject* badge = b.At(control, "Badge", {1, 1}, {-14, -14}, {78, 58});
    b.Rounded(badge, PINK_TOP, PINK_BOTTOM, 29);
    b.Icon(badge, "Infinite", "icon_infinite", {0.5f, 0.5f}, {0, 0}, 52, WHITE);
    *attach = badge;
    *infinite = badge->FindChild("Infinite");
    // On a dark pill: the label must read over the lightest backgrounds too.
    SceneObject* pill = b.Node(control, "DescPill", {0.5f, 0}, {0.5f, 0}, {0, -48}, {260, 62});
    b.Rounded(pill, PANEL, PANEL, 31);
    SceneObject* d = b.Node(pill, "Desc", {0, 0}, {1, 1}, {0, 0}, {-24, -8});
    *desc = b.Text(d, key, 38, WHITE, true);
  };
  makeTool("HintButton", "icon_hint", GameUI::HintStrKey, -330, &g->HintButton, &g->HintDescText, &g->HintInfiniteObj,
           &g->UndoAttach);
  SceneObject* hintBadge = g->UndoAttach;
  makeTool("UndoButton", "icon_undo", GameUI::UndoStrKey, 330, &g->UndoButton, &g->UndoDescText, &g->UndoInfiniteObj,
           &g->UndoAttach);
  (void)hintBadge;
  IconFollowsBackground(g->HintButton);
  IconFollowsBackground(g->UndoButton);
  SceneObject* move = b.Node(main, "Move", {0.5f, 1}, {0.5f, 1}, {0, -250}, {560, 170});
  g->MoveObj = move;
  // Opaque: it sits over the mode mark's stars, which must not show through it.
  b.Rounded(move, PANEL_SOLID, PANEL_SOLID, 50);
  g->MoveIconAnim = b.Clips(move, {GameUI::MoveShowAnimName, GameUI::MoveHideAnimName});
  b.TextNode(move, "MovesLabel", {0.5f, 1}, {0, -34}, {500, 56}, "GAME_MOVES", 36, vec4(1, 1, 1, 0.8f), true);
  // The count ends where "/ best" begins, a little left of the centre, so neither runs into the other.
  SceneObject* count = b.Node(move, "MoveCount", {0.5f, 0}, {0.5f, 0}, {-126, 58}, {240, 100});
  g->MoveCountText = b.Text(count, "", 84, WHITE, true, engine::TextAlignH::Right);
  SceneObject* best = b.Node(move, "BestMove", {0.5f, 0}, {0.5f, 0}, {104, 50}, {200, 80});
  g->BestMoveText = b.Text(best, "", 54, vec4(1, 1, 1, 0.75f), true, engine::TextAlignH::Left);
  // Daily clock and give-up button.
  SceneObject* daily = b.Fill(root, "DailyPuzzleUI");
  g->DailyPuzzleUI = daily;
  SceneObject* clock = b.Node(daily, "DailyTime", {0.5f, 1}, {0.5f, 1}, {0, -250}, {420, 130});
  b.Rounded(clock, PANEL, PANEL, 50);
  g->DailyTimeAnim = b.Clips(clock, {GameUI::DailyTimeShowAnimName, GameUI::DailyTimeHideAnimName});
  g->DailyTimeText = b.Text(b.Fill(clock, "Time"), "", 80, WHITE, true);
  g->DailyPuzzleBackButton = b.Button(daily, "DailyBack", {0.5f, 0}, {0, 250}, {180, 180}, b.Round("icon_close"),
                                      ButtonSound::Cancel);
  daily->SetActive(false);
  // Hint glow marks, one per hint step.
  SceneObject* hints = b.Node(root, "HintUI", {0.5f, 0}, {0.5f, 0}, {0, 420}, {700, 60});
  g->HintUI = hints;
  const int steps = JamgridHelper::HintMoveCount(0);
  for (int i = 0; i < steps; ++i) {
    const float x = (static_cast<float>(i) - (steps - 1) / 2.0f) * 80;
    engine::Image* dot = b.Icon(hints, "Glow" + std::to_string(i), "icon_dot", {0.5f, 0.5f}, {x, 0}, 34, GOLD);
    g->HintGlows.push_back(b.Clips(&dot->Object(), {"Hint_Show01", "Hint_Glow_Disappear", "Hint_Hide01"}));
  }
  hints->SetActive(false);
  root->SetActive(false);
  return g;
}

TutorialUI* BuildTutorial(Builder& b, SceneObject* column) {
  SceneObject* root = b.Fill(column, "TutorialUI");
  auto* t = root->AddComponent<TutorialUI>();
  auto step = [&](const std::string& name, const char* key, const char* icon, ClipPlayer** anim, const char* show,
                  std::vector<std::string> more) {
    SceneObject* o = b.Node(root, name, {0.5f, 0}, {0.5f, 0}, {0, 330}, {900, 230});
    b.Rounded(o, PANEL, PANEL, 60);
    b.Icon(o, "Icon", icon, {0, 0.5f}, {110, 0}, 120, GOLD);
    SceneObject* text = b.Node(o, "Text", {0, 0}, {1, 1}, {95, 0}, {-250, -30});
    b.Text(text, key, 46, WHITE, true, engine::TextAlignH::Center, engine::TextAlignV::Middle, true);
    more.insert(more.begin(), show);
    *anim = b.Clips(o, more);
    o->SetActive(false);
    return o;
  };
  t->StepDrag = step("StepDrag", "TUTORIAL_DRAG", "icon_hand", &t->StepDragAnimation, "Tutorial1_Show", {});
  t->StepCamera = step("StepCamera", "TUTORIAL_CAMERA", "icon_rotate", &t->StepCameraAnimation, "Tutorial2_Show",
                       {"Tutorial2_Hide"});
  t->StepBlockMove = step("StepBlockMove", "TUTORIAL_BLOCK_MOVE", "icon_hint", &t->StepBlockMoveAnimation,
                          "Tutorial3_Show", {});
  return t;
}

ResultUI* BuildResult(Builder& b, SceneObject* column) {
  SceneObject* root = b.Fill(column, "ResultUI");
  auto* r = root->AddComponent<ResultUI>();
  SceneObject* clear = b.Fill(root, "Clear");
  r->ClearUI = b.Clips(clear, {"Clear_Show", "Clear_Change", "Clear_Hide", "Clear_Tutorial_Hide"});
  SceneObject* banner = b.Node(clear, "Banner", {0.5f, 1}, {0.5f, 1}, {0, -320}, {940, 200});
  b.Rounded(banner, vec4(1, 1, 1, 0.96f), vec4(0.93f, 0.95f, 1, 0.96f), 115);
  SceneObject* ct = b.Node(banner, "ClearText", {0, 0}, {1, 1}, {0, 0}, {-100, -40});
  r->ClearText = b.Text(ct, "", 96, PINK_BOTTOM, true);
  SceneObject* moves = b.Node(clear, "Moves", {0.5f, 0}, {0.5f, 0}, {0, 745}, {720, 250});
  auto* place = moves->AddComponent<AspectPlacement>();
  // Upright, between the box and the buttons; on wide screens beside the box, on the left.
  place->PortraitAnchor = {0.5f, 0};
  place->Portrait = {0, 745};
  place->Landscape = {-860, -900};
  r->TextChallenge = moves;
  b.Rounded(moves, PANEL, PANEL, 60);
  b.TextNode(moves, "MovesLabel", {0.5f, 1}, {-160, -44}, {300, 50}, "GAME_MOVES", 36, vec4(1, 1, 1, 0.8f), true);
  b.TextNode(moves, "BestLabel", {0.5f, 1}, {160, -44}, {300, 50}, "RESULT_BEST", 36, vec4(1, 1, 1, 0.8f), true);
  r->MoveText = b.TextNode(moves, "Move", {0.5f, 1}, {-160, -108}, {300, 80}, "", 72, WHITE, true);
  r->PerfectMoveText = b.TextNode(moves, "Perfect", {0.5f, 1}, {160, -108}, {300, 80}, "", 72, GOLD, true);
  for (int i = 0; i < 3; ++i) {
    const float x = (i - 1) * 130.0f;
    b.Icon(moves, "Slot" + std::to_string(i), "icon_star", {0.5f, 0}, {x, 52}, 84, vec4(0, 0, 0, 0.3f));
    engine::Image* star = b.Icon(moves, "Star" + std::to_string(i), "icon_star", {0.5f, 0}, {x, 52}, 84, GOLD);
    r->StarAnims.push_back(b.Clips(&star->Object(), {"Challenge_Star_Get"}));
    star->Object().SetActive(false);
  }
  engine::Image* all = b.Icon(moves, "AllStar", "icon_dot", {0.5f, 0}, {0, 60}, 260, vec4(1, 0.9f, 0.5f, 0.6f));
  r->AllStarAnim = b.Clips(&all->Object(), {"Clear_AllStar"});
  GroupOf(all->Object()).Alpha = 0;
  all->Object().SetSiblingIndex(0);
  clear->SetActive(false);
  SceneObject* buttons = b.Node(root, "Buttons", {0.5f, 0}, {0.5f, 0}, {0, 520}, {1000, 160});
  Builder::ButtonStyle restart = b.Pill("RESULT_RESTART", false, "icon_restart");
  restart.labelSize = 42;
  r->RestartButton = b.Button(buttons, "RestartButton", {0.5f, 0.5f}, {-250, 0}, {470, 140}, restart);
  Builder::ButtonStyle next = b.Pill("RESULT_NEXT_PUZZLE", true, "icon_play");
  next.labelSize = 42;
  r->NextButton = b.Button(buttons, "NextButton", {0.5f, 0.5f}, {250, 0}, {470, 140}, next);
  r->TextNext = LabelOf(r->NextButton->Object().FindChild("Control/Label"));
  Builder::ButtonStyle tuto = b.Pill("RESULT_NEXT", true, "icon_play");
  r->TutoNextButton = b.Button(buttons, "TutoNextButton", {0.5f, 0.5f}, {0, 0}, {480, 140}, tuto);
  for (ButtonUI* btn : {r->RestartButton, r->NextButton, r->TutoNextButton}) btn->ControlObject()->SetActive(false);
  return r;
}

DailyPuzzleUI* BuildDailyPuzzle(Builder& b, SceneObject* column) {
  SceneObject* root = b.Node(column, "DailyPuzzleUI", {0.5f, 1}, {0.5f, 1}, {0, -260}, {900, 340});
  auto* d = root->AddComponent<DailyPuzzleUI>();
  SceneObject* panel = b.Fill(root, "Panel");
  d->Panel = panel;
  b.Rounded(panel, PANEL, PANEL, 50);
  b.TextNode(panel, "Title", {0.5f, 1}, {0, -48}, {820, 64}, "DAILY_INFO_TITLE", 46, GOLD, true);
  auto row = [&](const std::string& name, const char* key, float x, float y, engine::Label** value) {
    b.TextNode(panel, name + "Label", {0.5f, 1}, {x, y}, {400, 44}, key, 32, vec4(1, 1, 1, 0.75f), true);
    *value = b.TextNode(panel, name, {0.5f, 1}, {x, y - 58}, {400, 80}, "", 40, WHITE, true);
  };
  row("MyTime", "DAILY_MY_TIME", -215, -110, &d->MyTimeText);
  row("FirstRecord", "DAILY_INFO_FIRST_RECORD", 215, -110, &d->FirstRecordText);
  row("ClearRate", "DAILY_INFO_CLEAR_RATE", -215, -215, &d->ClearRateText);
  row("Difficulty", "DAILY_INFO_DIFFICULTY", 215, -215, &d->DifficultyText);
  panel->SetActive(false);
  return d;
}

DailyResultUI* BuildDailyResult(Builder& b, SceneObject* column) {
  SceneObject* root = b.Node(column, "DailyResultUI", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 120}, {900, 1000});
  auto* r = root->AddComponent<DailyResultUI>();
  r->Anim = b.Clips(root, {DailyResultUI::ShowAnimName, DailyResultUI::ChangeAnimName, DailyResultUI::HideAnimName});
  b.Rounded(root, PANEL, PANEL, 60);
  r->TitleText = b.TextNode(root, "Title", {0.5f, 1}, {0, -90}, {820, 110}, "", 84, GOLD, true);
  b.TextNode(root, "TimeLabel", {0.5f, 1}, {0, -190}, {820, 50}, "DAILY_RESULT_TIME", 38, vec4(1, 1, 1, 0.8f), true);
  r->CompleteTimeText = b.TextNode(root, "Time", {0.5f, 1}, {0, -270}, {820, 110}, "", 96, WHITE, true);
  auto row = [&](const std::string& name, const char* key, float y, engine::Label** label) {
    engine::Label* l =
        b.TextNode(root, name + "Label", {0.5f, 1}, {-200, y}, {400, 60}, key, 38, vec4(1, 1, 1, 0.8f), true);
    *label = b.TextNode(root, name, {0.5f, 1}, {220, y}, {380, 70}, "", 52, WHITE, true);
    return l;
  };
  r->PercentageText = b.TextNode(root, "Percentage", {0.5f, 1}, {0, -370}, {820, 70}, "", 56, GOLD, true);
  r->RecordLabel = row("Record", "DAILY_RESULT_WORLD_AVERAGE", -470, &r->RecordText);
  row("WorldRank", "DAILY_WORLD_RANK", -560, &r->WorldRankText);
  row("ClearRate", "DAILY_INFO_CLEAR_RATE", -650, &r->ClearRateText);
  Builder::ButtonStyle ok = b.Pill("POPUP_OK", true, "icon_play");
  ok.labelSize = 42;
  r->ConfirmButton = b.Button(root, "ConfirmButton", {0.5f, 0}, {0, 110}, {420, 140}, ok);
  root->SetActive(false);
  return r;
}

SelectPuzzleUI* BuildSelect(Builder& b, SceneObject* fullscreen, SceneObject* column, const std::vector<vec4>&) {
  SceneObject* root = Backdrop(b, fullscreen, "SelectPuzzleUI");
  auto* s = root->AddComponent<SelectPuzzleUI>();
  s->anim = b.Clips(root, {"Select_Theme_Show", "Select_Theme_Hide"});
  SceneObject* col = SafeColumn(b, root, 1180);
  (void)column;
  // Header under the title bar: the mode's name and the toggle to the other mode.
  SceneObject* header = b.Node(col, "Header", {0, 1}, {1, 1}, {0, -200}, {-60, 130}, {0.5f, 1});
  // On a bar like the title bar's: the mode's name stays readable over the lightest skins.
  b.Rounded(header, vec4(0.08f, 0.09f, 0.18f, 0.55f), vec4(0.08f, 0.09f, 0.18f, 0.45f), 65);
  s->TitleIconBasic = &b.Icon(header, "IconBasic", "icon_grid", {0, 0.5f}, {60, 0}, 70, WHITE)->Object();
  s->TitleIconChallenge = &b.Icon(header, "IconChallenge", "icon_star", {0, 0.5f}, {60, 0}, 80, GOLD)->Object();
  SceneObject* t = b.Node(header, "Title", {0, 0}, {1, 1}, {-130, 0}, {-500, 0});
  s->TitleText = b.Text(t, SelectPuzzleUI::BASIC_MODE_TITLE, 56, WHITE, true, engine::TextAlignH::Left);
  Builder::ButtonStyle toggle = b.Pill(SelectPuzzleUI::CHALLENGE_MODE_TITLE, false);
  toggle.labelSize = 32;
  s->ModeToggleButton = b.Button(header, "ModeToggle", {1, 0.5f}, {-170, 0}, {320, 104}, toggle);
  s->ModeToggleText = LabelOf(s->ModeToggleButton->Object().FindChild("Control/Label"));
  SceneObject* badge = b.At(s->ModeToggleButton->ControlObject(), "New", {1, 1}, {-8, -8}, {34, 34});
  b.Rounded(badge, PINK_TOP, PINK_BOTTOM, 17);
  s->ChallengePuzzleButtonYet = badge;
  // The scrolling list.
  SceneObject* view = b.Node(col, "ViewPort", {0, 0}, {1, 1}, {0, -150}, {-40, -380});
  view->AddComponent<engine::RectMask>();
  auto* viewImg = view->AddComponent<engine::Image>();
  viewImg->Color = vec4(1, 1, 1, 0);
  SceneObject* content = b.Node(view, "Content", {0, 1}, {1, 1}, {0, 0}, {0, 2000}, {0.5f, 1});
  auto* scroll = view->AddComponent<engine::ScrollView>();
  scroll->Viewport = view->GetComponent<engine::RectTransform>();
  scroll->Content = content->GetComponent<engine::RectTransform>();
  s->scrollRect = scroll;
  s->ViewPort = scroll->Viewport;
  s->Content = scroll->Content;
  // Theme item template.
  SceneObject* item = b.Node(content, "ThemeSample", {0, 1}, {1, 1}, {0, 0}, {-40, 220}, {0.5f, 1});
  auto* ti = item->AddComponent<ThemeItem>();
  ti->anim = b.Clips(item, {"Theme_Button_Show", "Theme_Button_Hide"});
  SceneObject* bg = b.Fill(item, "Background");
  ti->BackgroundImage = b.Rounded(bg, WHITE, WHITE, 56, true);
  ti->BackgroundImage->Horizontal = true;
  ti->button = bg->AddComponent<engine::Button>();
  SceneObject* fx = b.Node(item, "Effect", {0, 0}, {1, 1}, {0, 0}, {20, 20});
  b.Rounded(fx, WHITE, WHITE, 66)->Outline = 8;
  GroupOf(*fx).Alpha = 0;
  ti->effect = b.Clips(fx, {"Theme_ButtonEffect_Click", "Theme_ButtonEffect_Shine"});
  SceneObject* name = b.Node(item, "Name", {0, 1}, {1, 1}, {-80, -62}, {-320, 80});
  ti->NameText = b.Text(name, "", 62, INK, true, engine::TextAlignH::Left);
  SceneObject* diff = b.Node(item, "Difficulty", {0, 1}, {1, 1}, {-80, -122}, {-320, 50});
  ti->DifficultyText = b.Text(diff, "", 34, vec4(INK.r, INK.g, INK.b, 0.7f), true, engine::TextAlignH::Left);
  SceneObject* prog = b.Node(item, "ProgressText", {1, 0}, {1, 0}, {-150, 55}, {180, 50});
  ti->ProgressText = b.Text(prog, "", 34, INK, true, engine::TextAlignH::Right);
  SceneObject* track = b.Node(item, "BarTrack", {0, 0}, {1, 0}, {-110, 55}, {-320, 26});
  b.Rounded(track, vec4(1, 1, 1, 0.55f), vec4(1, 1, 1, 0.55f), 13);
  SceneObject* bar = b.Node(track, "Bar", {0, 0}, {0, 1}, {0, 0}, {30, 0}, {0, 0.5f});
  ti->BasicProgressImage = b.Rounded(bar, WHITE, WHITE, 13);
  ti->BasicProgressImage->Horizontal = true;
  ti->BasicProgress = bar->GetComponent<engine::RectTransform>();
  ti->basicBarWidthMax = 1180 - 40 - 40 - 320;  // the track's width in the widest column
  SceneObject* ring = b.At(item, "Challenge", {1, 0.5f}, {-90, 0}, {130, 130});
  b.Rounded(ring, vec4(1, 1, 1, 0.7f), vec4(1, 1, 1, 0.7f), 65);
  b.Icon(ring, "Star", "icon_star", {0.5f, 0.5f}, {0, 14}, 64, vec4(0.95f, 0.66f, 0.1f, 1));
  ti->ChallengeProgressText = b.TextNode(ring, "Percent", {0.5f, 0}, {0, 30}, {120, 40}, "", 28, INK, true);
  ti->ChallengeProgressObj = ring;
  SceneObject* glow = b.Node(ring, "Glow", {0, 0}, {1, 1}, {0, 0}, {16, 16});
  b.Rounded(glow, GOLD, GOLD, 73)->Outline = 7;
  ti->glowObj = glow;
  SceneObject* wedge = b.At(item, "Wedge", {1, 0.5f}, {-90, 0}, {60, 60});
  engine::Image* chevron = b.Icon(wedge, "Chevron", "icon_chevron_down", {0.5f, 0.5f}, {0, 0}, 60, INK);
  (void)chevron;
  ti->FoldAnim = b.Clips(wedge, {ThemeItem::foldAnimName});
  // The fold arrow and the challenge ring share a place: the ring shows in Challenge mode.
  wedge->GetComponent<engine::RectTransform>()->AnchoredPosition = {-70, 0};
  ring->GetComponent<engine::RectTransform>()->AnchoredPosition = {-190, 12};
  s->ThemeButtonSample = item;
  // Stage panel with its row and spacer templates.
  SceneObject* panel = b.Node(content, "StagesParent", {0, 1}, {1, 1}, {0, 0}, {-80, 0}, {0.5f, 1});
  panel->AddComponent<engine::RectMask>();
  // An opaque backing: the half-clear stage buttons must not let the blurred 3D picture through.
  b.Rounded(panel, PANEL_SOLID, PANEL_SOLID, 40);
  s->StagesParent = panel->GetComponent<engine::RectTransform>();
  SceneObject* row = b.Node(panel, "RowSample", {0, 1}, {1, 1}, {0, 0}, {0, 190}, {0.5f, 1});
  auto* rowUi = row->AddComponent<StageItemRowUI>();
  rowUi->anim = b.Clips(row, {StageItemRowUI::SHOW_ANIM, StageItemRowUI::HIDE_ANIM});
  for (int k = 0; k < 3; ++k) {
    SceneObject* it = b.Node(row, "Stage" + std::to_string(k), {(k + 0.5f) / 3.0f, 0.5f}, {(k + 0.5f) / 3.0f, 0.5f},
                             {0, 0}, {290, 160});
    auto* si = it->AddComponent<StageItem>();
    SceneObject* face = b.Fill(it, "Face");
    si->ButtonBackground = b.Rounded(face, WHITE, WHITE, 40, true);
    si->button = face->AddComponent<engine::Button>();
    si->anim = b.Clips(it, {StageItem::SHOW_ANIM, StageItem::HIDE_ANIM});
    SceneObject* sfx = b.Node(it, "Effect", {0, 0}, {1, 1}, {0, 0}, {20, 20});
    b.Rounded(sfx, WHITE, WHITE, 50)->Outline = 7;
    GroupOf(*sfx).Alpha = 0;
    si->effect = b.Clips(sfx, {"Stage_ButtonEffect_Click", "Stage_ButtonEffect_Shine"});
    SceneObject* num = b.Node(it, "Number", {0, 0}, {1, 1}, {0, 12}, {-20, -40});
    si->TitleText = b.Text(num, "", 64, INK, true);
    SceneObject* stars = b.Node(it, "Stars", {0.5f, 0}, {0.5f, 0}, {0, 30}, {200, 44});
    for (int j = 0; j < 3; ++j) {
      b.Icon(stars, "Slot" + std::to_string(j), "icon_star", {0.5f, 0.5f}, {(j - 1) * 52.0f, 0}, 40, vec4(0, 0, 0, 0.22f));
      si->Stars.push_back(&b.Icon(stars, "Star" + std::to_string(j), "icon_star", {0.5f, 0.5f}, {(j - 1) * 52.0f, 0}, 40, GOLD)->Object());
    }
    // Stars hang on the Stars node; the slots behind them stay.
    SceneObject* check = b.At(it, "BasicClear", {1, 1}, {-30, -30}, {48, 48});
    b.Rounded(check, vec4(0.35f, 0.85f, 0.55f, 1), vec4(0.2f, 0.7f, 0.45f, 1), 24);
    b.Icon(check, "Check", "icon_check", {0.5f, 0.5f}, {0, 0}, 34, WHITE);
    si->BasicClearObj = check;
    SceneObject* cc = b.At(it, "ChallengeClear", {1, 1}, {-30, -30}, {48, 48});
    b.Rounded(cc, GOLD, vec4(0.95f, 0.66f, 0.1f, 1), 24);
    b.Icon(cc, "Check", "icon_check", {0.5f, 0.5f}, {0, 0}, 34, WHITE);
    si->ChallengeClearObj = cc;
    rowUi->stageItems.push_back(si);
  }
  s->stageRowSample = row;
  SceneObject* space = b.Node(panel, "SpaceSample", {0, 1}, {1, 1}, {0, 0}, {0, 60}, {0.5f, 1});
  SceneObject* dot = b.Node(space, "Line", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {500, 4});
  b.Rounded(dot, vec4(1, 1, 1, 0.35f), vec4(1, 1, 1, 0.35f), 2);
  s->spaceSample = space;
  s->themeHeight = 220;
  root->SetActive(false);
  return s;
}

void BuildOptionRow(Builder& b, SceneObject* panel, int index, const char* key, const char* icon, ToggleSlider** toggle,
                    std::vector<ClipPlayer*>& rows) {
  SceneObject* row = b.Node(panel, std::string("Row") + std::to_string(index), {0, 1}, {1, 1}, {0, -190 - index * 170.0f},
                            {-80, 140}, {0.5f, 1});
  b.Rounded(row, vec4(1, 1, 1, 0.12f), vec4(1, 1, 1, 0.08f), 50);
  b.Icon(row, "Icon", icon, {0, 0.5f}, {80, 0}, 70, WHITE);
  // Between the icon (up to 150 from the left) and the switch (from 215 from the right).
  SceneObject* label = b.Node(row, "Label", {0, 0}, {1, 1}, {-50, 0}, {-440, 0});
  b.Text(label, key, 46, WHITE, true, engine::TextAlignH::Left);
  rows.push_back(b.Clips(row, {"OptionItem_Show", "OptionItem_Hide"}));
  if (!toggle) return;
  SceneObject* sw = b.At(row, "Switch", {1, 0.5f}, {-120, 0}, {170, 90});
  b.Rounded(sw, vec4(1, 1, 1, 0.3f), vec4(1, 1, 1, 0.3f), 45, true);
  sw->AddComponent<engine::Button>();
  SceneObject* on = b.Fill(sw, "On");
  b.Rounded(on, PINK_TOP, PINK_BOTTOM, 45);
  SceneObject* handle = b.At(sw, "Handle", {0.5f, 0.5f}, {40, 0}, {74, 74});
  b.Rounded(handle, WHITE, vec4(0.92f, 0.93f, 0.97f, 1), 37);
  auto* t = sw->AddComponent<ToggleSlider>();
  t->Handle = handle->GetComponent<engine::RectTransform>();
  t->OnFill = on;
  t->LeftX = 40;   // on: handle to the right end
  t->RightX = -40;
  *toggle = t;
}

OptionUI* BuildOptions(Builder& b, SceneObject* fullscreen, engine::PreferenceStore* prefs) {
  SceneObject* root = Backdrop(b, fullscreen, "OptionUI");
  auto* o = root->AddComponent<OptionUI>();
  o->anim = b.Clips(root, {"Option_Show", "Option_Hide", "Option_ToLanguage", "Option_FromLanguage"});
  o->Preferences = prefs;
  SceneObject* col = SafeColumn(b, root, 1000);
  SceneObject* panel = b.Node(col, "Panel", {0, 0.5f}, {1, 0.5f}, {0, 60}, {-60, 900});
  // Opaque, as every panel over the blurred backdrop: the 3D picture must not show through.
  b.Rounded(panel, PANEL_SOLID, PANEL_SOLID, 70);
  b.TextNode(panel, "Title", {0.5f, 1}, {0, -90}, {800, 90}, "OPTION_TITLE", 64, WHITE, true);
  BuildOptionRow(b, panel, 0, "OPTION_MUSIC", "icon_music", &o->BGMToggle, o->OptionItems);
  BuildOptionRow(b, panel, 1, "OPTION_SOUND", "icon_sound", &o->SEToggle, o->OptionItems);
  BuildOptionRow(b, panel, 2, "OPTION_NOTIFICATION", "icon_bell", &o->NotificationToggle, o->OptionItems);
  BuildOptionRow(b, panel, 3, "OPTION_LANGUAGE", "icon_globe", nullptr, o->OptionItems);
  SceneObject* langRow = panel->FindChild("Row3");
  // The language button is wider than a switch: its row's label ends before it.
  if (auto* rt = langRow->FindChild("Label")->GetComponent<engine::RectTransform>()) {
    rt->AnchoredPosition.x = -95;
    rt->SizeDelta.x = -490;
  }
  Builder::ButtonStyle lang = b.Pill("LANGUAGE_NAME", true);
  lang.labelSize = 36;
  o->LanguageButton = b.Button(langRow, "LanguageButton", {1, 0.5f}, {-170, 0}, {290, 100}, lang);
  root->SetActive(false);
  return o;
}

LanguageUI* BuildLanguages(Builder& b, SceneObject* fullscreen) {
  SceneObject* root = Backdrop(b, fullscreen, "LanguageUI");
  auto* l = root->AddComponent<LanguageUI>();
  l->anim = b.Clips(root, {"Language_Show", "Language_Hide"});
  SceneObject* col = SafeColumn(b, root, 1000);
  SceneObject* panel = b.Node(col, "Panel", {0, 0.5f}, {1, 0.5f}, {0, -20}, {-60, 1440});
  b.Rounded(panel, PANEL_SOLID, PANEL_SOLID, 70);
  b.TextNode(panel, "Title", {0.5f, 1}, {0, -80}, {800, 90}, "LANGUAGE_TITLE", 60, WHITE, true);
  for (int i = 0; i < LanguageCount; ++i) {
    const auto lan = static_cast<Language>(i);
    const int colIdx = i % 2, rowIdx = i / 2;
    SceneObject* item = b.Node(panel, std::string("Lang_") + std::string(LanguageMemberName(lan)),
                               {colIdx == 0 ? 0.27f : 0.73f, 1}, {colIdx == 0 ? 0.27f : 0.73f, 1},
                               {0, -250 - rowIdx * 196.0f}, {400, 160});
    SceneObject* face = b.Fill(item, "Face");
    b.Rounded(face, vec4(1, 1, 1, 0.14f), vec4(1, 1, 1, 0.1f), 50, true);
    face->AddComponent<engine::Button>();
    SceneObject* sel = b.Fill(item, "Selected");
    b.Rounded(sel, PINK_TOP, PINK_TOP, 50)->Outline = 8;
    SceneObject* text = b.Node(face, "Name", {0, 0}, {1, 1}, {0, 0}, {-40, -20});
    auto* label = b.Text(text, "LANGUAGE_NAME", 46, WHITE, true);
    auto* lang = text->GetComponent<UITextLanguage>();
    // Each button names its language in that language, whatever the current one.
    for (int k = 0; k < LanguageCount; ++k) lang->settings.languageReplace.push_back({static_cast<Language>(k), lan});
    (void)label;
    auto* btn = item->AddComponent<LanguageButtonUI>();
    btn->lan = lan;
    btn->owner = l;
    l->LanguageItems.push_back(b.Clips(item, {"LanguageItem_Show", "LanguageItem_Hide"}));
  }
  root->SetActive(false);
  return l;
}

CommonPopupUI* BuildPopup(Builder& b, SceneObject* fullscreen) {
  SceneObject* root = b.Fill(fullscreen, "CommonPopupUI");
  b.Rounded(root, DIM, DIM, 0, true);
  b.Clips(root, {"Popup_Show"});
  auto* p = root->AddComponent<CommonPopupUI>();
  SceneObject* box = b.At(root, "Box", {0.5f, 0.5f}, {0, 60}, {880, 560});
  // Opaque: the box and the goal's glow must not show through the question.
  b.Rounded(box, vec4(1, 1, 1, 1), vec4(0.94f, 0.95f, 1, 1), 60);
  SceneObject* desc = b.Node(box, "Desc", {0, 0}, {1, 1}, {0, 80}, {-120, -260});
  p->DescText = b.Text(desc, "", 50, INK, true, engine::TextAlignH::Center, engine::TextAlignV::Middle, true);
  Builder::ButtonStyle ok = b.Pill("POPUP_OK", true);
  Builder::ButtonStyle cancel = b.Pill("POPUP_CANCEL", false);
  cancel.top = cancel.bottom = vec4(0.9f, 0.91f, 0.96f, 1);
  p->CancelButton = b.Button(box, "Cancel", {0.5f, 0}, {-200, 110}, {340, 120}, cancel, ButtonSound::Cancel);
  p->OKButton = b.Button(box, "OK", {0.5f, 0}, {200, 110}, {340, 120}, ok);
  p->SingleOKButton = b.Button(box, "SingleOK", {0.5f, 0}, {0, 110}, {400, 120}, ok);
  root->SetActive(false);
  return p;
}

IndicatorUI* BuildIndicator(Builder& b, SceneObject* fullscreen) {
  SceneObject* root = b.At(fullscreen, "IndicatorUI", {0.5f, 0.5f}, {0, -40}, {760, 140});
  b.Rounded(root, PANEL, PANEL, 70);
  auto* ind = root->AddComponent<IndicatorUI>();
  SceneObject* spin = b.At(root, "Spinner", {0, 0.5f}, {90, 0}, {76, 76});
  auto* ring = b.Rounded(spin, WHITE, vec4(1, 1, 1, 0.2f), 38);
  ring->Outline = 10;
  SceneObject* text = b.Node(root, "Desc", {0, 0}, {1, 1}, {60, 0}, {-200, -20});
  ind->DescText = b.Text(text, "", 40, WHITE, true, engine::TextAlignH::Center, engine::TextAlignV::Middle, true);
  root->SetActive(false);
  return ind;
}

TitleTextUI* BuildTitleArt(Builder& b, SceneObject* column) {
  SceneObject* root = b.Node(column, "TitleText", {0.5f, 1}, {0.5f, 1}, {0, -400}, {900, 220});
  b.Clips(root, {"TitleText_Show", "TitleText_Hide"});
  // A soft shadow under the word keeps it clear over light backgrounds.
  for (int pass = 0; pass < 2; ++pass) {
    SceneObject* word = pass == 0 ? b.Node(root, "Shadow", {0, 0}, {1, 1}, {5, -8}, {0, 0}) : b.Fill(root, "Word");
    auto* label = word->AddComponent<engine::Label>();
    label->SetText("JAMGRID");
    label->FontSize = 170;
    label->Bold = true;
    label->AlignH = engine::TextAlignH::Center;
    label->AlignV = engine::TextAlignV::Middle;
    label->LetterSpacing = 8;
    label->Wrap = false;
    label->Color = pass == 0 ? vec4(0.05f, 0.06f, 0.14f, 0.35f) : WHITE;
  }
  SceneObject* under = b.At(root, "Underline", {0.5f, 0}, {0, 6}, {360, 12});
  b.Rounded(under, PINK_TOP, PINK_BOTTOM, 6);
  auto* t = root->AddComponent<TitleTextUI>();
  root->SetActive(false);
  return t;
}

}  // namespace

MainUI* BuildScreens(engine::Scene& scene, const ScreenOptions& options) {
  RegisterIcons();
  RegisterPossessionArt();
  Builder b{scene};
  SceneObject* canvasObj = scene.CreateObject("Canvas");
  canvasObj->AddComponent<engine::RectTransform>();
  canvasObj->AddComponent<engine::Canvas>()->SortOrder = 10;
  canvasObj->AddComponent<CanvasAspectFit>();
  SceneObject* safe = b.Fill(canvasObj, "SafeArea");
  safe->AddComponent<engine::SafeAreaFitter>();
  SceneObject* column = b.Fill(safe, "Column");
  column->AddComponent<ColumnFit>()->MaxWidth = 1080;
  // The HUD and the stage arrows sit at the sides of a wider column.
  SceneObject* wide = b.Fill(safe, "WideColumn");
  wide->AddComponent<ColumnFit>()->MaxWidth = 1900;

  auto* main = canvasObj->AddComponent<MainUI>();
  // Drawing order: later siblings over earlier ones.
  main->TitleText = BuildTitleArt(b, column);
  main->Basic = BuildBasicMark(b, column);
  main->Challenge = BuildChallengeMark(b, column);
  main->Hud = BuildHud(b, wide);
  main->Tutorial = BuildTutorial(b, column);
  main->LeftRightArrows = BuildArrows(b, wide);
  main->CenterButtons = BuildCenterButtons(b, column);
  main->Separator = BuildSeparator(b, column);
  main->CommonButtons = BuildCommonButtons(b, column);
  main->PresentButton = BuildPresentButton(b, main->CommonButtons->PresentButton);
  main->Result = BuildResult(b, column);
  main->DailyResult = BuildDailyResult(b, column);
  main->DailyPuzzle = BuildDailyPuzzle(b, column);
  main->ShowRewardAd = BuildRewardOfferUI(b, column);
  main->SelectPuzzle = BuildSelect(b, canvasObj, column, {});
  main->Option = BuildOptions(b, canvasObj, options.preferences);
  main->Language = BuildLanguages(b, canvasObj);
  main->Option->Language = main->Language;
  main->Language->Option = main->Option;
  main->Collection = BuildCollectionUI(b, canvasObj);
  // The coin counter shows over the skins screen.
  SceneObject* coinSafe = b.Fill(canvasObj, "CoinSafeArea");
  coinSafe->AddComponent<engine::SafeAreaFitter>();
  SceneObject* coinColumn = b.Fill(coinSafe, "Column");
  coinColumn->AddComponent<ColumnFit>()->MaxWidth = 1080;
  main->Coin = BuildCoinUI(b, coinColumn);
  // The title bar draws over the full screens so its back button stays reachable.
  SceneObject* top = b.Fill(canvasObj, "TopSafeArea");
  top->AddComponent<engine::SafeAreaFitter>();
  main->Title = BuildTitle(b, column);
  main->Title->Object().SetParent(top, false);
  if (auto* rt = main->Title->Object().GetComponent<engine::RectTransform>()) {
    rt->AnchorMin = {0.5f, 1};
    rt->AnchorMax = {0.5f, 1};
    rt->SizeDelta = {1040, 150};
  }
  Builder::ButtonStyle restart = b.Round("icon_restart");
  main->RestartButton = b.Button(top, "RestartButton", {0.5f, 1}, {0, 0}, {126, 126}, restart);
  if (auto* rt = main->RestartButton->Object().GetComponent<engine::RectTransform>()) rt->AnchoredPosition = {520 - 83 - 20, -99};
  main->RestartButton->ControlObject()->SetActive(false);
  main->Gift = BuildGiftUI(b, canvasObj);
  main->SkinPurchase = BuildSkinPurchaseUI(b, canvasObj);
  main->Popup = BuildPopup(b, canvasObj);
  main->Indicator = BuildIndicator(b, top);
  // Everything starts hidden; the game flow shows what the first stage needs.
  main->Separator->HideImmediatly();
  main->LeftRightArrows->HideImmediatly();
  main->CommonButtons->HideImmediatly();
  main->CenterButtons->HideImmediatly();
  main->Title->HideImmediatly();
  return main;
}

}  // namespace jamgrid::ui
