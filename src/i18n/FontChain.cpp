#include "i18n/FontChain.h"

#include "engine/text/FontSet.h"
#include "engine/ui/Label.h"
#include "i18n/FontSet.h"
#include "i18n/Language.h"

namespace jamgrid {

std::vector<std::string> FontChainFor(const std::string& languageCode) {
  const std::optional<Language> lan = LanguageFromColumnName(languageCode);
  // CJK faces carry their own Latin, so a mixed line keeps one look.
  return engine::FontSet::ChainFrom(FontChoiceFor(lan ? *lan : Language::EN).families.front());
}

std::vector<std::string> LanguageCodes() {
  std::vector<std::string> codes;
  for (Language lan : AllLanguages) codes.emplace_back(LanguageColumnName(lan));
  return codes;
}

void InstallFontChains() { engine::SetFontChains(FontChainFor); }

}  // namespace jamgrid
