#include "ui/UITextLanguage.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "i18n/Language.h"

namespace jamgrid::ui {

namespace {

void FitLabel(engine::Label* label, float baseSize) {
  engine::RectTransform* rt = label->Rect();
  if (!rt || baseSize <= 0) return;
  const engine::Rect r = rt->LocalRect();
  if (r.Width <= 0 || r.Height <= 0) return;
  label->FontSize = baseSize;
  for (int i = 0; i < 12; ++i) {
    const glm::vec2 need = label->PreferredSize();
    const bool fits = need.y <= r.Height + 0.5f && (label->Wrap || need.x <= r.Width + 0.5f);
    if (fits || label->FontSize <= baseSize * 0.5f) break;
    label->FontSize = std::max(baseSize * 0.5f, label->FontSize * 0.92f);
  }
}

}  // namespace

std::string CurrentLanguageCode() {
  LanguageManager* m = LanguageManager::Instance;
  return std::string(LanguageColumnName(m ? m->Language() : Language::EN));
}

std::string Text(const std::string& key) {
  LanguageManager* m = LanguageManager::Instance;
  return m ? m->GetText(key) : std::string();
}

std::string ClearTitleText(const std::string& key) {
  LanguageManager* m = LanguageManager::Instance;
  if (!m) return {};
  if (m->Language() == Language::KO || m->Language() == Language::JA) return m->GetText(Language::EN, key);
  return m->GetText(key);
}

std::string Format(std::string text, const std::string& a0, const std::string& a1) {
  auto put = [&](const std::string& mark, const std::string& v) {
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + v.size()))
      text.replace(at, mark.size(), v);
  };
  put("{0}", a0);
  put("{1}", a1);
  return text;
}

void SetLabelText(engine::Label* label, const std::string& text, bool bestFit) {
  if (!label) return;
  if (auto* lang = label->Object().GetComponent<UITextLanguage>()) {
    lang->bestFit = bestFit;
    lang->SetTextStr([text] { return text; });
    if (LanguageManager::Instance) return;
  }
  label->LanguageCode = CurrentLanguageCode();
  label->SetText(text);
}

engine::Label* UITextLanguage::Label() const { return GetComponent<engine::Label>(); }

void UITextLanguage::Start() {
  SetText();
  if (LanguageManager* m = LanguageManager::Instance) {
    m->RegisterText(this);
    registeredWith = m;
  }
}

void UITextLanguage::OnDestroy() {
  if (registeredWith && registeredWith == LanguageManager::Instance) registeredWith->UnRegisterText(this);
  registeredWith = nullptr;
}

void UITextLanguage::SetKey(const std::string& key) {
  settings.key = key;
  settings.textDel = nullptr;
  SetText();
}

void UITextLanguage::SetTextStr(TextStrDelegate del) {
  settings.textDel = std::move(del);
  SetText();
}

void UITextLanguage::SetText() {
  engine::Label* label = Label();
  LanguageManager* m = LanguageManager::Instance;
  if (!label || !m) return;
  if (baseSize <= 0) baseSize = label->FontSize;
  const LabelAppearance look = ResolveLabel(settings, *m);
  label->LanguageCode = std::string(LanguageColumnName(look.lan));
  if (look.text) label->SetText(*look.text);
  // Right-to-left text starts at the right edge of labels designed to start at the left.
  if (designedAlign < 0) designedAlign = static_cast<int>(label->AlignH);
  const auto designed = static_cast<engine::TextAlignH>(designedAlign);
  if (look.displayForm && designed == engine::TextAlignH::Left) label->AlignH = engine::TextAlignH::Right;
  else if (look.displayForm && designed == engine::TextAlignH::Right) label->AlignH = engine::TextAlignH::Left;
  else label->AlignH = designed;
  if (look.size) baseSize = static_cast<float>(*look.size);
  if (look.spacing) label->LetterSpacing = static_cast<float>(*look.spacing);
  if (settings.fontType == FontType::Bold) label->Bold = true;
  if (settings.fontType == FontType::Basic) label->Bold = false;
  if (bestFit) FitLabel(label, baseSize);
  else label->FontSize = baseSize;
}

}  // namespace jamgrid::ui
