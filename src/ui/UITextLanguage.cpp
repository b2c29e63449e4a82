/*
 * Puts text on labels and redraws it for the current language. SetKey and SetTextStr store the
 * source of the text and end in SetText, which resolves text and look, then sets alignment, weight
 * and size. The first SetText that finds a label and a manager records the designed size,
 * alignment and wrapping, and later calls start from those records, so shrinking never builds up.
 * The free functions go through a label's UITextLanguage when it has one and otherwise write to
 * the label directly.
 */
#include "ui/UITextLanguage.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "i18n/Language.h"

namespace jamgrid::ui {

namespace {

// Allows half a unit of overshoot: a height of 40 accepts 40.4 but not 40.6. Width counts only for
// labels that don't wrap.
bool Fits(engine::Label* label, const engine::Rect& r) {
  const glm::vec2 need = label->PreferredSize();
  return need.y <= r.Height + 0.5f && (label->Wrap || need.x <= r.Width + 0.5f);
}

// Shrinks the text until it fits: a one-line label first on one line down to 70 %, then on two
// lines down to half its size; a wrapping label down to half its size.
void FitLabel(engine::Label* label, float baseSize, bool designedWrap) {
  engine::RectTransform* rt = label->Rect();
  if (!rt || baseSize <= 0) return;
  const engine::Rect r = rt->LocalRect();
  // Undoes an earlier fit first, so a shorter text can grow back to full size.
  label->FontSize = baseSize;
  label->Wrap = designedWrap;
  // A rectangle without area would fail every fit and push the font to its floor, so the base size
  // is kept.
  if (r.Width <= 0 || r.Height <= 0) return;
  // Cuts the font by 6 % a step and clamps it at the floor. From 40 with floor 0.7 it goes 37.6,
  // 35.3, 33.2, 31.2, 29.4, 28, then gives up. Even the 0.5 floor is reached in 12 steps, within
  // the limit of 16.
  auto shrink = [&](float floor) {
    for (int i = 0; i < 16 && !Fits(label, r); ++i) {
      if (label->FontSize <= baseSize * floor + 0.01f) return false;
      label->FontSize = std::max(baseSize * floor, label->FontSize * 0.94f);
    }
    return Fits(label, r);
  };
  if (shrink(designedWrap ? 0.5f : 0.7f) || designedWrap) return;
  label->Wrap = true;
  label->FontSize = baseSize * 0.8f;
  shrink(0.5f);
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
    // The search resumes after the inserted value, so a value that itself contains the mark can't
    // loop forever.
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
    // The provider holds a copy of the text, so a language change redraws the same words with the
    // new language's look.
    lang->SetTextStr([text] { return text; });
    // Without a manager SetText returns before drawing, so the text is then written directly
    // below.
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
  // Touches the stored manager only while it is still the current instance, since the pointer may
  // otherwise be stale.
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
  // Zero means the size has not been recorded yet; reading it again later would pick up an already
  // shrunken font.
  if (baseSize <= 0) baseSize = label->FontSize;
  const LabelAppearance look = ResolveLabel(settings, *m);
  label->LanguageCode = std::string(LanguageColumnName(look.lan));
  if (look.text) label->SetText(*look.text);
  // Right-to-left text starts at the right edge of labels designed to start at the left.
  if (designedAlign < 0) designedAlign = static_cast<int>(label->AlignH);
  const auto designed = static_cast<engine::TextAlignH>(designedAlign);
  // Mirrors from the designed alignment, not the current one, which a second redraw would flip
  // back. Centred labels stay centred.
  if (look.displayForm && designed == engine::TextAlignH::Left) label->AlignH = engine::TextAlignH::Right;
  else if (look.displayForm && designed == engine::TextAlignH::Right) label->AlignH = engine::TextAlignH::Left;
  else label->AlignH = designed;
  // A size from the table becomes the new base that the fit below starts from.
  if (look.size) baseSize = static_cast<float>(*look.size);
  if (look.spacing) label->LetterSpacing = static_cast<float>(*look.spacing);
  if (settings.fontType == FontType::Bold) label->Bold = true;
  if (settings.fontType == FontType::Basic) label->Bold = false;
  if (designedWrap < 0) designedWrap = label->Wrap ? 1 : 0;
  if (bestFit) {
    FitLabel(label, baseSize, designedWrap == 1);
  } else {
    label->FontSize = baseSize;
    label->Wrap = designedWrap == 1;
  }
}

void ShowLanguageText(engine::Label* label, std::function<std::string()> text) {
  if (!label) return;
  // The provider is kept only if both the component and a manager exist; otherwise it is called
  // once and its result is set as fixed text.
  if (auto* lang = label->Object().GetComponent<UITextLanguage>(); lang && LanguageManager::Instance) {
    lang->SetTextStr(std::move(text));
    return;
  }
  SetLabelText(label, text());
}

}  // namespace jamgrid::ui
