// The arrows at the sides of the stage top that page between stages.
#include "ui/LeftRightUI.h"
#include "ui/layout/ScreenBuilders.h"

namespace jamgrid::ui::layout {
namespace {

// Hangs two round arrow buttons at the ends of a full-width strip at mid-height, sharing one
// button style, and hands them and their clips to the LeftRightUI it returns.
const struct {
  Place root = Span({0, 0.5f}, {1, 0.5f}, {0, 180}, {0, 220});
  Place left = Pin({0, 0.5f}, {95, 0}, {140, 140});
  Place right = Pin({1, 0.5f}, {-95, 0}, {140, 140});
} kArrows{};

}  // namespace

LeftRightUI* BuildArrows(Builder& b, SceneObject* wide) {
  SceneObject* root = b.Node(wide, "LeftRightUI", kArrows.root);
  auto* lr = root->AddComponent<LeftRightUI>();
  lr->anim = b.Clips(root, {"LeftRight_Show", "LeftRight_Hide"});
  Builder::ButtonStyle st = b.Round("icon_chevron_left");
  st.top = st.bottom = vec4(1, 1, 1, 0.7f);
  lr->LeftObj = b.Button(root, "Left", kArrows.left, st);
  // Only the icon changes; the right button keeps the 0.7 alpha set for the left one.
  st.icon = "icon_chevron_right";
  lr->RightObj = b.Button(root, "Right", kArrows.right, st);
  // Show and hide clips sit on the strip and move both arrows together; the click clip sits on
  // each button's Control child.
  lr->LeftClickAnim = b.Clips(lr->LeftObj->Object().FindChild("Control"), {"LeftRight_Click"});
  lr->RightClickAnim = b.Clips(lr->RightObj->Object().FindChild("Control"), {"LeftRight_Click"});
  return lr;
}

}  // namespace jamgrid::ui::layout
