#pragma once
// Lays rich text out in a box: wrapping, alignment, line spacing, runs of colour, size and weight,
// inline sprites. Positions are pixels with y DOWN from the top-left corner of the box.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/text/FontSet.h"
#include "engine/text/TextShaper.h"

namespace engine {

struct TextStyle {
  glm::vec4 color{1.0f};
  float size = 32.0f;   // pixels
  bool bold = false;
  std::string sprite;   // non-empty: this span is one inline sprite of that name
};

struct TextSpan {
  std::string text;  // UTF-8; a sprite span's text is ignored
  TextStyle style;
};

enum class TextAlignH { Left, Center, Right };
enum class TextAlignV { Top, Middle, Bottom };

struct TextLayoutSettings {
  float width = 0;            // box width; 0 = no wrapping and alignment against the longest line
  float height = 0;           // box height, for vertical alignment
  TextAlignH alignH = TextAlignH::Left;
  TextAlignV alignV = TextAlignV::Top;
  float lineSpacing = 1.0f;   // multiplier of the font's natural line height
  float letterSpacing = 0;    // extra advance after each character, in hundredths of an em
  bool wrap = true;
  // Treat the text as already in display form even without presentation forms (a label the
  // i18n module marked as visual).
  bool visual = false;
};

struct PlacedGlyph {
  FontFace* face = nullptr;  // null for a sprite
  uint32_t glyph = 0;
  float pixelSize = 0;
  glm::vec2 pen{0.0f};       // origin on the baseline
  glm::vec4 color{1.0f};
  bool bold = false;
  std::string sprite;        // sprite name; its rectangle is `spriteRect`
  glm::vec4 spriteRect{0.0f};  // x, y (top), w, h
  int line = 0;
  uint32_t cluster = 0;      // character index in the whole text
};

struct TextLayoutResult {
  std::vector<PlacedGlyph> glyphs;     // in visual order, line by line
  std::vector<float> lineWidths;
  glm::vec2 contentSize{0.0f};
  glm::vec2 contentOrigin{0.0f};       // top-left of the laid-out block inside the box
  int notdefCount = 0;                 // glyphs the fonts could not supply
  bool displayForm = false;
};

TextLayoutResult LayoutText(const std::vector<TextSpan>& spans, const FontSet& fonts,
                            const TextLayoutSettings& settings);

}  // namespace engine
