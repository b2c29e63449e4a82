// The "please wait" strip with its spinner.
#include "ui/IndicatorUI.h"
#include "ui/layout/ScreenBuilders.h"

namespace jamgrid::ui::layout {
namespace {

// Builds the waiting strip, a pill with a ring at its left and a wrapping text beside it, and
// returns it inactive with only the text label stored in its IndicatorUI.
const struct {
  Place root = Pin({0.5f, 0.5f}, {0, -40}, {760, 140});
  Place spinner = Pin({0, 0.5f}, {90, 0}, {76, 76});
  // Stretched over the strip less 200 by 20, so 560 by 120, and moved 60 right to leave the
  // spinner room.
  Place desc = Span({0, 0}, {1, 1}, {60, 0}, {-200, -20});
} kIndicator{};

}  // namespace

IndicatorUI* BuildIndicator(Builder& b, SceneObject* parent) {
  SceneObject* root = b.Node(parent, "IndicatorUI", kIndicator.root);
  b.Rounded(root, PANEL, PANEL, 70);
  auto* ind = root->AddComponent<IndicatorUI>();
  SceneObject* spin = b.Node(root, "Spinner", kIndicator.spinner);
  // Radius 38 is half of the 76 side, which makes the outline a circle.
  auto* ring = b.Rounded(spin, WHITE, vec4(1, 1, 1, 0.2f), 38);
  ring->Outline = 10;
  SceneObject* text = b.Node(root, "Desc", kIndicator.desc);
  ind->DescText = b.Text(text, "", 40, WHITE, true, engine::TextAlignH::Center, engine::TextAlignV::Middle, true);
  root->SetActive(false);
  return ind;
}

}  // namespace jamgrid::ui::layout
