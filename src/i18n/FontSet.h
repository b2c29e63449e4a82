#pragma once
// The fonts of each language, found on the system through fontconfig. The game ships no font
// files: it uses the Noto fonts that Debian installs (fonts-noto-core, fonts-noto-cjk).
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/Language.h"

namespace jamgrid {

// Which font of a language's set a label takes; None leaves the label's font alone.
enum class FontType { None = 0, Basic = 1, Bold = 2 };

// One face in a font file; `faceIndex` selects the face inside a collection (.ttc).
struct FontAsset {
  std::string family;
  std::string style;
  std::string file;
  int faceIndex = 0;
  bool operator==(const FontAsset&) const = default;
};

// How a font is drawn with its outline: the face and the outline's width as a share of the
// em and its colour (RGBA).
struct FontOutlineMaterial {
  FontAsset font;
  float outlineWidth = 0.12f;
  std::array<float, 4> outlineColor = {0.f, 0.f, 0.f, 0.5f};
};

struct FontSet {
  FontAsset FontBasic;
  FontAsset FontBold;
  FontOutlineMaterial FontBasicOutlineMaterial;
  FontOutlineMaterial FontBoldOutlineMateiral;
  // Faces to try, in order, for characters the set's own faces lack (Latin digits and
  // punctuation inside Arabic or CJK text).
  std::vector<FontAsset> Fallbacks;

  // The families in the order a renderer tries them per character: the set's own, then the
  // fallbacks.
  std::vector<std::string> Families() const;
};

// The font families a language may use, best first, and the Debian package that ships them.
struct FontChoice {
  std::vector<std::string> families;
  std::vector<std::string> fallbackFamilies;
  std::string package;
};
const FontChoice& FontChoiceFor(Language lan);

struct FontSetLookup {
  std::optional<FontSet> set;
  std::string error;  // why there is no set; names the package to install
};

// Asks fontconfig for installed faces. Only exact family matches count: fontconfig's nearest
// substitute would draw a script with a font that lacks it.
class FontLocator {
 public:
  FontLocator();
  ~FontLocator();
  FontLocator(const FontLocator&) = delete;
  FontLocator& operator=(const FontLocator&) = delete;

  // False when fontconfig could not be initialised; every lookup then fails.
  bool Ready() const;
  // The regular or bold face of `family`; a family without a bold face gives its regular one.
  std::optional<FontAsset> Find(const std::string& family, bool bold) const;
  // The set of `lan`: the first installed family of its choice, with the fallbacks found.
  FontSetLookup FindFontSet(Language lan) const;
  // Whether any Noto family is installed at all.
  bool HasAnyNotoFont() const;
  // Whether the face has a glyph for `codepoint` (from the font file's own character map).
  bool Covers(const FontAsset& face, char32_t codepoint) const;
  // The characters of `utf8Text` that neither the basic (or bold) face of `set` nor any of its
  // fallbacks has, each once, in order of appearance. Line feeds need no glyph.
  std::u32string MissingCharacters(const FontSet& set, std::string_view utf8Text, bool bold = false) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace jamgrid
