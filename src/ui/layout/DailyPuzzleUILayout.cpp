// The daily puzzle's information panel on its stage top.
#include <string>

#include "ui/DailyPuzzleUI.h"
#include "ui/layout/ScreenBuilders.h"

namespace jamgrid::ui::layout {
namespace {

const struct {
  Place root = Pin({0.5f, 1}, {0, -260}, {900, 340});
  Place title = Pin({0.5f, 1}, {0, -48}, {820, 64});
  // Two columns of label over value.
  float leftX = -215, rightX = 215, firstY = -110, secondY = -215;
  vec2 labelSize{400, 44}, valueSize{400, 80};
  float valueBelow = 58;
} kDailyPuzzle{};

}  // namespace

DailyPuzzleUI* BuildDailyPuzzle(Builder& b, SceneObject* column) {
  const auto& k = kDailyPuzzle;
  SceneObject* root = b.Node(column, "DailyPuzzleUI", k.root);
  auto* d = root->AddComponent<DailyPuzzleUI>();
  SceneObject* panel = b.Fill(root, "Panel");
  d->Panel = panel;
  b.Rounded(panel, PANEL, PANEL, 50);
  b.TextNode(panel, "Title", k.title, "DAILY_INFO_TITLE", 46, GOLD, true);
  auto row = [&](const std::string& name, const char* key, float x, float y, engine::Label** value) {
    b.TextNode(panel, name + "Label", Pin({0.5f, 1}, {x, y}, k.labelSize), key, 32, vec4(1, 1, 1, 0.75f), true);
    *value = b.TextNode(panel, name, Pin({0.5f, 1}, {x, y - k.valueBelow}, k.valueSize), "", 40, WHITE, true);
  };
  row("MyTime", "DAILY_MY_TIME", k.leftX, k.firstY, &d->MyTimeText);
  row("FirstRecord", "DAILY_INFO_FIRST_RECORD", k.rightX, k.firstY, &d->FirstRecordText);
  row("ClearRate", "DAILY_INFO_CLEAR_RATE", k.leftX, k.secondY, &d->ClearRateText);
  row("Difficulty", "DAILY_INFO_DIFFICULTY", k.rightX, k.secondY, &d->DifficultyText);
  panel->SetActive(false);
  return d;
}

}  // namespace jamgrid::ui::layout
