#pragma once
// The fonts of one language: a primary family and fallbacks, tried per character in order, in a
// regular and a bold weight.
#include <string>
#include <vector>

#include "engine/text/FontLibrary.h"

namespace engine {

class FontSet {
 public:
  // Families in the order they are tried for each character.
  explicit FontSet(std::vector<std::string> families, FontLibrary& library = FontLibrary::Shared());

  // The set of a language code of the table ("en", "ko", "zhchs", "zhcht", "es", "pt", "ru", "de",
  // "arXA", "fr", "ja"); an unknown code gets the Latin set. Throws FontMissingError when the
  // language's primary family is missing; missing fallbacks are skipped.
  static FontSet ForLanguage(const std::string& languageCode, FontLibrary& library = FontLibrary::Shared());
  static const std::vector<std::string>& LanguageCodes();

  // The first face of the chain that covers `codepoint`; the primary face when none does (its
  // .notdef is then drawn, which tests look for).
  FontFace& FaceFor(char32_t codepoint, bool bold) const;
  FontFace& Primary(bool bold) const;
  const std::vector<std::string>& Families() const { return families; }

 private:
  std::vector<std::string> families;
  std::vector<FontFace*> regular;
  std::vector<FontFace*> bold;
};

}  // namespace engine
