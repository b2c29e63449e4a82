/*
 * Wraps HarfBuzz and FriBidi in functions that keep no state between calls. A caller gets levels
 * for a paragraph from BidiLevels, cuts the text into runs of one face and level, shapes each with
 * ShapeRun and arranges them with VisualOrder. Text with Arabic presentation forms counts as
 * already joined and ordered, so its levels stay 0.
 */
#include "engine/text/TextShaper.h"

#include "engine/text/Utf8.h"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>

namespace engine {

std::u32string TextShaper::DecodeUtf8(const std::string& s) { return Utf8ToUtf32(s); }

std::string TextShaper::EncodeUtf8(const std::u32string& text) { return Utf32ToUtf8(text); }

bool TextShaper::IsDisplayForm(const std::u32string& text) {
  for (char32_t c : text)
    if ((c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF)) return true;
  return false;
}

std::vector<ShapedGlyph> TextShaper::ShapeRun(const std::u32string& text, size_t begin, size_t end,
                                              FontFace& face, float pixelSize, RunDirection direction,
                                              bool displayForm) {
  std::vector<ShapedGlyph> out;
  if (begin >= end || end > text.size()) return out;
  hb_buffer_t* buf = hb_buffer_create();
  // The whole text is passed with the run marked inside it, so HarfBuzz sees the neighbouring
  // characters as context for joining, and clusters come back as indices into `text` rather than
  // into the run.
  hb_buffer_add_utf32(buf, reinterpret_cast<const uint32_t*>(text.data()), static_cast<int>(text.size()),
                      static_cast<unsigned int>(begin), static_cast<int>(end - begin));
  std::vector<hb_feature_t> features;
  if (displayForm) {
    // Already-joined presentation forms in visual order: map and position, nothing more.
    hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
    hb_buffer_set_script(buf, HB_SCRIPT_COMMON);
    hb_buffer_set_language(buf, hb_language_from_string("und", -1));
    // These features would replace glyphs in text whose letter shapes are already chosen.
    for (const char* f : {"-liga", "-clig", "-calt", "-rlig", "-ccmp"}) {
      hb_feature_t feat;
      if (hb_feature_from_string(f, -1, &feat)) features.push_back(feat);
    }
  } else {
    // The guess fills in script and language but also a direction, so the caller's bidi direction
    // has to be set after it.
    hb_buffer_guess_segment_properties(buf);
    hb_buffer_set_direction(buf, direction == RunDirection::RTL ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  }
  hb_shape(face.HbFont(), buf, features.data(), static_cast<unsigned int>(features.size()));
  unsigned int count = 0;
  // Both arrays belong to the buffer, so everything is copied out before it is destroyed.
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
  // Converts font units to pixels: an advance of 1024 in a face with 2048 units per em is 16
  // pixels at size 32.
  const float scale = pixelSize / static_cast<float>(face.UnitsPerEm());
  out.reserve(count);
  for (unsigned int i = 0; i < count; ++i) {
    ShapedGlyph g;
    g.glyph = info[i].codepoint;
    g.cluster = info[i].cluster;
    g.advance = pos[i].x_advance * scale;
    g.offsetX = pos[i].x_offset * scale;
    g.offsetY = pos[i].y_offset * scale;
    g.face = &face;
    out.push_back(g);
  }
  hb_buffer_destroy(buf);
  return out;
}

std::vector<int> TextShaper::BidiLevels(const std::u32string& paragraph) {
  std::vector<int> levels(paragraph.size(), 0);
  if (paragraph.empty() || IsDisplayForm(paragraph)) return levels;
  const FriBidiStrIndex n = static_cast<FriBidiStrIndex>(paragraph.size());
  std::vector<FriBidiChar> chars(paragraph.begin(), paragraph.end());
  std::vector<FriBidiCharType> types(paragraph.size());
  std::vector<FriBidiBracketType> brackets(paragraph.size());
  std::vector<FriBidiLevel> lv(paragraph.size());
  fribidi_get_bidi_types(chars.data(), n, types.data());
  fribidi_get_bracket_types(chars.data(), n, types.data(), brackets.data());
  FriBidiParType base = FRIBIDI_PAR_ON;
  // FriBidi returns 0 on failure; the paragraph is then treated as left to right throughout.
  if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base, lv.data())) return levels;
  for (size_t i = 0; i < levels.size(); ++i) levels[i] = lv[i];
  return levels;
}

// Reverses every stretch at or above a level, from the highest level down to the lowest odd one.
// Levels 0 1 2 2 1 first become order 0 1 3 2 4, then 0 4 2 3 1, so the level 2 pair reads
// forwards again.
std::vector<size_t> TextShaper::VisualOrder(const std::vector<int>& levels) {
  std::vector<size_t> order(levels.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (levels.empty()) return order;
  int highest = *std::max_element(levels.begin(), levels.end());
  // Stays above any real level when none is odd, so the loop below does not run.
  int lowestOdd = 1000;
  for (int l : levels)
    if (l % 2 == 1) lowestOdd = std::min(lowestOdd, l);
  for (int level = highest; level >= lowestOdd && level >= 1; --level) {
    size_t i = 0;
    while (i < order.size()) {
      if (levels[order[i]] >= level) {
        size_t j = i;
        while (j < order.size() && levels[order[j]] >= level) ++j;
        std::reverse(order.begin() + static_cast<long>(i), order.begin() + static_cast<long>(j));
        i = j;
      } else {
        ++i;
      }
    }
  }
  return order;
}

}  // namespace engine
