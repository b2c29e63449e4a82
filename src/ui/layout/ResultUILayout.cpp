// The clear screen: the banner, the moves against the best with the stars, and the buttons.
#include <string>

#include "ui/ResultUI.h"
#include "ui/layout/ScreenBuilders.h"

namespace jamgrid::ui::layout {
namespace {

// Builds the clear screen as two siblings under one root: Clear, with the banner and the moves
// panel, and Buttons, with three buttons. The root stays active while Clear and the buttons'
// controls start switched off, so each part can be brought up separately. Labels that carry
// results start empty and are handed to ResultUI.
const struct {
  Place banner = Pin({0.5f, 1}, {0, -320}, {940, 200});
  Place clearText = Span({0, 0}, {1, 1}, {0, 0}, {-100, -40});
  // Upright, between the box and the buttons; on wide screens beside the box, on the left.
  Place moves = Pin({0.5f, 0}, {0, 745}, {720, 250});
  vec2 movesLandscape{-860, -900};
  Place movesLabel = Pin({0.5f, 1}, {-160, -44}, {300, 50});
  Place bestLabel = Pin({0.5f, 1}, {160, -44}, {300, 50});
  Place move = Pin({0.5f, 1}, {-160, -108}, {300, 80});
  Place perfect = Pin({0.5f, 1}, {160, -108}, {300, 80});
  // The stars stand on the panel's bottom edge: centred at 52 and 84 high they reach up to 94,
  // just under the numbers, whose lower edge is at 250 - 108 - 40 = 102.
  float starSpacing = 130, starY = 52, starSize = 84;
  float allStarY = 60, allStarSize = 260;
  Place buttons = Pin({0.5f, 0}, {0, 520}, {1000, 160});
  Place restart = Pin({0.5f, 0.5f}, {-250, 0}, {470, 140});
  Place next = Pin({0.5f, 0.5f}, {250, 0}, {470, 140});
  // From -240 to 240 this covers part of both buttons above, which run from -485 to -15 and from
  // 15 to 485, so it takes their place and cannot stand beside them.
  Place tutorialNext = Pin({0.5f, 0.5f}, {0, 0}, {480, 140});
} kResult{};

}  // namespace

ResultUI* BuildResult(Builder& b, SceneObject* column) {
  SceneObject* root = b.Fill(column, "ResultUI");
  auto* r = root->AddComponent<ResultUI>();
  SceneObject* clear = b.Fill(root, "Clear");
  r->ClearUI = b.Clips(clear, {"Clear_Show", "Clear_Change", "Clear_Hide", "Clear_Tutorial_Hide"});
  SceneObject* banner = b.Node(clear, "Banner", kResult.banner);
  b.Rounded(banner, vec4(1, 1, 1, 0.96f), vec4(0.93f, 0.95f, 1, 0.96f), 115);
  SceneObject* ct = b.Node(banner, "ClearText", kResult.clearText);
  r->ClearText = b.Text(ct, "", 96, PINK_BOTTOM, true);
  SceneObject* moves = b.Node(clear, "Moves", kResult.moves);
  auto* place = moves->AddComponent<AspectPlacement>();
  // The upright values come from the same entry that placed the node, so the two cannot drift
  // apart.
  place->PortraitAnchor = kResult.moves.anchorMin;
  place->Portrait = kResult.moves.pos;
  place->Landscape = kResult.movesLandscape;
  r->TextChallenge = moves;
  b.Rounded(moves, PANEL, PANEL, 60);
  b.TextNode(moves, "MovesLabel", kResult.movesLabel, "GAME_MOVES", 36, vec4(1, 1, 1, 0.8f), true);
  b.TextNode(moves, "BestLabel", kResult.bestLabel, "RESULT_BEST", 36, vec4(1, 1, 1, 0.8f), true);
  r->MoveText = b.TextNode(moves, "Move", kResult.move, "", 72, WHITE, true);
  r->PerfectMoveText = b.TextNode(moves, "Perfect", kResult.perfect, "", 72, GOLD, true);
  for (int i = 0; i < 3; ++i) {
    // Centres fall at -130, 0 and 130. The dark slot is made first and so lies behind its gold
    // star, and remains as the empty socket while the star is inactive.
    const vec2 at{(i - 1) * kResult.starSpacing, kResult.starY};
    b.Icon(moves, "Slot" + std::to_string(i), "icon_star", {0.5f, 0}, at, kResult.starSize, vec4(0, 0, 0, 0.3f));
    engine::Image* star = b.Icon(moves, "Star" + std::to_string(i), "icon_star", {0.5f, 0}, at, kResult.starSize, GOLD);
    r->StarAnims.push_back(b.Clips(&star->Object(), {"Challenge_Star_Get"}));
    star->Object().SetActive(false);
  }
  engine::Image* all = b.Icon(moves, "AllStar", "icon_dot", {0.5f, 0}, {0, kResult.allStarY}, kResult.allStarSize,
                              vec4(1, 0.9f, 0.5f, 0.6f));
  r->AllStarAnim = b.Clips(&all->Object(), {"Clear_AllStar"});
  // Hidden by alpha, not by switching the object off, and moved to the front of the child list so
  // it draws behind the labels and stars made before it.
  GroupOf(all->Object()).Alpha = 0;
  all->Object().SetSiblingIndex(0);
  clear->SetActive(false);
  SceneObject* buttons = b.Node(root, "Buttons", kResult.buttons);
  Builder::ButtonStyle restart = b.Pill("RESULT_RESTART", false, "icon_restart");
  restart.labelSize = 42;
  r->RestartButton = b.Button(buttons, "RestartButton", kResult.restart, restart);
  Builder::ButtonStyle next = b.Pill("RESULT_NEXT_PUZZLE", true, "icon_play");
  next.labelSize = 42;
  r->NextButton = b.Button(buttons, "NextButton", kResult.next, next);
  r->TextNext = LabelOf(r->NextButton->Object().FindChild("Control/Label"));
  Builder::ButtonStyle tuto = b.Pill("RESULT_NEXT", true, "icon_play");
  r->TutoNextButton = b.Button(buttons, "TutoNextButton", kResult.tutorialNext, tuto);
  for (ButtonUI* btn : {r->RestartButton, r->NextButton, r->TutoNextButton}) btn->ControlObject()->SetActive(false);
  return r;
}

}  // namespace jamgrid::ui::layout
