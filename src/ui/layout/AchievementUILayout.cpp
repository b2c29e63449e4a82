// The achievements screen: a scrolling list of all 36, each with its name, a progress bar, the
// percentage and a check once unlocked.
#include <string>

#include "engine/ui/Widgets.h"
#include "services/PlatformDependent.h"
#include "ui/AchievementUI.h"
#include "ui/layout/ScreenBuilders.h"

namespace jamgrid::ui::layout {
namespace {

// Builds the screen's object tree once and returns an inactive AchievementUI whose members point
// at the parts that change. The builder takes its measures from this table as it nests panel,
// masked viewport, tall content and rows. Only the length of the achievement list is read here, so
// names, percentages and bars start empty, to be filled through the component's Rows.
const struct {
  float columnWidth = 1000;
  Place panel = Span({0, 0.5f}, {1, 0.5f}, {0, -20}, {-60, 1440});
  Place title = Pin({0.5f, 1}, {0, -80}, {800, 90});
  Place summary = Span({0, 1}, {1, 1}, {0, -160}, {-120, 56});
  // The list fills the panel below the summary.
  Place viewPort = Span({0, 0}, {1, 1}, {0, -110}, {-60, -260});
  float rowHeight = 124, rowStep = 136;
  Place name = Span({0, 0.45f}, {1, 1}, {-110, -4}, {-300, -8});
  // Wide enough for the stages done here beside the services' percentage ("3 / 30 · 0%").
  Place percent = Pin({1, 0.62f}, {-140, 0}, {240, 56});
  // The track's middle, (0.16 + 0.34) / 2 = 0.25 of the row height, is also where the check is
  // anchored: move both together.
  Place track = Span({0, 0.16f}, {1, 0.34f}, {-60, 0}, {-200, 0});
  vec2 checkAt{-90, 0};
  float checkSize = 46;
} kAchievements{};

}  // namespace

AchievementUI* BuildAchievements(Builder& b, SceneObject* fullscreen) {
  const auto& k = kAchievements;
  SceneObject* root = Backdrop(b, fullscreen, "AchievementUI");
  auto* a = root->AddComponent<AchievementUI>();
  b.Clips(root, {"Option_Show", "Option_Hide"});
  SceneObject* col = SafeColumn(b, root, k.columnWidth);
  SceneObject* panel = b.Node(col, "Panel", k.panel);
  b.Rounded(panel, PANEL_SOLID, PANEL_SOLID, 70);
  b.TextNode(panel, "Title", k.title, "ACHIEVEMENT_TITLE", 60, WHITE, true);
  a->Summary = b.Text(b.Node(panel, "Summary", k.summary), "LOADING", 38, vec4(1, 1, 1, 0.85f), true);
  SceneObject* view = b.Node(panel, "ViewPort", k.viewPort);
  view->AddComponent<engine::RectMask>();
  view->AddComponent<engine::Image>()->Color = vec4(1, 1, 1, 0);
  const size_t count = PlatformDependent::Achievements().size();
  // The count at build time fixes both this height and the number of rows: 10 achievements give
  // 1360. With the pivot at the top, row offsets run down from the content's top edge, so row 2
  // starts at -272.
  SceneObject* content = b.Node(view, "Content", {0, 1}, {1, 1}, {0, 0}, {0, k.rowStep * count}, {0.5f, 1});
  auto* scroll = view->AddComponent<engine::ScrollView>();
  scroll->Viewport = view->GetComponent<engine::RectTransform>();
  scroll->Content = content->GetComponent<engine::RectTransform>();
  a->List = scroll;
  for (size_t i = 0; i < count; ++i) {
    AchievementUI::Row row;
    row.Root = b.Node(content, "Row" + std::to_string(i), {0, 1}, {1, 1}, {0, -k.rowStep * i}, {-20, k.rowHeight},
                      {0.5f, 1});
    b.Rounded(row.Root, vec4(1, 1, 1, 0.1f), vec4(1, 1, 1, 0.06f), 40);
    row.Name = b.Text(b.Node(row.Root, "Name", k.name), "", 36, WHITE, true, engine::TextAlignH::Left);
    row.Percent = b.Text(b.Node(row.Root, "Percent", k.percent), "", 34, WHITE, true, engine::TextAlignH::Right);
    SceneObject* track = b.Node(row.Root, "Track", k.track);
    b.Rounded(track, vec4(1, 1, 1, 0.16f), vec4(1, 1, 1, 0.16f), 10);
    // Both anchors lie on the track's left edge and the size is zero, so the bar has no width
    // until the rectangle kept in Bar is changed.
    SceneObject* fill = b.Node(track, "Fill", {0, 0}, {0, 1}, {0, 0}, {0, 0});
    b.Rounded(fill, PINK_TOP, PINK_BOTTOM, 10);
    row.Bar = fill->GetComponent<engine::RectTransform>();
    row.Check = &b.Icon(row.Root, "Check", "icon_check", {1, 0.25f}, k.checkAt, k.checkSize, GOLD)->Object();
    row.Check->SetActive(false);
    // push_back copies the row, so its pointers must be set before this step.
    a->Rows.push_back(row);
  }
  root->SetActive(false);
  return a;
}

}  // namespace jamgrid::ui::layout
