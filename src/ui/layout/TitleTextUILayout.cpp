// The game's name drawn large on the stage top.
#include "engine/ui/Label.h"
#include "ui/TitleTextUI.h"
#include "ui/layout/ScreenBuilders.h"

namespace jamgrid::ui::layout {
namespace {

// Draws the name twice with the same text settings, a dark half-clear copy and a white one over
// it, adds a pink underline, and leaves the whole inactive until it is shown.
const struct {
  Place root = Pin({0.5f, 1}, {0, -400}, {900, 220});
  vec2 shadowOffset{5, -8};
  Place underline = Pin({0.5f, 0}, {0, 6}, {360, 12});
} kTitleArt{};

}  // namespace

TitleTextUI* BuildTitleArt(Builder& b, SceneObject* column) {
  SceneObject* root = b.Node(column, "TitleText", kTitleArt.root);
  b.Clips(root, {"TitleText_Show", "TitleText_Hide"});
  // A soft shadow under the word keeps it clear over light backgrounds.
  for (int pass = 0; pass < 2; ++pass) {
    // The shadow is made first so that the word covers it. It is the same size, only shifted 5
    // right and 8 down, so the settings below must stay common to both passes or the letters no
    // longer line up.
    SceneObject* word =
        pass == 0 ? b.Node(root, "Shadow", {0, 0}, {1, 1}, kTitleArt.shadowOffset, {0, 0}) : b.Fill(root, "Word");
    auto* label = word->AddComponent<engine::Label>();
    label->SetText("JAMGRID");
    label->FontSize = 170;
    label->Bold = true;
    label->AlignH = engine::TextAlignH::Center;
    label->AlignV = engine::TextAlignV::Middle;
    label->LetterSpacing = 8;
    label->Wrap = false;
    label->Color = pass == 0 ? vec4(0.05f, 0.06f, 0.14f, 0.35f) : WHITE;
  }
  SceneObject* under = b.Node(root, "Underline", kTitleArt.underline);
  b.Rounded(under, PINK_TOP, PINK_BOTTOM, 6);
  auto* t = root->AddComponent<TitleTextUI>();
  root->SetActive(false);
  return t;
}

}  // namespace jamgrid::ui::layout
