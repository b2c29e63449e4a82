#pragma once
// Binds a label to a key of the language table: draws the key's text (or the text of its text
// provider) in the current language with that language's fonts, size and spacing, and redraws on
// every change of language. Labels whose text code sets carry an empty key and a provider.
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "i18n/LabelText.h"
#include "i18n/LanguageManager.h"

namespace engine {
class Label;
}

namespace jamgrid::ui {

class UITextLanguage : public engine::CloneableComponent<UITextLanguage>, public LanguageLabel {
 public:
  LabelSettings settings;
  // Shrinks the font (down to half) until the text fits the label's rectangle.
  bool bestFit = true;

  void Start() override;
  void OnDestroy() override;
  void ChangeLanguage() override { SetText(); }

  void SetKey(const std::string& key);
  void SetTextStr(TextStrDelegate del);
  void SetText();
  engine::Label* Label() const;

 private:
  LanguageManager* registeredWith = nullptr;
  float baseSize = 0;
  int designedAlign = -1;
  int designedWrap = -1;  // whether the label was designed to wrap  // the label's own horizontal alignment, mirrored for right-to-left text
};

// Puts a text on a label in the current language's fonts, shrinking it to fit; for labels whose
// text code sets at once.
void SetLabelText(engine::Label* label, const std::string& text, bool bestFit = true);
// Puts a text made from the table on a label: made again in the new language when the language
// changes (when the label has a UITextLanguage), else set once.
void ShowLanguageText(engine::Label* label, std::function<std::string()> text);
// The column code of the current language ("en" when no manager exists).
std::string CurrentLanguageCode();
// The text of `key` in the current language ("" without a manager).
std::string Text(const std::string& key);
// Text of `key` in the current language, except in Korean and Japanese where the English text is
// used (the clear titles).
std::string ClearTitleText(const std::string& key);
// Replaces "{0}", "{1}" in a table text.
std::string Format(std::string text, const std::string& a0, const std::string& a1 = "");

}  // namespace jamgrid::ui
