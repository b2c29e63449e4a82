/*
 * Finds installed font files for a language through fontconfig and tells which characters they can
 * draw. FontChoiceFor gives the families to try, FindFontSet passes them to Find in order and
 * fills a set from the first one installed, and MissingCharacters checks text against such a set
 * through Covers. The locator owns its fontconfig configuration and a cache of character maps,
 * which const calls fill without locking, so concurrent calls on one locator need outside
 * synchronisation.
 */
#include "i18n/FontSet.h"

#include <fontconfig/fontconfig.h>

#include <strings.h>

#include <map>
#include <utility>

#include "engine/text/Utf8.h"

namespace jamgrid {

// The order of families is the order of preference, and the list must not be empty since
// FontChainFor takes its front. The statics are built once, so the returned reference stays valid.
const FontChoice& FontChoiceFor(Language lan) {
  static const FontChoice latin{{"Noto Sans", "Noto Sans Display", "Noto Serif"}, {}, "fonts-noto-core"};
  static const FontChoice arabic{
      {"Noto Sans Arabic", "Noto Naskh Arabic", "Noto Kufi Arabic"}, {"Noto Sans"}, "fonts-noto-core"};
  static const FontChoice korean{
      {"Noto Sans CJK KR", "Noto Serif CJK KR"}, {"Noto Sans"}, "fonts-noto-cjk"};
  static const FontChoice simplified{
      {"Noto Sans CJK SC", "Noto Serif CJK SC"}, {"Noto Sans"}, "fonts-noto-cjk"};
  static const FontChoice traditional{
      {"Noto Sans CJK TC", "Noto Sans CJK HK", "Noto Serif CJK TC"}, {"Noto Sans"}, "fonts-noto-cjk"};
  static const FontChoice japanese{
      {"Noto Sans CJK JP", "Noto Serif CJK JP"}, {"Noto Sans"}, "fonts-noto-cjk"};
  switch (lan) {
    case Language::AR_XA: return arabic;
    case Language::KO: return korean;
    case Language::ZH_CHS: return simplified;
    case Language::ZH_CHT: return traditional;
    case Language::JA: return japanese;
    default: return latin;
  }
}

// Regular first, then bold, then fallbacks, each name once. Sets from FindFontSet take both
// weights from one family, so a Korean one can give "Noto Sans CJK KR" and "Noto Sans".
std::vector<std::string> FontSet::Families() const {
  std::vector<std::string> families{FontBasic.family};
  if (!FontBold.family.empty() && FontBold.family != FontBasic.family) families.push_back(FontBold.family);
  for (const FontAsset& face : Fallbacks) {
    bool known = false;
    for (const std::string& f : families) known = known || f == face.family;
    if (!known) families.push_back(face.family);
  }
  return families;
}

struct FontLocator::Impl {
  FcConfig* config = nullptr;
  // Character maps read from font files, by file and face; a face that cannot be read maps to
  // nullptr and covers nothing.
  mutable std::map<std::pair<std::string, int>, FcCharSet*> charsets;

  const FcCharSet* CharSetOf(const FontAsset& face) const {
    auto key = std::make_pair(face.file, face.faceIndex);
    auto it = charsets.find(key);
    if (it != charsets.end()) return it->second;
    FcCharSet* set = nullptr;
    int count = 0;
    if (FcPattern* pattern = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(face.file.c_str()), face.faceIndex,
                                             nullptr, &count)) {
      FcCharSet* found = nullptr;
      // The found map belongs to the pattern, so a reference of its own is taken before the
      // pattern is destroyed; the locator's destructor releases it.
      if (FcPatternGetCharSet(pattern, FC_CHARSET, 0, &found) == FcResultMatch && found) set = FcCharSetCopy(found);
      FcPatternDestroy(pattern);
    }
    // A failed read is stored too, so later queries for that face do not open the file again.
    charsets.emplace(key, set);
    return set;
  }
};

// A null config is a legal state: Find and HasAnyNotoFont then report nothing found, and
// FindFontSet words its error by Ready.
FontLocator::FontLocator() : impl_(std::make_unique<Impl>()) { impl_->config = FcInitLoadConfigAndFonts(); }

FontLocator::~FontLocator() {
  for (auto& [key, set] : impl_->charsets) {
    if (set) FcCharSetDestroy(set);
  }
  if (impl_->config) FcConfigDestroy(impl_->config);
}

bool FontLocator::Ready() const { return impl_->config != nullptr; }

