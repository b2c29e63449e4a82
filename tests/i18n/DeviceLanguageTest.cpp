// The device language: locale names as desktops and SDL give them, and the environment read the
// way gettext reads it.
#include <gtest/gtest.h>

#include <cstdlib>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "i18n/DeviceLanguage.h"

namespace jamgrid {
namespace {

// A locale name paired with the language it must map to. An empty expected value means the name
// must give no language at all, which differs from falling back to English: that fallback is
// ChooseDeviceLanguage's job.
struct LocaleCase {
  const char* locale;
  std::optional<Language> expected;
};

// The table mixes separators, letter case and suffixes on purpose. For example de_CH.UTF-8@euro
// must give German whatever its region, codeset and modifier, and JA-jp must match despite its
// case. Only Chinese needs more than the language part: the script decides first, then the region,
// and simplified is the default.
TEST(DeviceLanguage, LocaleNamesMapOntoTheGamesLanguages) {
  const LocaleCase cases[] = {
      {"en_US.UTF-8", Language::EN},
      {"en", Language::EN},
      {"ko_KR.UTF-8", Language::KO},
      {"zh", Language::ZH_CHS},  // Chinese without a script
      {"zh_CN.UTF-8", Language::ZH_CHS},
      {"zh_SG", Language::ZH_CHS},
      {"zh-Hans-HK", Language::ZH_CHS},  // an explicit script beats the region
      {"zh_TW.Big5", Language::ZH_CHT},
      {"zh_HK", Language::ZH_CHT},
      {"zh-MO", Language::ZH_CHT},
      {"zh-Hant", Language::ZH_CHT},
      {"zh_Hant_CN", Language::ZH_CHT},
      {"es_MX", Language::ES},
      {"es-419", Language::ES},
      {"pt_BR.UTF-8", Language::PT},
      {"pt_PT", Language::PT},
      {"ru_RU.KOI8-R", Language::RU},
      {"de_CH.UTF-8@euro", Language::DE},
      {"ar_EG.UTF-8", Language::AR_XA},
      {"ar", Language::AR_XA},
      {"fr_CA", Language::FR},
      {"ja_JP.eucJP", Language::JA},
      {"JA-jp", Language::JA},
      {"it_IT.UTF-8", std::nullopt},  // a language the game does not have
      {"sr_RS@latin", std::nullopt},
      {"C", std::nullopt},
      {"C.UTF-8", std::nullopt},
      {"POSIX", std::nullopt},
      {"", std::nullopt},
  };
  for (const LocaleCase& c : cases) {
    EXPECT_EQ(LanguageFromLocale(c.locale), c.expected) << c.locale;
  }
}

// One simulated environment. A variable missing from the map is unset, while one mapped to an
// empty string is set but empty.
struct EnvironmentCase {
  const char* name;
  std::map<std::string, std::string> env;
  Language expected;
};

// The rows pin two steps. LC_ALL, LC_MESSAGES and LANG, in that order, give the locale; LANGUAGE
// then replaces it, unless the locale is absent or C. Since it replaces rather than extends,
// LANG=fr_FR with LANGUAGE=it:nl ends in English, not French.
TEST(DeviceLanguage, EnvironmentChoosesTheLanguageLikeDesktopPrograms) {
  const EnvironmentCase cases[] = {
      {"nothing set", {}, Language::EN},
      {"LANG alone", {{"LANG", "de_DE.UTF-8"}}, Language::DE},
      {"Chinese without a script", {{"LANG", "zh"}}, Language::ZH_CHS},
      {"Italian is not offered", {{"LANG", "it_IT.UTF-8"}}, Language::EN},
      {"LC_MESSAGES beats LANG", {{"LANG", "de_DE"}, {"LC_MESSAGES", "fr_FR"}}, Language::FR},
      {"LC_ALL beats both", {{"LANG", "de_DE"}, {"LC_MESSAGES", "fr_FR"}, {"LC_ALL", "ja_JP"}}, Language::JA},
      {"an empty LC_ALL counts as unset", {{"LC_ALL", ""}, {"LANG", "ko_KR"}}, Language::KO},
      {"LANGUAGE lists preferences", {{"LANG", "en_US"}, {"LANGUAGE", "pt_BR:en"}}, Language::PT},
      {"LANGUAGE skips what is not offered", {{"LANG", "it_IT"}, {"LANGUAGE", "it:ru:en"}}, Language::RU},
      {"empty LANGUAGE entries are skipped", {{"LANG", "en_US"}, {"LANGUAGE", "::ar"}}, Language::AR_XA},
      {"LANGUAGE of only unknown languages", {{"LANG", "fr_FR"}, {"LANGUAGE", "it:nl"}}, Language::EN},
      {"the C locale disables LANGUAGE", {{"LANG", "C"}, {"LANGUAGE", "fr"}}, Language::EN},
      {"no locale disables LANGUAGE", {{"LANGUAGE", "fr"}}, Language::EN},
      {"C.UTF-8 is the C locale", {{"LC_ALL", "C.UTF-8"}, {"LANG", "de_DE"}}, Language::EN},
  };
  for (const EnvironmentCase& c : cases) {
    // Keeps unset and empty apart, so the row with an empty LC_ALL really hands an empty string to
    // the code under test.
    auto reader = [&](const char* name) -> std::optional<std::string> {
      auto it = c.env.find(name);
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(ChooseDeviceLanguage(PreferredLocalesFromEnvironment(reader)), c.expected) << c.name;
  }
}

// The real process environment, short values and ones too long to sit inside a string object.
TEST(DeviceLanguage, ProcessEnvironmentListsEveryLanguageEntry) {
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  };
  std::vector<Saved> saved;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}) {
    // The value is copied into a string at once, because the pointer from getenv may stop being
    // valid after the setenv and unsetenv calls below.
    const char* v = std::getenv(name);
    saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
  }
  // Must be declared before the cases and outlive them, as one of them keeps only a pointer to its
  // characters.
  const std::string longList = "pt_BR.UTF-8@some-long-modifier:de_DE.UTF-8@another-long-modifier:fr_FR";
  const struct {
    const char* language;
    std::vector<std::string> expected;
  } cases[] = {
      {"fr_FR:de_DE", {"fr_FR", "de_DE"}},
      {longList.c_str(), {"pt_BR.UTF-8@some-long-modifier", "de_DE.UTF-8@another-long-modifier", "fr_FR"}},
  };
  // With both stronger variables gone, LANG decides the locale. It has to name something other
  // than C, or LANGUAGE would be ignored.
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  setenv("LANG", "fr_FR.UTF-8", 1);
  for (const auto& c : cases) {
    setenv("LANGUAGE", c.language, 1);
    // A non-fatal check, so that a mismatch still reaches the loop that restores the environment.
    // Entries must come back whole, with codeset and modifier, and without the value of LANG.
    EXPECT_EQ(PreferredLocalesFromEnvironment(), c.expected) << c.language;
  }
  // Variables that were unset are removed again rather than set to an empty string, so later tests
  // in this process see the same environment as before.
  for (const Saved& s : saved) {
    if (s.value) setenv(s.name, s.value->c_str(), 1);
    else unsetenv(s.name);
  }
}

TEST(DeviceLanguage, PlatformLocalesServeWhenTheEnvironmentNamesNothingOffered) {
  // A phone has no locale environment: the platform's list decides.
  EXPECT_EQ(ChooseDeviceLanguage(CombineDeviceLocales({}, {"ko-KR", "en-US"})), Language::KO);
  // On a desktop the user's environment wins over what the platform derived from it.
  EXPECT_EQ(ChooseDeviceLanguage(CombineDeviceLocales({"de_DE"}, {"fr-FR"})), Language::DE);
  // An environment naming only a language the game lacks falls through to the platform's.
  EXPECT_EQ(ChooseDeviceLanguage(CombineDeviceLocales({"it_IT"}, {"it-IT", "es-ES"})), Language::ES);
  EXPECT_EQ(ChooseDeviceLanguage(CombineDeviceLocales({}, {})), Language::EN);
}

}  // namespace
}  // namespace jamgrid
