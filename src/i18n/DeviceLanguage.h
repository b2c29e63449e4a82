#pragma once
// The device's language: locale strings as desktops and SDL give them ("pt_BR.UTF-8", "zh_TW",
// "zh-Hant-HK", "ar_EG") mapped onto the game's languages.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/Language.h"

namespace jamgrid {

// The language a locale names, or none when it names a language the game does not have (or the
// "C"/"POSIX" locale). English locales give EN. Chinese: the Hant script, or Taiwan, Hong Kong
// and Macau without a script, give ZH_CHT; Hans, any other region, or no script give ZH_CHS.
std::optional<Language> LanguageFromLocale(std::string_view locale);

// The first of the preferred locales that names one of our languages; EN when none does.
Language ChooseDeviceLanguage(const std::vector<std::string>& preferredLocales);

// Reads one environment variable; none when it is unset.
using EnvironmentReader = std::function<std::optional<std::string>(const char* name)>;

// The user's preferred locales, best first, read the way gettext reads them: the message locale
// is the first non-empty of LC_ALL, LC_MESSAGES and LANG; when it is set and not "C"/"POSIX",
// a non-empty LANGUAGE (a colon-separated list) gives the preferences, else the locale alone.
std::vector<std::string> PreferredLocalesFromEnvironment(const EnvironmentReader& getenv);
// The same over the process environment.
std::vector<std::string> PreferredLocalesFromEnvironment();

// The locales to choose from where the platform also reports some (SDL's preferred locales once
// a window exists): the environment's first, since on a desktop it is the user's own setting and
// the platform's list is derived from it less faithfully; then the platform's, which is all a
// phone, a tablet or a desktop with an empty environment has. SDL reports a language and an
// optional country; pass them joined as "language_COUNTRY" ("pt_BR") or the language alone.
std::vector<std::string> CombineDeviceLocales(const std::vector<std::string>& environmentLocales,
                                              const std::vector<std::string>& platformLocales);

}  // namespace jamgrid
