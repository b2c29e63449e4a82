#include "ui/ScreenBuilder.h"

#include "ui/BackdropWidgets.h"

namespace jamgrid::ui::layout {

engine::Label* LabelOf(SceneObject* o) { return o ? o->GetComponent<engine::Label>() : nullptr; }

void IconFollowsBackground(ButtonUI* button) {
  if (SceneObject* icon = button ? button->Object().FindChild("Control/Icon") : nullptr)
    icon->AddComponent<UIColorFromBackground>();
}

SceneObject* Backdrop(Builder& b, SceneObject* parent, const std::string& name) {
  SceneObject* root = b.Fill(parent, name);
  SceneObject* blur = b.Fill(root, "Blur");
  blur->AddComponent<UIBlur>();
  // The background's own gradient over the blurred frame: the box fades out and the screen keeps
  // the colours of the skin in play (the navy stays where there is no background to follow).
  SceneObject* tint = b.Fill(root, "Tint");
  b.Rounded(tint, vec4(0.05f, 0.06f, 0.14f, 0.62f), vec4(0.05f, 0.06f, 0.14f, 0.78f), 0, true);
  tint->AddComponent<UIBackgroundAlpha>();
  return root;
}

SceneObject* SafeColumn(Builder& b, SceneObject* root, float maxWidth) {
  SceneObject* safe = b.Fill(root, "Safe");
  safe->AddComponent<engine::SafeAreaFitter>();
  SceneObject* col = b.Fill(safe, "Column");
  col->AddComponent<ColumnFit>()->MaxWidth = maxWidth;
  return col;
}

}  // namespace jamgrid::ui::layout
