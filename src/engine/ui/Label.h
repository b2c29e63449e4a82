#pragma once
// A rich-text label: markup (see RichText.h) laid out in its rectangle with the font set of its
// language, at the screen's pixel size so glyphs stay sharp, then drawn as glyph quads through the
// element's offset, scale and turn.
//
// Text from the language table arrives in display form (Arabic joined and in visual order); the
// label lays it out as it stands: no second reordering, no second joining. Lines of right-to-left
// display-form text are filled from their right end, so a wrapped sentence still starts on the
// first line. docs/text-pipeline.md explains the whole path.
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/text/FontSet.h"
#include "engine/text/TextLayout.h"
#include "engine/ui/Graphic.h"

namespace engine {

// Which font families a label's language code is drawn in. The engine knows no language: the
// game hands in its own chains, and until it does every code gets the Latin-first chain.
using FontChains = std::function<std::vector<std::string>(const std::string& languageCode)>;
void SetFontChains(FontChains chains);

// One FontSet per language code, opened on first use and kept. Throws FontMissingError naming the
// package to install when the language's fonts are missing.
const FontSet& FontSetForLanguage(const std::string& code);

class Label : public Graphic {
 public:
  Label() { RaycastTarget = false; }
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Label>(*this); }

  float FontSize = 40;  // canvas units
  bool Bold = false;
  TextAlignH AlignH = TextAlignH::Left;
  TextAlignV AlignV = TextAlignV::Top;
  bool Wrap = true;
  float LineSpacing = 1.0f;
  float LetterSpacing = 0;  // hundredths of an em
  bool RichText = true;
  std::string LanguageCode = "en";
  // The text is already in display form even though it holds no presentation forms (a line the
  // language layer put in visual order): lay it out as it stands.
  bool Visual = false;

  void SetText(const std::string& text) { text_ = text; }
  const std::string& Text() const { return text_; }

  // Lays out now for the current screen (Paint does this itself) and returns the result, in
  // pixels with y down from the top-left corner of the rectangle.
  const TextLayoutResult& Layout();
  // Width and height the text needs at the current screen, in canvas units.
  glm::vec2 PreferredSize();

  void Paint(UiPainter& painter, float alpha) override;

 private:
  std::string text_;
  TextLayoutResult layout_;
  std::string laidText_;
  glm::vec4 laidKey_{-1.0f};
  glm::vec4 laidKey2_{-1.0f};
  std::string laidLanguage_;
};

}  // namespace engine
