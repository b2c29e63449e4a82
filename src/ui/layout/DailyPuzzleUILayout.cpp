// The daily top's card: the day's title and count-down, the player's time, world rank and place
// (or that there is no time yet), the world average, and the information panel that folds out
// under the card from the button at its corner.
#include <string>

#include "ui/DailyPuzzleUI.h"
#include "ui/layout/ScreenBuilders.h"

namespace jamgrid::ui::layout {
namespace {

const struct {
  Place root = Span({0.5f, 1}, {0.5f, 1}, {0, -40}, {960, 470}, {0.5f, 1});
  float radius = 56;
  Place title = Pin({0.5f, 1}, {0, -62}, {640, 76});
  Place nextPuzzle = Pin({0.5f, 1}, {0, -122}, {700, 48});
  // The player's figures: two columns of label over value, the place under them.
  float leftX = -230, rightX = 230, labelY = -186, valueY = -252;
  vec2 labelSize{420, 46}, valueSize{420, 90};
  Place percentage = Pin({0.5f, 1}, {0, -330}, {800, 60});
  Place noRecord = Pin({0.5f, 1}, {0, -262}, {860, 170});
  Place worldAverageLabel = Pin({0.5f, 0}, {-200, 56}, {460, 50});
  Place worldAverage = Pin({0.5f, 0}, {200, 56}, {300, 64});
  Place infoButton = Pin({1, 1}, {-78, -76}, {104, 104});
  Place infoPanel = Span({0.5f, 0}, {0.5f, 0}, {0, -18}, {900, 300}, {0.5f, 1});
  float infoLeftX = -215, infoRightX = 215, infoFirstY = -52, infoSecondY = -172, infoValueBelow = 58;
  vec2 infoLabelSize{400, 44}, infoValueSize{400, 76};
  vec4 soft{1, 1, 1, 0.75f};
} kDailyPuzzle{};

}  // namespace

DailyPuzzleUI* BuildDailyPuzzle(Builder& b, SceneObject* column) {
  const auto& k = kDailyPuzzle;
  SceneObject* root = b.Node(column, "DailyPuzzleUI", k.root);
  auto* d = root->AddComponent<DailyPuzzleUI>();
  b.Clips(root, {"DailyTop_Show", "DailyTop_Hide"});
  // Opaque: the figures stay readable over the lightest skins.
  b.Rounded(b.Fill(root, "Card"), PANEL_SOLID, PANEL_SOLID, k.radius);
  b.TextNode(root, "Title", k.title, "DAILY_TITLE", 56, GOLD, true);
  d->NextPuzzleText = b.TextNode(root, "NextPuzzle", k.nextPuzzle, "", 34, k.soft, true);
  SceneObject* record = b.Fill(root, "RecordObj");
  d->RecordObj = record;
  auto figure = [&](const std::string& name, const char* key, float x, engine::Label** value) {
    b.TextNode(record, name + "Label", Pin({0.5f, 1}, {x, k.labelY}, k.labelSize), key, 34, k.soft, true);
    *value = b.TextNode(record, name, Pin({0.5f, 1}, {x, k.valueY}, k.valueSize), "", 72, WHITE, true);
  };
  figure("Time", "DAILY_MY_TIME", k.leftX, &d->TimeText);
  figure("WorldRank", "DAILY_WORLD_RANK", k.rightX, &d->WorldRankText);
  d->PercentageText = b.TextNode(record, "Percentage", k.percentage, "", 46, GOLD, true);
  SceneObject* none = b.Fill(root, "NoRecordObj");
  d->NoRecordObj = none;
  d->NoRecordText = b.Text(b.Node(none, "Text", k.noRecord), DailyPuzzleUI::NoRecordStrKey, 44, WHITE, true,
                           engine::TextAlignH::Center, engine::TextAlignV::Middle, true);
  none->SetActive(false);
  b.TextNode(root, "WorldAverageLabel", k.worldAverageLabel, "DAILY_RESULT_WORLD_AVERAGE", 36, k.soft, true,
             engine::TextAlignH::Right);
  d->WorldAverageTimeText = b.TextNode(root, "WorldAverage", k.worldAverage, "", 52, WHITE, true, engine::TextAlignH::Left);
  // The information panel and its button share one clip player, which folds the one and turns the other.
  SceneObject* info = b.Fill(root, "Info");
  d->infoAnim = b.Clips(info, {DailyPuzzleUI::InfoOpenAnimName, DailyPuzzleUI::InfoCloseAnimName});
  Builder::ButtonStyle infoStyle = b.Round("icon_chevron_down");
  infoStyle.iconSize = 60;
  d->InfoButton = b.Button(info, "Button", k.infoButton, infoStyle);
  SceneObject* panel = b.Node(info, "Panel", k.infoPanel);
  b.Rounded(panel, PANEL_SOLID, PANEL_SOLID, 48);
  auto cell = [&](const std::string& name, const char* key, float x, float y, engine::Label** value) {
    b.TextNode(panel, name + "Label", Pin({0.5f, 1}, {x, y}, k.infoLabelSize), key, 32, k.soft, true);
    *value = b.TextNode(panel, name, Pin({0.5f, 1}, {x, y - k.infoValueBelow}, k.infoValueSize), "", 46, WHITE, true);
  };
  cell("InfoWorldAverage", "DAILY_RESULT_WORLD_AVERAGE", k.infoLeftX, k.infoFirstY, &d->InfoWorldAverageTimeText);
  cell("InfoFirstRecord", "DAILY_INFO_FIRST_RECORD", k.infoRightX, k.infoFirstY, &d->InfoFirstRecordText);
  cell("InfoClearRate", "DAILY_INFO_CLEAR_RATE", k.infoLeftX, k.infoSecondY, &d->InfoClearRateText);
  cell("InfoDifficulty", "DAILY_INFO_DIFFICULTY", k.infoRightX, k.infoSecondY, &d->InfoDifficultyText);
  panel->SetActive(false);
  root->SetActive(false);
  return d;
}

}  // namespace jamgrid::ui::layout
