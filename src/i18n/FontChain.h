#pragma once
// The font families each language of the table is drawn in, handed to the engine's labels. The
// primary family is the first of the language's font choice; the engine adds the fallbacks.
#include <string>
#include <vector>

namespace jamgrid {

// The chain for a column name of the language table ("en", "ko", "arXA", ...); any other code
// gets the Latin chain.
std::vector<std::string> FontChainFor(const std::string& languageCode);

// The column names of the eleven languages, in value order.
std::vector<std::string> LanguageCodes();

// Makes the engine's labels draw every language code in its own chain. Idempotent.
void InstallFontChains();

}  // namespace jamgrid
