#pragma once
// The fonts of one language: a primary family and fallbacks, tried per character in order, in a
// regular and a bold weight.
#include <string>
#include <vector>

#include "engine/text/FontLibrary.h"

namespace engine {

class FontSet {
 public:
  // Families in the order they are tried for each character. Throws FontMissingError when the
  // first family is missing; missing fallbacks are skipped.
  explicit FontSet(std::vector<std::string> families, FontLibrary& library = FontLibrary::Shared());

  // `primary` first, then the families that cover the other scripts a line may mix in (a Korean
  // name inside an English line, Latin digits inside Arabic), each once.
  static std::vector<std::string> ChainFrom(const std::string& primary);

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
