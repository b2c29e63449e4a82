// The thin line between the stage top's centre buttons and its button row.
#include "ui/SeparatorUI.h"
#include "ui/layout/ScreenBuilders.h"

namespace jamgrid::ui::layout {
namespace {

const Place kSeparator = Pin({0.5f, 0}, {0, 222}, {860, 6});

}  // namespace

SeparatorUI* BuildSeparator(Builder& b, SceneObject* column) {
  SceneObject* root = b.Node(column, "Separator", kSeparator);
  b.Rounded(root, vec4(1, 1, 1, 0.55f), vec4(1, 1, 1, 0.55f), 3);
  b.Clips(root, {SeparatorUI::SEPARATOR_SHOW, SeparatorUI::SEPARATOR_HIDE});
  return root->AddComponent<SeparatorUI>();
}

}  // namespace jamgrid::ui::layout
