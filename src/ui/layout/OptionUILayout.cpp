// The options screen: music, sound and notification switches, the language button and the way to
// link another device.
#include <string>
#include <vector>

#include "ui/OptionUI.h"
#include "ui/layout/ScreenBuilders.h"

namespace jamgrid::ui::layout {
namespace {

const struct {
  float columnWidth = 1000;
  Place panel = Span({0, 0.5f}, {1, 0.5f}, {0, 60}, {-60, 1070});
  Place title = Pin({0.5f, 1}, {0, -90}, {800, 90});
  // Rows from the top of the panel.
  Place firstRow = Span({0, 1}, {1, 1}, {0, -190}, {-80, 140}, {0.5f, 1});
  float rowStep = 170;
  vec2 iconAt{80, 0};
  float iconSize = 70;
  // Between the icon (up to 150 from the left) and the switch (from 215 from the right).
  Place label = Span({0, 0}, {1, 1}, {-50, 0}, {-440, 0});
  Place toggle = Pin({1, 0.5f}, {-120, 0}, {170, 90});
  Place handle = Pin({0.5f, 0.5f}, {40, 0}, {74, 74});
  float handleOn = 40, handleOff = -40;
  // The language and link buttons are wider than a switch: their rows' labels start where the
  // others do (170 from the left) and end 20 before the button.
  float languageLabelX = -82.5f, languageLabelWidth = -505;
  Place languageButton = Pin({1, 0.5f}, {-170, 0}, {290, 100});
  float linkLabelX = -47.5f, linkLabelWidth = -435;
  Place linkButton = Pin({1, 0.5f}, {-135, 0}, {220, 100});
} kOptions{};

void BuildOptionRow(Builder& b, SceneObject* panel, int index, const char* key, const char* icon, ToggleSlider** toggle,
                    std::vector<engine::Animation*>& rows) {
  const auto& k = kOptions;
  SceneObject* row = b.Node(panel, std::string("Row") + std::to_string(index),
                            Shifted(k.firstRow, {0, -index * k.rowStep}));
  b.Rounded(row, vec4(1, 1, 1, 0.12f), vec4(1, 1, 1, 0.08f), 50);
  b.Icon(row, "Icon", icon, {0, 0.5f}, k.iconAt, k.iconSize, WHITE);
  SceneObject* label = b.Node(row, "Label", k.label);
  b.Text(label, key, 46, WHITE, true, engine::TextAlignH::Left);
  rows.push_back(b.Clips(row, {"OptionItem_Show", "OptionItem_Hide"}));
  if (!toggle) return;
  SceneObject* sw = b.Node(row, "Switch", k.toggle);
  b.Rounded(sw, vec4(1, 1, 1, 0.3f), vec4(1, 1, 1, 0.3f), 45, true);
  sw->AddComponent<engine::Button>();
  SceneObject* on = b.Fill(sw, "On");
  b.Rounded(on, PINK_TOP, PINK_BOTTOM, 45);
  SceneObject* handle = b.Node(sw, "Handle", k.handle);
  b.Rounded(handle, WHITE, vec4(0.92f, 0.93f, 0.97f, 1), 37);
  auto* t = sw->AddComponent<ToggleSlider>();
  t->Handle = handle->GetComponent<engine::RectTransform>();
  t->OnFill = on;
  t->LeftX = k.handleOn;  // on: handle to the right end
  t->RightX = k.handleOff;
  *toggle = t;
}

}  // namespace

OptionUI* BuildOptions(Builder& b, SceneObject* fullscreen, engine::PreferenceStore* prefs) {
  const auto& k = kOptions;
  SceneObject* root = Backdrop(b, fullscreen, "OptionUI");
  auto* o = root->AddComponent<OptionUI>();
  o->anim = b.Clips(root, {"Option_Show", "Option_Hide", "Option_ToLanguage", "Option_FromLanguage"});
  o->Preferences = prefs;
  SceneObject* col = SafeColumn(b, root, k.columnWidth);
  SceneObject* panel = b.Node(col, "Panel", k.panel);
  // Opaque, as every panel over the blurred backdrop: the 3D picture must not show through.
  b.Rounded(panel, PANEL_SOLID, PANEL_SOLID, 70);
  b.TextNode(panel, "Title", k.title, "OPTION_TITLE", 64, WHITE, true);
  BuildOptionRow(b, panel, 0, "OPTION_MUSIC", "icon_music", &o->BGMToggle, o->OptionItems);
  BuildOptionRow(b, panel, 1, "OPTION_SOUND", "icon_sound", &o->SEToggle, o->OptionItems);
  BuildOptionRow(b, panel, 2, "OPTION_NOTIFICATION", "icon_bell", &o->NotificationToggle, o->OptionItems);
  BuildOptionRow(b, panel, 3, "OPTION_LANGUAGE", "icon_globe", nullptr, o->OptionItems);
  SceneObject* langRow = panel->FindChild("Row3");
  if (auto* rt = langRow->FindChild("Label")->GetComponent<engine::RectTransform>()) {
    rt->AnchoredPosition.x = k.languageLabelX;
    rt->SizeDelta.x = k.languageLabelWidth;
  }
  Builder::ButtonStyle lang = b.Pill("LANGUAGE_NAME", true);
  lang.labelSize = 36;
  o->LanguageButton = b.Button(langRow, "LanguageButton", k.languageButton, lang);
  BuildOptionRow(b, panel, 4, "OPTION_LINK", "icon_cube", nullptr, o->OptionItems);
  SceneObject* linkRow = panel->FindChild("Row4");
  if (auto* rt = linkRow->FindChild("Label")->GetComponent<engine::RectTransform>()) {
    rt->AnchoredPosition.x = k.linkLabelX;
    rt->SizeDelta.x = k.linkLabelWidth;
  }
  // A long name ("Anderes Gerät verknüpfen") takes two lines at the rows' size rather than
  // shrinking to a size of its own.
  if (auto* l = linkRow->FindChild("Label")->GetComponent<engine::Label>()) l->Wrap = true;
  Builder::ButtonStyle link = b.Pill("OPTION_LINK_OPEN", false);
  link.labelSize = 36;
  o->LinkButton = b.Button(linkRow, "LinkButton", k.linkButton, link);
  root->SetActive(false);
  return o;
}

}  // namespace jamgrid::ui::layout