namespace {
// Whether any family name of the matched face equals `family`, ignoring case as fontconfig does.
bool HasFamily(FcPattern* face, const std::string& family) {
  FcChar8* name = nullptr;
  // A face can carry several family names, such as localised ones, so each index is tried until
  // fontconfig has no more.
  for (int i = 0; FcPatternGetString(face, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (strcasecmp(reinterpret_cast<const char*>(name), family.c_str()) == 0) return true;
  }
  return false;
}

std::string StringOf(FcPattern* face, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(face, object, 0, &value) != FcResultMatch || !value) return {};
  return reinterpret_cast<const char*>(value);
}
}  // namespace

// Fontconfig answers with the closest face even when the family is absent, so the match counts
// only if HasFamily confirms the name. Weight is not checked: a family without a bold face can
// return its regular one for bold.
std::optional<FontAsset> FontLocator::Find(const std::string& family, bool bold) const {
  if (!impl_->config) return std::nullopt;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  // Both substitutions have to run before FcFontMatch, which expects a completed pattern.
  FcConfigSubstitute(impl_->config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* face = FcFontMatch(impl_->config, pattern, &result);
  FcPatternDestroy(pattern);
  if (!face) return std::nullopt;

  std::optional<FontAsset> found;
  if (result == FcResultMatch && HasFamily(face, family)) {
    FontAsset asset;
    asset.family = family;
    asset.style = StringOf(face, FC_STYLE);
    asset.file = StringOf(face, FC_FILE);
    int index = 0;
    if (FcPatternGetInteger(face, FC_INDEX, 0, &index) == FcResultMatch) asset.faceIndex = index;
    if (!asset.file.empty()) found = asset;
  }
  FcPatternDestroy(face);
  return found;
}

FontSetLookup FontLocator::FindFontSet(Language lan) const {
  const FontChoice& choice = FontChoiceFor(lan);
  FontSetLookup lookup;
  for (const std::string& family : choice.families) {
    std::optional<FontAsset> basic = Find(family, false);
    if (!basic) continue;
    std::optional<FontAsset> bold = Find(family, true);
    FontSet set;
    set.FontBasic = *basic;
    set.FontBold = bold ? *bold : *basic;
    set.FontBasicOutlineMaterial.font = set.FontBasic;
    set.FontBoldOutlineMateiral.font = set.FontBold;
    // A fallback that is not installed is left out without failing the lookup.
    for (const std::string& fallback : choice.fallbackFamilies) {
      if (std::optional<FontAsset> face = Find(fallback, false)) set.Fallbacks.push_back(*face);
    }
    lookup.set = std::move(set);
    return lookup;
  }
  std::string families;
  for (const std::string& family : choice.families) families += (families.empty() ? "" : ", ") + family;
  lookup.error = "no font for " + std::string(LanguageDisplayName(lan)) + ": none of " + families +
                 (Ready() ? " is installed" : " can be looked up (fontconfig did not start)") +
                 "; install the Debian package " + choice.package;
  return lookup;
}

bool FontLocator::HasAnyNotoFont() const {
  if (!impl_->config) return false;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fonts = FcFontList(impl_->config, pattern, objects);
  bool any = false;
  for (int i = 0; fonts && i < fonts->nfont && !any; ++i) {
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    any = StringOf(fonts->fonts[i], FC_FAMILY).rfind("Noto ", 0) == 0;
  }
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return any;
}

bool FontLocator::Covers(const FontAsset& face, char32_t codepoint) const {
  const FcCharSet* set = impl_->CharSetOf(face);
  return set && FcCharSetHasChar(set, codepoint);
}

// Gives each uncovered character once, in order of first appearance; the bold flag changes only
// the main face. With a face that has a and b but no ж, and no fallbacks, "aжbж" gives "ж".
std::u32string FontLocator::MissingCharacters(const FontSet& set, std::string_view utf8Text, bool bold) const {
  std::u32string missing;
  for (char32_t cp : engine::Utf8ToUtf32(utf8Text)) {
    if (cp == U'\n' || missing.find(cp) != std::u32string::npos) continue;
    bool covered = Covers(bold ? set.FontBold : set.FontBasic, cp);
    for (size_t i = 0; !covered && i < set.Fallbacks.size(); ++i) covered = Covers(set.Fallbacks[i], cp);
    if (!covered) missing += cp;
  }
  return missing;
}

}  // namespace jamgrid
