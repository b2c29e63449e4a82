// The row of round buttons at the foot of the stage top.
#include <string>

#include "ui/CommonButtonsUI.h"
#include "ui/layout/ScreenBuilders.h"

namespace jamgrid::ui::layout {
namespace {

const struct {
  // High enough that the gift button's countdown pill fits under it above the screen's edge.
  Place root = Pin({0.5f, 0}, {0, 140}, {1000, 150});
  // Options, collection, ranking, stars, present: from the left, centred on the middle one.
  const char* icons[5] = {"icon_gear", "icon_cube", "icon_trophy", "icon_medal", "icon_gift"};
  float spacing = 190;
  vec2 buttonSize{132, 132};
} kCommonButtons{};

}  // namespace

CommonButtonsUI* BuildCommonButtons(Builder& b, SceneObject* column) {
  SceneObject* root = b.Node(column, "CommonButtons", kCommonButtons.root);
  auto* c = root->AddComponent<CommonButtonsUI>();
  ButtonUI* made[5];
  for (int i = 0; i < 5; ++i) {
    const char* icon = kCommonButtons.icons[i];
    made[i] = b.Button(root, std::string("Common") + icon,
                       Pin({0.5f, 0.5f}, {(i - 2) * kCommonButtons.spacing, 0}, kCommonButtons.buttonSize), b.Round(icon));
  }
  c->OptionButton = made[0];
  c->CollectionButton = made[1];
  c->RankingButton = made[2];
  c->StarButton = made[3];
  c->PresentButton = made[4];
  for (ButtonUI* button : made) IconFollowsBackground(button);
  return c;
}

}  // namespace jamgrid::ui::layout
