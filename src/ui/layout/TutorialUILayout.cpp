// The tutorial's step panels: drag a block, turn the box, follow the hint.
#include <string>
#include <vector>

#include "ui/GameUI.h"
#include "ui/layout/ScreenBuilders.h"

namespace jamgrid::ui::layout {
namespace {

// Initialised once and const, so the three panels read the same numbers and a change here moves or
// resizes all of them together.
const struct {
  // All three steps show in one place, one at a time.
  Place step = Pin({0.5f, 0}, {0, 330}, {900, 230});
  float iconX = 110, iconSize = 120;
  Place text = Span({0, 0}, {1, 1}, {95, 0}, {-250, -30});
} kTutorial{};

}  // namespace

TutorialUI* BuildTutorial(Builder& b, SceneObject* column) {
  SceneObject* root = b.Fill(column, "TutorialUI");
  auto* t = root->AddComponent<TutorialUI>();
  // Builds one panel and returns its object; the panel's animation goes out through anim, so each
  // call fills two fields of t.
  auto step = [&](const std::string& name, const char* key, const char* icon, engine::Animation** anim, const char* show,
                  std::vector<std::string> more) {
    SceneObject* o = b.Node(root, name, kTutorial.step);
    b.Rounded(o, PANEL, PANEL, 60);
    b.Icon(o, "Icon", icon, {0, 0.5f}, {kTutorial.iconX, 0}, kTutorial.iconSize, GOLD);
    SceneObject* text = b.Node(o, "Text", kTutorial.text);
    b.Text(text, key, 46, WHITE, true, engine::TextAlignH::Center, engine::TextAlignV::Middle, true);
    // The show clip goes to the front of the list: StepCamera registers Tutorial2_Show, then
    // Tutorial2_Hide, and a step with no extra clips still has one.
    more.insert(more.begin(), show);
    *anim = b.Clips(o, more);
    // Panels start inactive. They share one place, so leaving them active would stack all three
    // there at once.
    o->SetActive(false);
    return o;
  };
  t->StepDrag = step("StepDrag", "TUTORIAL_DRAG", "icon_hand", &t->StepDragAnimation, "Tutorial1_Show", {});
  t->StepCamera = step("StepCamera", "TUTORIAL_CAMERA", "icon_rotate", &t->StepCameraAnimation, "Tutorial2_Show",
                       {"Tutorial2_Hide"});
  t->StepBlockMove = step("StepBlockMove", "TUTORIAL_BLOCK_MOVE", "icon_hint", &t->StepBlockMoveAnimation,
                          "Tutorial3_Show", {});
  return t;
}

}  // namespace jamgrid::ui::layout
