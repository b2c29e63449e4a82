// The language screen: one button per language, two to a row, each named in its own language.
#include <string>

#include "i18n/Language.h"
#include "ui/OptionUI.h"
#include "ui/UITextLanguage.h"
#include "ui/layout/ScreenBuilders.h"

namespace jamgrid::ui::layout {
namespace {

const struct {
  float columnWidth = 1000;
  Place panel = Span({0, 0.5f}, {1, 0.5f}, {0, -20}, {-60, 1440});
  Place title = Pin({0.5f, 1}, {0, -80}, {800, 90});
  // The two columns' centres across the panel, and the rows from its top.
  float leftColumn = 0.27f, rightColumn = 0.73f;
  float firstRowY = -250, rowStep = 196;
  vec2 itemSize{400, 160};
  Place name = Span({0, 0}, {1, 1}, {0, 0}, {-40, -20});
} kLanguages{};

}  // namespace

LanguageUI* BuildLanguages(Builder& b, SceneObject* fullscreen) {
  const auto& k = kLanguages;
  SceneObject* root = Backdrop(b, fullscreen, "LanguageUI");
  auto* l = root->AddComponent<LanguageUI>();
  l->anim = b.Clips(root, {"Language_Show", "Language_Hide"});
  SceneObject* col = SafeColumn(b, root, k.columnWidth);
  SceneObject* panel = b.Node(col, "Panel", k.panel);
  b.Rounded(panel, PANEL_SOLID, PANEL_SOLID, 70);
  b.TextNode(panel, "Title", k.title, "LANGUAGE_TITLE", 60, WHITE, true);
  for (int i = 0; i < LanguageCount; ++i) {
    const auto lan = static_cast<Language>(i);
    const int colIdx = i % 2, rowIdx = i / 2;
    const float x = colIdx == 0 ? k.leftColumn : k.rightColumn;
    SceneObject* item = b.Node(panel, std::string("Lang_") + std::string(LanguageMemberName(lan)),
                               Pin({x, 1}, {0, k.firstRowY - rowIdx * k.rowStep}, k.itemSize));
    SceneObject* face = b.Fill(item, "Face");
    b.Rounded(face, vec4(1, 1, 1, 0.14f), vec4(1, 1, 1, 0.1f), 50, true);
    face->AddComponent<engine::Button>();
    SceneObject* sel = b.Fill(item, "Selected");
    b.Rounded(sel, PINK_TOP, PINK_TOP, 50)->Outline = 8;
    SceneObject* text = b.Node(face, "Name", k.name);
    b.Text(text, "LANGUAGE_NAME", 46, WHITE, true);
    auto* lang = text->GetComponent<UITextLanguage>();
    // Each button names its language in that language, whatever the current one.
    for (int m = 0; m < LanguageCount; ++m) lang->settings.languageReplace.push_back({static_cast<Language>(m), lan});
    auto* btn = item->AddComponent<LanguageButtonUI>();
    btn->lan = lan;
    btn->owner = l;
    l->LanguageItems.push_back(b.Clips(item, {"LanguageItem_Show", "LanguageItem_Hide"}));
  }
  root->SetActive(false);
  return l;
}

}  // namespace jamgrid::ui::layout
