// The in-play HUD: hint and undo buttons, the move counter, the daily clock and give-up button,
// and the hint step marks.
#include <string>

#include "catalog/JamgridHelper.h"
#include "ui/DailyClearUI.h"
#include "ui/GameUI.h"
#include "ui/layout/ScreenBuilders.h"

namespace jamgrid::ui::layout {
namespace {

const struct {
  // Hint on the left, undo on the right; anchored to the sides, so a wide screen keeps them
  // clear of the box.
  float toolX = 210, toolY = 250;
  vec2 toolSize{180, 180};
  float toolIconSize = 100;
  Place badge = Pin({1, 1}, {-14, -14}, {78, 58});
  float infiniteSize = 52;
  Place descPill = Pin({0.5f, 0}, {0, -48}, {260, 62});
  Place move = Pin({0.5f, 1}, {0, -250}, {560, 170});
  Place movesLabel = Pin({0.5f, 1}, {0, -34}, {500, 56});
  // The count ends where "/ best" begins, a little left of the centre, so neither runs into the other.
  Place moveCount = Pin({0.5f, 0}, {-126, 58}, {240, 100});
  Place bestMove = Pin({0.5f, 0}, {104, 50}, {200, 80});
  Place dailyTime = Pin({0.5f, 1}, {0, -250}, {420, 130});
  Place dailyBack = Pin({0.5f, 0}, {0, 250}, {180, 180});
  Place hints = Pin({0.5f, 0}, {0, 420}, {700, 60});
  float hintSpacing = 80, hintDotSize = 34;
} kHud{};

}  // namespace

GameUI* BuildHud(Builder& b, SceneObject* wide) {
  SceneObject* root = b.Fill(wide, "GameUI");
  auto* g = root->AddComponent<GameUI>();
  SceneObject* main = b.Fill(root, "MainGameUI");
  g->MainGameUI = main;
  auto makeTool = [&](const std::string& name, const std::string& icon, const char* key, bool left, ButtonUI** btn,
                      engine::Label** desc, SceneObject** infinite, SceneObject** attach) {
    Builder::ButtonStyle st = b.Round(icon);
    st.iconSize = kHud.toolIconSize;
    *btn = b.Button(main, name, Pin({left ? 0.0f : 1.0f, 0}, {left ? kHud.toolX : -kHud.toolX, kHud.toolY}, kHud.toolSize),
                    st);
    SceneObject* control = (*btn)->Object().FindChild("Control");
    // A refused tool (undo while a hint shows) is drawn in the disabled tint.
    if (auto* press = control->GetComponent<engine::Button>(); press && !press->TargetGraphic)
      press->TargetGraphic = control->GetComponent<engine::Graphic>();
    SceneObject* badge = b.Node(control, "Badge", kHud.badge);
    b.Rounded(badge, PINK_TOP, PINK_BOTTOM, 29);
    b.Icon(badge, "Infinite", "icon_infinite", {0.5f, 0.5f}, {0, 0}, kHud.infiniteSize, WHITE);
    *attach = badge;
    *infinite = badge->FindChild("Infinite");
    // On a dark pill: the label must read over the lightest backgrounds too.
    SceneObject* pill = b.Node(control, "DescPill", kHud.descPill);
    b.Rounded(pill, PANEL, PANEL, 31);
    SceneObject* d = b.Node(pill, "Desc", {0, 0}, {1, 1}, {0, 0}, {-24, -8});
    *desc = b.Text(d, key, 38, WHITE, true);
  };
  // Only the undo badge is kept as UndoAttach (shown outside Basic mode); the hint's is dropped.
  SceneObject* hintBadge = nullptr;
  makeTool("HintButton", "icon_hint", GameUI::HintStrKey, true, &g->HintButton, &g->HintDescText, &g->HintInfiniteObj,
           &hintBadge);
  makeTool("UndoButton", "icon_undo", GameUI::UndoStrKey, false, &g->UndoButton, &g->UndoDescText, &g->UndoInfiniteObj,
           &g->UndoAttach);
  IconFollowsBackground(g->HintButton);
  IconFollowsBackground(g->UndoButton);
  SceneObject* move = b.Node(main, "Move", kHud.move);
  g->MoveObj = move;
  // Opaque: it sits over the mode mark's stars, which must not show through it.
  b.Rounded(move, PANEL_SOLID, PANEL_SOLID, 50);
  g->MoveIconAnim = b.Clips(move, {GameUI::MoveShowAnimName, GameUI::MoveHideAnimName});
  b.TextNode(move, "MovesLabel", kHud.movesLabel, "GAME_MOVES", 36, vec4(1, 1, 1, 0.8f), true);
  SceneObject* count = b.Node(move, "MoveCount", kHud.moveCount);
  g->MoveCountText = b.Text(count, "", 84, WHITE, true, engine::TextAlignH::Right);
  SceneObject* best = b.Node(move, "BestMove", kHud.bestMove);
  g->BestMoveText = b.Text(best, "", 54, vec4(1, 1, 1, 0.75f), true, engine::TextAlignH::Left);
  // Daily clock and give-up button.
  SceneObject* daily = b.Fill(root, "DailyPuzzleUI");
  g->DailyPuzzleUI = daily;
  SceneObject* clock = b.Node(daily, "DailyTime", kHud.dailyTime);
  b.Rounded(clock, PANEL, PANEL, 50);
  g->DailyTimeAnim = b.Clips(clock, {GameUI::DailyTimeShowAnimName, GameUI::DailyTimeHideAnimName});
  g->DailyTimeText = b.Text(b.Fill(clock, "Time"), "", 80, WHITE, true);
  clock->AddComponent<DailyClearUI>()->TimeText = g->DailyTimeText;
  g->DailyPuzzleBackButton = b.Button(daily, "DailyBack", kHud.dailyBack, b.Round("icon_close"), ButtonSound::Cancel);
  daily->SetActive(false);
  // Hint glow marks, one per hint step.
  SceneObject* hints = b.Node(root, "HintUI", kHud.hints);
  g->HintUI = hints;
  const int steps = JamgridHelper::HintMoveCount(0);
  for (int i = 0; i < steps; ++i) {
    const float x = (static_cast<float>(i) - (steps - 1) / 2.0f) * kHud.hintSpacing;
    engine::Image* dot =
        b.Icon(hints, "Glow" + std::to_string(i), "icon_dot", {0.5f, 0.5f}, {x, 0}, kHud.hintDotSize, GOLD);
    g->HintGlows.push_back(b.Clips(&dot->Object(), {"Hint_Show01", "Hint_Glow_Disappear", "Hint_Hide01"}));
  }
  hints->SetActive(false);
  root->SetActive(false);
  return g;
}

}  // namespace jamgrid::ui::layout
