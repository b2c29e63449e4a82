// The leaderboard screen: the two all-time boards, one above the other, each with the player's
// rank and the top five.
#include <string>

#include "ui/LeaderboardUI.h"
#include "ui/layout/ScreenBuilders.h"

namespace jamgrid::ui::layout {
namespace {

const struct {
  float columnWidth = 1000;
  Place panel = Span({0, 0.5f}, {1, 0.5f}, {0, -20}, {-60, 1440});
  Place title = Pin({0.5f, 1}, {0, -80}, {800, 90});
  Place status = Span({0, 0.5f}, {1, 0.5f}, {0, 0}, {-120, 240});
  // Each board from its top; the second lies boardStep below the first.
  Place board = Span({0, 1}, {1, 1}, {0, -160}, {-60, 600}, {0.5f, 1});
  float boardStep = 640;
  Place heading = Span({0, 1}, {1, 1}, {0, -50}, {-80, 70});
  Place player = Span({0, 1}, {1, 1}, {0, -120}, {-80, 56});
  Place firstRow = Span({0, 1}, {1, 1}, {0, -180}, {-60, 64}, {0.5f, 1});
  float rowStep = 78;
  Place rank = Span({0, 0}, {0, 1}, {70, 0}, {100, 0});
  Place name = Span({0, 0}, {1, 1}, {10, 0}, {-380, 0});
  Place score = Span({1, 0}, {1, 1}, {-110, 0}, {180, 0});
} kBoards{};

const char* const kHeadings[2] = {"LEADERBOARD_BASIC_CLEAR", "LEADERBOARD_CHALLENGE_STAR"};
const char* const kIcons[2] = {"icon_check", "icon_star"};

// Ranks, aliases and scores are names and numbers, not texts of the table: laid out the same way
// in every language, so the row never mirrors into itself.
engine::Label* Plain(SceneObject* o, engine::TextAlignH h) {
  auto* l = o->AddComponent<engine::Label>();
  l->FontSize = 38;
  l->Bold = true;
  l->Color = WHITE;
  l->Wrap = false;
  l->AlignH = h;
  l->AlignV = engine::TextAlignV::Middle;
  return l;
}

}  // namespace

LeaderboardUI* BuildLeaderboard(Builder& b, SceneObject* fullscreen) {
  const auto& k = kBoards;
  SceneObject* root = Backdrop(b, fullscreen, "LeaderboardUI");
  auto* l = root->AddComponent<LeaderboardUI>();
  // The same fade as the options screen.
  b.Clips(root, {"Option_Show", "Option_Hide"});
  SceneObject* col = SafeColumn(b, root, k.columnWidth);
  SceneObject* panel = b.Node(col, "Panel", k.panel);
  b.Rounded(panel, PANEL_SOLID, PANEL_SOLID, 70);
  b.TextNode(panel, "Title", k.title, "LEADERBOARD_TITLE", 60, WHITE, true);
  for (int i = 0; i < 2; ++i) {
    LeaderboardUI::BoardPanel& p = l->Boards[i];
    SceneObject* board = b.Node(panel, "Board" + std::to_string(i), Shifted(k.board, {0, -i * k.boardStep}));
    b.Rounded(board, vec4(1, 1, 1, 0.1f), vec4(1, 1, 1, 0.06f), 50);
    SceneObject* heading = b.Node(board, "Heading", k.heading);
    p.Heading = b.Text(heading, kHeadings[i], 48, WHITE, true);
    b.Icon(heading, "Icon", kIcons[i], {0, 0.5f}, {40, 0}, 54, GOLD);
    p.Player = b.Text(b.Node(board, "Player", k.player), "", 38, vec4(1, 1, 1, 0.85f), true);
    for (int r = 0; r < LeaderboardUI::TopCount; ++r) {
      SceneObject* row = b.Node(board, "Row" + std::to_string(r), Shifted(k.firstRow, {0, -r * k.rowStep}));
      b.Rounded(row, vec4(1, 1, 1, 0.07f), vec4(1, 1, 1, 0.07f), 32);
      p.Rows.push_back(row);
      p.Ranks.push_back(Plain(b.Node(row, "Rank", k.rank), engine::TextAlignH::Center));
      p.Names.push_back(Plain(b.Node(row, "Name", k.name), engine::TextAlignH::Left));
      p.Scores.push_back(Plain(b.Node(row, "Score", k.score), engine::TextAlignH::Right));
      row->SetActive(false);
    }
  }
  l->Status = b.Text(b.Node(panel, "Status", k.status), "LOADING", 44, WHITE, true, engine::TextAlignH::Center,
                     engine::TextAlignV::Middle, true);
  root->SetActive(false);
  return l;
}

}  // namespace jamgrid::ui::layout
