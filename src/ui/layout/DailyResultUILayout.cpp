// The daily puzzle's clear screen: the time, the share of players beaten and the world figures.
#include <string>

#include "ui/DailyResultUI.h"
#include "ui/layout/ScreenBuilders.h"

namespace jamgrid::ui::layout {
namespace {

// Builds the result card under the given column and returns it inactive. Captions get their table
// keys here, while the title and the figures start empty and are reached through the label
// pointers stored in DailyResultUI. The three figure rows share one lambda, which places a caption
// and its value at the same height.
const struct {
  Place root = Pin({0.5f, 0.5f}, {0, 120}, {900, 1000});
  Place title = Pin({0.5f, 1}, {0, -90}, {820, 110});
  Place timeLabel = Pin({0.5f, 1}, {0, -190}, {820, 50});
  Place time = Pin({0.5f, 1}, {0, -270}, {820, 110});
  Place percentage = Pin({0.5f, 1}, {0, -370}, {820, 70});
  // Rows of label and value, from the top.
  float recordY = -470, worldRankY = -560, clearRateY = -650;
  // Positions are centres: captions span -400 to 0 and values 30 to 410, leaving 30 units between
  // the columns inside the 900 wide card.
  float labelX = -200, valueX = 220;
  vec2 labelSize{400, 60}, valueSize{380, 70};
  Place confirm = Pin({0.5f, 0}, {0, 110}, {420, 140});
} kDailyResult{};

}  // namespace

DailyResultUI* BuildDailyResult(Builder& b, SceneObject* column) {
  const auto& k = kDailyResult;
  SceneObject* root = b.Node(column, "DailyResultUI", k.root);
  auto* r = root->AddComponent<DailyResultUI>();
  r->Anim = b.Clips(root, {DailyResultUI::ShowAnimName, DailyResultUI::ChangeAnimName, DailyResultUI::HideAnimName});
  // Opaque: the 3D blocks behind the card must not show through its figures.
  b.Rounded(root, PANEL_OPAQUE, PANEL_OPAQUE, 60);
  r->TitleText = b.TextNode(root, "Title", k.title, "", 84, GOLD, true);
  b.TextNode(root, "TimeLabel", k.timeLabel, "DAILY_RESULT_TIME", 38, vec4(1, 1, 1, 0.8f), true);
  r->CompleteTimeText = b.TextNode(root, "Time", k.time, "", 96, WHITE, true);
  // Hands back two labels: the value through the pointer argument, the caption as the result. Only
  // the record row keeps its caption, so that its wording can be changed later.
  auto row = [&](const std::string& name, const char* key, float y, engine::Label** label) {
    engine::Label* l =
        b.TextNode(root, name + "Label", Pin({0.5f, 1}, {k.labelX, y}, k.labelSize), key, 38, vec4(1, 1, 1, 0.8f), true);
    *label = b.TextNode(root, name, Pin({0.5f, 1}, {k.valueX, y}, k.valueSize), "", 52, WHITE, true);
    return l;
  };
  r->PercentageText = b.TextNode(root, "Percentage", k.percentage, "", 56, GOLD, true);
  r->RecordLabel = row("Record", "DAILY_RESULT_WORLD_AVERAGE", k.recordY, &r->RecordText);
  row("WorldRank", "DAILY_WORLD_RANK", k.worldRankY, &r->WorldRankText);
  // This row ends 685 below the card's top, and the button starts at 820, so one more row at the
  // same step of 90 would still fit.
  row("ClearRate", "DAILY_INFO_CLEAR_RATE", k.clearRateY, &r->ClearRateText);
  Builder::ButtonStyle ok = b.Pill("POPUP_OK", true, "icon_play");
  ok.labelSize = 42;
  r->ConfirmButton = b.Button(root, "ConfirmButton", k.confirm, ok);
  root->SetActive(false);
  return r;
}

}  // namespace jamgrid::ui::layout
