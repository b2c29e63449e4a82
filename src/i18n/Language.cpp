/*
 * Converts languages to their names and back. Three tables share one index, the enum value, so
 * each must list its names in enum order: index 8 is AR_XA, "arXA" and "Arabic". Forward lookups
 * index a table, and reverse lookups search one through Find.
 */
#include "i18n/Language.h"

namespace jamgrid {
namespace {
// A name left out would leave an empty view in the last slot, and Find would then return a
// language for an empty name.
constexpr std::array<std::string_view, LanguageCount> kMemberNames = {
    "EN", "KO", "ZH_CHS", "ZH_CHT", "ES", "PT", "RU", "DE", "AR_XA", "FR", "JA"};
constexpr std::array<std::string_view, LanguageCount> kColumnNames = {
    "en", "ko", "zhchs", "zhcht", "es", "pt", "ru", "de", "arXA", "fr", "ja"};
constexpr std::array<std::string_view, LanguageCount> kDisplayNames = {
    "English", "Korean",  "Chinese (Simplified)", "Chinese (Traditional)", "Spanish", "Portuguese",
    "Russian", "German", "Arabic",               "French",                "Japanese"};

std::optional<Language> Find(const std::array<std::string_view, LanguageCount>& names,
                             std::string_view name) {
  for (int i = 0; i < LanguageCount; ++i) {
    if (names[i] == name) return static_cast<Language>(i);
  }
  return std::nullopt;
}
}  // namespace

std::string_view LanguageMemberName(Language lan) {
  // The range check comes before the indexing, since LANGUAGE_MAX (11) would read past the end.
  return IsValidLanguage(lan) ? kMemberNames[static_cast<int>(lan)] : std::string_view();
}

std::string_view LanguageColumnName(Language lan) {
  return IsValidLanguage(lan) ? kColumnNames[static_cast<int>(lan)] : std::string_view();
}

std::string_view LanguageDisplayName(Language lan) {
  return IsValidLanguage(lan) ? kDisplayNames[static_cast<int>(lan)] : std::string_view("unknown");
}

std::optional<Language> LanguageFromMemberName(std::string_view name) { return Find(kMemberNames, name); }

std::optional<Language> LanguageFromColumnName(std::string_view name) { return Find(kColumnNames, name); }

}  // namespace jamgrid
