// The Challenge mode mark under the title bar: its name and the three stars.
#include <string>

#include "ui/GameUI.h"
#include "ui/layout/ScreenBuilders.h"

namespace jamgrid::ui::layout {
namespace {

// Builds the Challenge mark as an inactive root with a title pill and three stars, and returns its
// ChallengeUI. The component keeps the title's clip player and the star objects, while the dark
// slots and the root's own clip player are not stored in it.
const struct {
  Place root = Pin({0.5f, 1}, {0, -270}, {520, 150});
  Place title = Pin({0.5f, 0}, {0, -34}, {420, 70});
  float starSpacing = 150, starY = 10, starSize = 118;
} kChallengeMark{};

}  // namespace

ChallengeUI* BuildChallengeMark(Builder& b, SceneObject* column) {
  SceneObject* root = b.Node(column, "ChallengeUI", kChallengeMark.root);
  b.Clips(root, {"Mark_Show", "Mark_Hide"});
  auto* c = root->AddComponent<ChallengeUI>();
  SceneObject* title = b.Node(root, "ChallengeTitle", kChallengeMark.title);
  b.Rounded(title, PANEL, PANEL, 35);
  b.Text(b.Node(title, "Text", {0, 0}, {1, 1}, {0, 0}, {-40, -10}), "MODE_CHALLENGE", 42, GOLD, true);
  c->TitleAnimation = b.Clips(title, {ChallengeUI::TitleShowAnimName, ChallengeUI::TitleHideAnimName});
  // The title is hidden by alpha, not by SetActive: its object stays active inside the root.
  GroupOf(*title).Alpha = 0;
  for (int i = 0; i < 3; ++i) {
    // Index 1 is the centre, so x runs -150, 0, 150.
    const vec2 at{(i - 1) * kChallengeMark.starSpacing, kChallengeMark.starY};
    const float size = kChallengeMark.starSize;
    b.Icon(root, "StarSlot" + std::to_string(i), "icon_star", {0.5f, 0.5f}, at, size, vec4(0, 0, 0, 0.28f));
    // Same place and size as its slot, so the two coincide.
    engine::Image* star = b.Icon(root, "Star" + std::to_string(i), "icon_star", {0.5f, 0.5f}, at, size, GOLD);
    b.Clips(&star->Object(), {"Challenge_Star_Get", "Challenge_Star_GetFinal"});
    c->Stars.push_back(&star->Object());
  }
  root->SetActive(false);
  return c;
}

}  // namespace jamgrid::ui::layout
