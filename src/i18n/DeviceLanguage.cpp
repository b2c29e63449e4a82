/*
 * Picks one of the game's languages from the locale strings of the environment and the platform.
 * The environment reader turns variables into a list ordered by preference, CombineDeviceLocales
 * puts the platform's entries behind it, and ChooseDeviceLanguage walks the result until
 * LanguageFromLocale recognises an entry. No state is kept between calls, and an empty list is a
 * normal result that ends in English.
 */
#include "i18n/DeviceLanguage.h"

#include <cctype>
#include <cstdlib>

namespace jamgrid {
namespace {
std::string Lower(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative values other than EOF, so bytes above 127 must pass through
  // unsigned char.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool IsCLocale(std::string_view locale) {
  // "C.UTF-8" is the C locale with another encoding; glibc treats it as untranslated too.
  std::string_view base = locale.substr(0, locale.find('.'));
  return base.empty() || base == "C" || base == "POSIX";
}

// Keeps empty parts, so the result has at least one element even for an empty string;
// LanguageFromLocale relies on that for parts[0]. The views point into the caller's string.
std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= s.size()) {
    size_t end = s.find(sep, start);
    if (end == std::string_view::npos) end = s.size();
    parts.push_back(s.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}
}  // namespace

std::optional<Language> LanguageFromLocale(std::string_view locale) {
  // Drop the encoding and the modifier: "sr_RS.UTF-8@latin" -> "sr_RS".
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (IsCLocale(locale)) return std::nullopt;
  std::string normal(locale);
  for (char& c : normal) {
    if (c == '-') c = '_';
  }
  std::vector<std::string_view> parts = Split(normal, '_');
  const std::string lang = Lower(parts[0]);
  std::string script, region;
  for (size_t i = 1; i < parts.size(); ++i) {
    // A script counts only before the region: "zh-Hant-HK" gives hant and hk, "zh_TW" only tw.
    // Parts of other lengths are skipped.
    if (parts[i].size() == 4 && script.empty() && region.empty()) {
      script = Lower(parts[i]);
    } else if (region.empty() && (parts[i].size() == 2 || parts[i].size() == 3)) {
      region = Lower(parts[i]);
    }
  }

  if (lang == "en") return Language::EN;
  if (lang == "ko") return Language::KO;
  if (lang == "zh") {
    // The script outranks the region, so "zh_Hans_HK" gives ZH_CHS although hk alone would give
    // ZH_CHT.
    if (script == "hant") return Language::ZH_CHT;
    if (script == "hans") return Language::ZH_CHS;
    if (script.empty() && (region == "tw" || region == "hk" || region == "mo")) return Language::ZH_CHT;
    return Language::ZH_CHS;
  }
  if (lang == "es") return Language::ES;
  if (lang == "pt") return Language::PT;
  if (lang == "ru") return Language::RU;
  if (lang == "de") return Language::DE;
  if (lang == "ar") return Language::AR_XA;
  if (lang == "fr") return Language::FR;
  if (lang == "ja") return Language::JA;
  return std::nullopt;
}

Language ChooseDeviceLanguage(const std::vector<std::string>& preferredLocales) {
  for (const std::string& locale : preferredLocales) {
    if (auto lan = LanguageFromLocale(locale)) return *lan;
  }
  return Language::EN;
}

std::vector<std::string> PreferredLocalesFromEnvironment(const EnvironmentReader& getenv) {
  auto read = [&](const char* name) -> std::string {
    std::optional<std::string> v = getenv(name);
    return v ? *v : std::string();
  };
  std::string locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    locale = read(name);
    if (!locale.empty()) break;
  }
  std::vector<std::string> out;
  // LANGUAGE is not looked at under the C locale: LC_ALL=C with LANGUAGE=fr gives an empty list.
  if (IsCLocale(locale)) return out;
  // The split views point into this string: it must outlive the loop.
  const std::string language = read("LANGUAGE");
  for (std::string_view entry : Split(language, ':')) {
    if (!entry.empty()) out.emplace_back(entry);
  }
  // The list is still empty here when LANGUAGE is unset or holds nothing but colons.
  if (out.empty()) out.push_back(locale);
  return out;
}

std::vector<std::string> PreferredLocalesFromEnvironment() {
  return PreferredLocalesFromEnvironment([](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
  });
}

std::vector<std::string> CombineDeviceLocales(const std::vector<std::string>& environmentLocales,
                                              const std::vector<std::string>& platformLocales) {
  std::vector<std::string> out = environmentLocales;
  out.insert(out.end(), platformLocales.begin(), platformLocales.end());
  return out;
}

}  // namespace jamgrid
