// The Basic mode mark under the title bar: a ring that fills with a tick once the stage is cleared.
#include "ui/BasicUI.h"
#include "ui/layout/ScreenBuilders.h"

namespace jamgrid::ui::layout {
namespace {

const struct {
  Place root = Pin({0.5f, 1}, {0, -236}, {84, 84});
  float radius = 42;
  float checkSize = 56;
} kBasicMark{};

}  // namespace

BasicUI* BuildBasicMark(Builder& b, SceneObject* column) {
  SceneObject* root = b.Node(column, "BasicUI", kBasicMark.root);
  b.Clips(root, {"Mark_Show", "Mark_Hide"});
  auto* basic = root->AddComponent<BasicUI>();
  SceneObject* ring = b.Fill(root, "Ring");
  b.Rounded(ring, vec4(1, 1, 1, 0.18f), vec4(1, 1, 1, 0.18f), kBasicMark.radius)->Outline = 6;
  SceneObject* clear = b.Fill(root, "Clear");
  b.Rounded(clear, vec4(0.35f, 0.85f, 0.55f, 1), vec4(0.2f, 0.7f, 0.45f, 1), kBasicMark.radius);
  b.Icon(clear, "Check", "icon_check", {0.5f, 0.5f}, {0, 0}, kBasicMark.checkSize, WHITE);
  basic->ClearIcon = clear;
  root->SetActive(false);
  return basic;
}

}  // namespace jamgrid::ui::layout
