#pragma once
// Shaping one run of text (one font, one direction) with HarfBuzz, plus the helpers around it.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/text/FontLibrary.h"

namespace engine {

struct ShapedGlyph {
  uint32_t glyph = 0;     // glyph id in `face`; 0 is .notdef
  uint32_t cluster = 0;   // index of the first character of its cluster, in the whole text
  float advance = 0;      // pixels
  float offsetX = 0;      // pixels
  float offsetY = 0;      // pixels, up
  FontFace* face = nullptr;
};

enum class RunDirection { LTR, RTL };

namespace TextShaper {

std::u32string DecodeUtf8(const std::string& utf8);
std::string EncodeUtf8(const std::u32string& text);

// Text the i18n module already turned into display form: it holds Arabic presentation forms
// (U+FB50–U+FDFF, U+FE70–U+FEFF) and is in visual order. Such text must not be reordered or
// shaped again.
bool IsDisplayForm(const std::u32string& text);

// Shapes text[begin, end) with one face at `pixelSize`. The glyphs come back in visual order
// (reversed for RTL), clusters index into `text`.
//  - `displayForm`: glyphs are only mapped and positioned (left to right, no joining, no
//    ligatures); the text is taken as already shaped.
//  - otherwise: full OpenType shaping in the script HarfBuzz finds for the run.
std::vector<ShapedGlyph> ShapeRun(const std::u32string& text, size_t begin, size_t end, FontFace& face,
                                  float pixelSize, RunDirection direction, bool displayForm);

// Bidirectional embedding levels of a paragraph (FriBiDi, base direction from the first strong
// character); even = left to right. For display-form text every level is 0.
std::vector<int> BidiLevels(const std::u32string& paragraph);

// Rule L2 of the bidi algorithm: the visual order of items given their levels.
std::vector<size_t> VisualOrder(const std::vector<int>& levels);

}  // namespace TextShaper

}  // namespace engine
