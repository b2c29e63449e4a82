// The AR preview's holder on a canvas of its own, so it outlives the game scene's screens.
#include "engine/ui/Canvas.h"
#include "ui/PreviewManager.h"
#include "ui/layout/ScreenBuilders.h"

namespace jamgrid::ui::layout {
namespace {

const struct {
  Place button = Pin({1, 0}, {-120, 300}, {150, 150});
  Place text = Pin({0.5f, 0}, {0, 480}, {900, 100});
} kPreview{};

}  // namespace

PreviewManager* BuildPreview(Builder& b) {
  // Kept from an earlier load of the game scene.
  if (auto* kept = b.scene.FindObjectOfType<PreviewManager>()) return kept;
  SceneObject* canvas = b.scene.CreateObject("PreviewCanvas");
  canvas->AddComponent<engine::RectTransform>();
  canvas->AddComponent<engine::Canvas>()->SortOrder = 5;
  auto* p = canvas->AddComponent<PreviewManager>();
  p->PreviewStage = b.scene.CreateObject("PreviewStage", canvas);
  p->PreviewButton = b.Button(canvas, "PreviewButton", kPreview.button, b.Round("icon_cube"));
  p->PreviewText = b.TextNode(canvas, "PreviewText", kPreview.text, "", 44, WHITE, true);
  return p;
}

}  // namespace jamgrid::ui::layout
