// The title bar: the list/back button at its left and the stage's title.
#include "ui/TitleUI.h"
#include "ui/layout/ScreenBuilders.h"

namespace jamgrid::ui::layout {
namespace {

const struct {
  Place root = Span({0, 1}, {1, 1}, {0, -24}, {-40, 150}, {0.5f, 1});
  // The list and back buttons share the place at the left end.
  Place leftButton = Pin({0, 0.5f}, {83, 0}, {126, 126});
  Place title = Span({0, 0}, {1, 1}, {0, 0}, {-340, -20});
  float radius = 75;
} kTitle{};

}  // namespace

TitleUI* BuildTitle(Builder& b, SceneObject* column) {
  SceneObject* root = b.Node(column, "TitleUI", kTitle.root);
  b.Clips(root, {TitleUI::ShowName, TitleUI::HideName, TitleUI::ChangeButton1, TitleUI::ChangeButton2, TitleUI::ToGameName,
                 TitleUI::FromGameName, TitleUI::HideBackName});
  SceneObject* bar = b.Fill(root, "Bar");
  b.Rounded(bar, vec4(0.08f, 0.09f, 0.18f, 0.55f), vec4(0.08f, 0.09f, 0.18f, 0.45f), kTitle.radius);
  auto* title = root->AddComponent<TitleUI>();
  title->listButton = b.Button(root, "ListButton", kTitle.leftButton, b.Round("icon_grid"));
  title->backButton = b.Button(root, "BackButton", kTitle.leftButton, b.Round("icon_back"), ButtonSound::Cancel);
  title->backButton->Object().SetActive(false);
  SceneObject* text = b.Node(root, "Title", kTitle.title);
  title->TitleText = b.Text(text, "", 62, WHITE, true);
  return title;
}

}  // namespace jamgrid::ui::layout
