/*
 * Works out what a label draws from its settings and the manager's current language. ResolveLabel
 * settles the language first, because a replacement redirects the text, size, spacing and font
 * lookups after it; GetLabelText is the short route for a bare key. The font pointers in both
 * results lead into the manager's own sets, so they last only until SetFontSet replaces them.
 */
#include "i18n/LabelText.h"

#include "i18n/LanguageManager.h"

namespace jamgrid {
namespace {
// The last override for `lan` wins, so a later scene entry corrects an earlier one.
int PickSize(int fallback, const std::vector<LanguageSize>& overrides, Language lan) {
  int size = fallback;
  for (const LanguageSize& o : overrides) {
    if (o.lan == lan) size = o.size;
  }
  return size;
}
}  // namespace

LabelAppearance ResolveLabel(const LabelSettings& settings, const LanguageManager& manager) {
  LabelAppearance out;
  out.lan = manager.Language();
  bool replaced = false;
  // The first match ends the search, so replacements do not chain: with KO to EN and EN to JA, a
  // game in KO draws EN.
  for (const LanguageReplace& r : settings.languageReplace) {
    if (r.lan == out.lan) {
      out.lan = r.targetLan;
      replaced = true;
      break;
    }
  }
  if (settings.textDel) {
    out.text = settings.textDel();
  } else if (!settings.key.empty()) {
    out.text = replaced ? manager.GetText(out.lan, settings.key) : manager.GetText(settings.key);
  }
  if (settings.useSize) out.size = PickSize(settings.defaultSize, settings.otherSize, out.lan);
  if (settings.useSpacing) out.spacing = PickSize(settings.defaultSpacing, settings.otherSpacing, out.lan);
  if (settings.fontType != FontType::None) out.font = manager.GetFontAsset(settings.fontType, out.lan);
  out.fontSet = manager.GetFontSet(out.lan);
  out.displayForm = IsDisplayFormLanguage(out.lan);
  return out;
}

LabelText GetLabelText(const LanguageManager& manager, const std::string& key) {
  LabelText out;
  out.lan = manager.Language();
  out.text = manager.GetText(key);
  out.fontSet = manager.GetFontSet(out.lan);
  out.displayForm = IsDisplayFormLanguage(out.lan);
  return out;
}

}  // namespace jamgrid
