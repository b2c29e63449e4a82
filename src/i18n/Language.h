#pragma once
// The eleven languages of the game and their names: the member name stored in the preference
// store ("EN", "AR_XA", ...) and the column name of the language table ("en", "arXA", ...).
#include <array>
#include <optional>
#include <string_view>

namespace jamgrid {

// Stored and compared by value; the values are part of saved settings and must not move.
enum class Language : int {
  EN = 0,
  KO = 1,
  ZH_CHS = 2,
  ZH_CHT = 3,
  ES = 4,
  PT = 5,
  RU = 6,
  DE = 7,
  AR_XA = 8,
  FR = 9,
  JA = 10,
  LANGUAGE_MAX = 11,  // count of languages, never a language
};

inline constexpr int LanguageCount = static_cast<int>(Language::LANGUAGE_MAX);

// The eleven languages in value order.
inline constexpr std::array<Language, LanguageCount> AllLanguages = {
    Language::EN, Language::KO, Language::ZH_CHS, Language::ZH_CHT, Language::ES, Language::PT,
    Language::RU, Language::DE, Language::AR_XA,  Language::FR,     Language::JA};

constexpr bool IsValidLanguage(Language lan) {
  return static_cast<int>(lan) >= 0 && static_cast<int>(lan) < LanguageCount;
}

// "EN" ... "JA"; empty for a value outside the eleven languages.
std::string_view LanguageMemberName(Language lan);
// "en" ... "ja"; empty for a value outside the eleven languages.
std::string_view LanguageColumnName(Language lan);
// Exact, case-sensitive match against the member names; none for anything else.
std::optional<Language> LanguageFromMemberName(std::string_view name);
// Exact match against the column names; none for anything else.
std::optional<Language> LanguageFromColumnName(std::string_view name);
// English name for messages and logs ("Korean", "Chinese (Traditional)").
std::string_view LanguageDisplayName(Language lan);

}  // namespace jamgrid
