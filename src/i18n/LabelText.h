#pragma once
// What a text label shows in the current language: its text, size, letter spacing and font,
// worked out from the label's settings. The label component applies the result to its widget.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "i18n/FontSet.h"
#include "i18n/Language.h"

namespace jamgrid {

class LanguageManager;

// A per-language override of a label's size or letter spacing.
struct LanguageSize {
  Language lan = Language::EN;
  int size = 0;
};

// While the game runs in `lan`, the label shows `targetLan`'s text, size, spacing and font.
struct LanguageReplace {
  Language lan = Language::EN;
  Language targetLan = Language::EN;
};

using TextStrDelegate = std::function<std::string()>;

// The settings a label carries (set in the scene, `textDel` by code).
struct LabelSettings {
  std::string key;  // empty for a label whose text is set by code
  bool useSize = false;
  int defaultSize = 0;
  FontType fontType = FontType::None;
  std::vector<LanguageSize> otherSize;
  std::vector<LanguageReplace> languageReplace;
  bool useSpacing = false;
  int defaultSpacing = 0;
  std::vector<LanguageSize> otherSpacing;
  // Text from code; in Arabic it must be built from GetText results (display form), since the
  // label draws Arabic as it stands.
  TextStrDelegate textDel;
};

struct LabelAppearance {
  Language lan = Language::EN;            // the language the label is drawn in
  std::optional<std::string> text;        // none: the label keeps the text it has
  std::optional<int> size;                // none: the label keeps its size
  std::optional<int> spacing;             // none: the label keeps its spacing
  const FontAsset* font = nullptr;        // none: the label keeps its font
  const FontSet* fontSet = nullptr;       // the fonts of `lan` (with fallbacks); none: not found
  // The text is already in display form (Arabic: joined presentation forms, each line in visual
  // order, mirrored brackets) and must be drawn left to right as it stands, with no reordering,
  // joining or mirroring of its own.
  bool displayForm = false;
};

// What the label's settings make it show in the current language.
LabelAppearance ResolveLabel(const LabelSettings& settings, const LanguageManager& manager);

// The plain case of a label bound to a key: the text of `key` ready to draw and the language's
// fonts.
struct LabelText {
  Language lan = Language::EN;
  std::string text;                  // "" for a key the table lacks
  const FontSet* fontSet = nullptr;  // none when the language has no fonts installed
  bool displayForm = false;          // as LabelAppearance::displayForm
};
LabelText GetLabelText(const LanguageManager& manager, const std::string& key);

// Whether texts of `lan` come from the table in display form (true for Arabic only).
constexpr bool IsDisplayFormLanguage(Language lan) { return lan == Language::AR_XA; }

}  // namespace jamgrid
