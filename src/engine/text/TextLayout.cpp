/*
 * Turns styled spans into glyphs positioned inside a box. Run flattens the spans into one
 * character list, cuts it at newlines and hands each piece to Paragraph, which picks faces,
 * measures advances in logical order and fills lines greedily. EmitLine shapes each finished line
 * again, puts its runs in visual order and appends to the shared result. It also moves the
 * vertical cursor, so lines must be emitted from top to bottom, and Align comes last because it
 * needs the widest line and the total height.
 */
#include "engine/text/TextLayout.h"

#include <hb.h>

#include <algorithm>

namespace engine {

namespace {

constexpr char32_t OBJECT_CHAR = 0xFFFC;

bool IsSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000 || c == 0xA0; }

// The first range also takes in kana and CJK punctuation. Hangul syllables, from U+AC00, lie
// outside these ranges and so wrap at spaces like Latin words.
bool IsCjk(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
         (c >= 0x20000 && c <= 0x2FFFF);
}

// Closing punctuation that must not start a line in CJK text.
bool NoBreakBefore(char32_t c) {
  static const char32_t list[] = {0x3001, 0x3002, 0xFF0C, 0xFF0E, 0xFF01, 0xFF1F, 0xFF1A, 0xFF1B,
                                  0x300D, 0x300F, 0xFF09, 0x3011, 0x30FC, 0x2026, '!', '?', '.', ',',
                                  ':', ';', ')', ']', '}'};
  return std::find(std::begin(list), std::end(list), c) != std::end(list);
}

// Arabic presentation forms and Hebrew: scripts that read right to left.
bool HasRtlDisplayForms(const std::u32string& t) {
  for (char32_t c : t)
    if ((c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) || (c >= 0x0590 && c <= 0x08FF)) return true;
  return false;
}

// The zero-width joiners are format characters rather than marks by category, so they are listed
// by code point.
bool IsMark(char32_t c) {
  hb_unicode_funcs_t* u = hb_unicode_funcs_get_default();
  hb_unicode_general_category_t cat = hb_unicode_general_category(u, c);
  return cat == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
         cat == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK || cat == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK ||
         c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F);
}

// One character of the flattened input; `style` is the index of the span it came from.
struct Char {
  char32_t cp;
  int style;
};

// A range of one paragraph shaped with one face, style and direction.
struct ShapeRange {
  // Half-open range of offsets into the paragraph.
  size_t begin, end;
  int style;
  FontFace* face;
  // Bidi embedding level; an odd one is shaped right to left.
  int level;
};

class Layouter {
 public:
  Layouter(const std::vector<TextSpan>& s, const FontSet& f, const TextLayoutSettings& st)
      : spans(s), fonts(f), settings(st) {}

  TextLayoutResult Run() {
    std::vector<Char> all;
    std::u32string whole;
    for (size_t i = 0; i < spans.size(); ++i) {
      if (!spans[i].style.sprite.empty()) {
        // A sprite enters the text as a single placeholder character, so wrapping treats it like
        // any other character.
        all.push_back({OBJECT_CHAR, static_cast<int>(i)});
        continue;
      }
      for (char32_t c : TextShaper::DecodeUtf8(spans[i].text)) {
        // Dropped so that a CR LF pair ends one line, not two.
        if (c == '\r') continue;
        all.push_back({c, static_cast<int>(i)});
      }
    }
    for (const Char& c : all) whole.push_back(c.cp);
    // Decided once for the whole text and before any paragraph is laid out, because Paragraph and
    // ShapeOne both read it. One presentation form anywhere switches off reordering and joining
    // for all of it.
    result.displayForm = settings.visual || TextShaper::IsDisplayForm(whole);

    size_t start = 0;
    // Runs one step past the end to flush the last paragraph. Empty input therefore gives one
    // empty line, and "a" followed by a newline gives two lines.
    for (size_t i = 0; i <= all.size(); ++i) {
      if (i == all.size() || all[i].cp == '\n') {
        Paragraph(all, start, i);
        start = i + 1;
      }
    }
    Align();
    return result;
  }

 private:
  const TextStyle& StyleOf(int index) const { return spans[static_cast<size_t>(index)].style; }

  // Hundredths of an em turned into pixels: a setting of 5 at size 40 gives 2 pixels.
  float LetterSpacing(int style) const { return settings.letterSpacing * 0.01f * StyleOf(style).size; }

  // Lays out one stretch without newlines. The arrays built here run in parallel and are indexed
  // from the start of that stretch.
  void Paragraph(const std::vector<Char>& all, size_t begin, size_t end) {
    std::u32string text;
    std::vector<int> styles;
    for (size_t i = begin; i < end; ++i) {
      text.push_back(all[i].cp);
      styles.push_back(all[i].style);
    }
    const size_t n = text.size();
    // Faces per character: the first of the chain that covers it; marks and joiners stay with
    // the character before them so a cluster is never split across fonts.
    std::vector<FontFace*> faces(n, nullptr);
    for (size_t i = 0; i < n; ++i) {
      bool bold = StyleOf(styles[i]).bold;
      // A placeholder keeps a null face, for which ShapeOne returns no glyphs.
      if (text[i] == OBJECT_CHAR) continue;
      if (i > 0 && faces[i - 1] && IsMark(text[i]) && faces[i - 1]->Covers(text[i]))
        faces[i] = faces[i - 1];
      else
        faces[i] = &fonts.FaceFor(text[i], bold);
    }
    // With every level at 0, VisualOrder leaves display-form runs in the order they are stored.
    std::vector<int> levels = result.displayForm ? std::vector<int>(n, 0) : TextShaper::BidiLevels(text);

    // Advances per character, from shaping whole runs in logical order.
    std::vector<float> advance(n, 0.0f);
    for (const auto& run : Runs(text, styles, faces, levels, 0, n)) {
      // A ligature reports its whole advance on the first character of its cluster; the others get
      // only letter spacing.
      for (const ShapedGlyph& g : ShapeOne(text, run)) advance[g.cluster] += g.advance;
      for (size_t i = run.begin; i < run.end; ++i) advance[i] += LetterSpacing(run.style);
    }
    // Assigned rather than added, because the loop above already gave the placeholder its letter
    // spacing.
    for (size_t i = 0; i < n; ++i)
      if (text[i] == OBJECT_CHAR) advance[i] = SpriteSize(styles[i]) + LetterSpacing(styles[i]);

    // Greedy line filling over break opportunities.
    const bool wrap = settings.wrap && settings.width > 0;
    size_t lineStart = 0;
    // A blank line still has to be emitted, or it would take up no height.
    if (n == 0) {
      EmitLine(text, styles, faces, levels, 0, 0);
      return;
    }
    if (wrap && result.displayForm && HasRtlDisplayForms(text)) {
      // Right-to-left text in display form is already in visual order: its first word is at the
      // right end. Fill lines from the right so the sentence still begins on the first line.
      size_t lineEnd = n;
      while (lineEnd > 0) {
        size_t begin = 0;
        float x = 0;
        size_t lastBreak = lineEnd;
        // Walks leftwards from the line's right end. With advances of 10 and a width of 50, "abc
        // defg" overflows at "c" with 60, the last break lies before "d", and "defg" becomes the
        // first line and "abc" the second.
        for (size_t i = lineEnd; i-- > 0;) {
          if (i + 1 < lineEnd && CanBreakBefore(text, i + 1)) lastBreak = i + 1;
          x += advance[i];
          // Requiring a character to the right keeps at least one on each line, so `lineEnd`
          // shrinks on every pass and the outer loop ends.
          if (x > settings.width && !IsSpace(text[i]) && i + 1 < lineEnd) {
            begin = lastBreak < lineEnd ? lastBreak : i + 1;
            break;
          }
        }
        size_t visibleBegin = begin;
        while (visibleBegin < lineEnd && IsSpace(text[visibleBegin]) && begin > 0) ++visibleBegin;
        size_t visibleEnd = lineEnd;
        while (visibleEnd > visibleBegin && IsSpace(text[visibleEnd - 1]) && lineEnd < n) --visibleEnd;
        EmitLine(text, styles, faces, levels, visibleBegin, visibleEnd);
        // Spaces at the cut belong to neither line.
        lineEnd = begin;
        while (lineEnd > 0 && IsSpace(text[lineEnd - 1])) --lineEnd;
      }
      return;
    }
    while (lineStart < n) {
      size_t lineEnd = n;
      if (wrap) {
        float x = 0;
        size_t lastBreak = lineStart;
        // Remembers the latest break while adding advances. With advances of 10 and a width of 50,
        // "abc defg" overflows at "e" with 60 and is cut before "d".
        for (size_t i = lineStart; i < n; ++i) {
          if (i > lineStart && CanBreakBefore(text, i)) lastBreak = i;
          x += advance[i];
          // Spaces may hang past the edge without forcing a wrap. The first character is accepted
          // whatever its width, since an empty line would make the loop run forever.
          if (x > settings.width && !IsSpace(text[i]) && i > lineStart) {
            lineEnd = lastBreak > lineStart ? lastBreak : i;  // a word longer than the box breaks anywhere
            break;
          }
        }
      }
      // Trailing spaces are trimmed only where the text wrapped, so they do not shift centred or
      // right-aligned lines; the paragraph's last line keeps its own.
      size_t visibleEnd = lineEnd;
      while (visibleEnd > lineStart && IsSpace(text[visibleEnd - 1]) && lineEnd < n) --visibleEnd;
      EmitLine(text, styles, faces, levels, lineStart, visibleEnd);
      lineStart = lineEnd;
      while (lineStart < n && IsSpace(text[lineStart]) && lineEnd < n) ++lineStart;
    }
  }

  // Needs i >= 1, since it reads the character before. The punctuation test comes first so that it
  // overrides the CJK rule: a break is allowed between two ideographs but not between an ideograph
  // and U+3002.
  static bool CanBreakBefore(const std::u32string& t, size_t i) {
    if (NoBreakBefore(t[i])) return false;
    if (IsSpace(t[i - 1]) && !IsSpace(t[i])) return true;
    return IsCjk(t[i]) || IsCjk(t[i - 1]);
  }

  float SpriteSize(int style) const { return StyleOf(style).size * 1.1f; }

  // Merges neighbouring characters while style, face and level all stay the same. A placeholder is
  // kept in a run of its own, because EmitLine looks only at a run's first character to tell a
  // sprite from text.
  std::vector<ShapeRange> Runs(const std::u32string& text, const std::vector<int>& styles,
                                  const std::vector<FontFace*>& faces, const std::vector<int>& levels,
                                  size_t begin, size_t end) const {
    std::vector<ShapeRange> runs;
    for (size_t i = begin; i < end; ++i) {
      if (!runs.empty()) {
        auto& r = runs.back();
        if (r.style == styles[i] && r.face == faces[i] && r.level == levels[i] && text[i] != OBJECT_CHAR &&
            text[r.begin] != OBJECT_CHAR) {
          r.end = i + 1;
          continue;
        }
      }
      runs.push_back({i, i + 1, styles[i], faces[i], levels[i]});
    }
    return runs;
  }

  std::vector<ShapedGlyph> ShapeOne(const std::u32string& text, const ShapeRange& run) const {
    if (!run.face) return {};
    return TextShaper::ShapeRun(text, run.begin, run.end, *run.face, StyleOf(run.style).size,
                                run.level % 2 ? RunDirection::RTL : RunDirection::LTR, result.displayForm);
  }

  // Places one line, the characters from begin up to end. Runs are built and shaped again from the
  // line's own range, since a wrap can cut a measured run in two and visual order applies within a
  // single line.
  void EmitLine(const std::u32string& text, const std::vector<int>& styles, const std::vector<FontFace*>& faces,
                const std::vector<int>& levels, size_t begin, size_t end) {
    const int lineIndex = static_cast<int>(result.lineWidths.size());
    float maxSize = 0;
    for (size_t i = begin; i < end; ++i) maxSize = std::max(maxSize, StyleOf(styles[i]).size);
    // An empty line borrows its height from the character at its start, else from the first span,
    // or uses 32 when there are no spans.
    if (maxSize == 0) maxSize = spans.empty() ? 32.0f : StyleOf(styles.empty() ? 0 : styles[std::min(begin, styles.size() - 1)]).size;
    const FontFace& primary = fonts.Primary(false);
    // Both metrics are limited, so a font with very tall ones cannot push lines far apart. At size
    // 40 with ascent 1.1, descent -0.35 and spacing 1, the line is 58 pixels high and its baseline
    // lies 44 below its top.
    const float ascent = std::min(primary.Ascender(), 1.1f);
    const float descent = std::max(primary.Descender(), -0.35f);
    const float lineHeight = maxSize * (ascent - descent) * settings.lineSpacing;
    const float baseline = cursorY + maxSize * ascent;

    std::vector<ShapeRange> runs = Runs(text, styles, faces, levels, begin, end);
    std::vector<int> runLevels;
    for (const auto& r : runs) runLevels.push_back(r.level);
    float x = 0;
    const size_t firstGlyph = result.glyphs.size();
    // Only whole runs are reordered here; the glyphs inside a right-to-left run already come back
    // from shaping in visual order.
    for (size_t idx : TextShaper::VisualOrder(runLevels)) {
      const auto& run = runs[idx];
      const TextStyle& st = StyleOf(run.style);
      if (text[run.begin] == OBJECT_CHAR) {
        PlacedGlyph g;
        g.sprite = st.sprite;
        g.pixelSize = st.size;
        g.color = st.color;
        float s = SpriteSize(run.style);
        // The square reaches a little below the baseline: at size 50 its side is 55, with 44
        // pixels above and 11 below.
        g.spriteRect = {x, baseline - st.size * 0.88f, s, s};
        g.pen = {x, baseline};
        g.line = lineIndex;
        g.cluster = static_cast<uint32_t>(run.begin);
        result.glyphs.push_back(g);
        x += s + LetterSpacing(run.style);
        continue;
      }
      for (const ShapedGlyph& sg : ShapeOne(text, run)) {
        PlacedGlyph g;
        g.face = sg.face;
        g.glyph = sg.glyph;
        g.pixelSize = st.size;
        // Shaping offsets point up while layout y runs down, hence the minus.
        g.pen = {x + sg.offsetX, baseline - sg.offsetY};
        g.color = st.color;
        g.bold = st.bold;
        g.line = lineIndex;
        g.cluster = sg.cluster;
        // Glyph 0 means the face has no glyph for the character; a missing space is not counted
        // because nothing visible is lost.
        if (sg.glyph == 0 && !IsSpace(text[sg.cluster])) ++result.notdefCount;
        result.glyphs.push_back(g);
        x += sg.advance + LetterSpacing(run.style);
      }
    }
    (void)firstGlyph;
    result.lineWidths.push_back(x);
    lineTops.push_back(cursorY);
    cursorY += lineHeight;
  }

  // Shifts finished glyphs into the box; until now every line starts at x = 0 and the first at y =
  // 0.
  void Align() {
    float widest = 0;
    for (float w : result.lineWidths) widest = std::max(widest, w);
    // Without a box width the widest line serves as the box, so that line itself does not move.
    const float boxW = settings.width > 0 ? settings.width : widest;
    const float totalH = cursorY;
    float offsetY = 0;
    if (settings.height > 0) {
      // Text taller than the box gets a negative offset and sticks out equally at both ends: 120
      // in a box of 100 starts at -10.
      if (settings.alignV == TextAlignV::Middle) offsetY = (settings.height - totalH) * 0.5f;
      if (settings.alignV == TextAlignV::Bottom) offsetY = settings.height - totalH;
    }
    std::vector<float> offsetX(result.lineWidths.size(), 0.0f);
    for (size_t l = 0; l < offsetX.size(); ++l) {
      float free = boxW - result.lineWidths[l];
      if (settings.alignH == TextAlignH::Center) offsetX[l] = free * 0.5f;
      if (settings.alignH == TextAlignH::Right) offsetX[l] = free;
    }
    for (PlacedGlyph& g : result.glyphs) {
      glm::vec2 d(offsetX[static_cast<size_t>(g.line)], offsetY);
      g.pen += d;
      g.spriteRect.x += d.x;
      g.spriteRect.y += d.y;
    }
    // The block's left edge is that of the line starting furthest left, which for centred or
    // right-aligned text is the widest one.
    float minX = boxW;
    for (size_t l = 0; l < offsetX.size(); ++l) minX = std::min(minX, offsetX[l]);
    result.contentSize = {widest, totalH};
    result.contentOrigin = {offsetX.empty() ? 0.0f : minX, offsetY};
  }

  // These three are borrowed from the caller and must outlive the Layouter.
  const std::vector<TextSpan>& spans;
  const FontSet& fonts;
  const TextLayoutSettings& settings;
  TextLayoutResult result;
  // Top of the next line, and the total text height once every line is out.
  float cursorY = 0;
  std::vector<float> lineTops;
};

}  // namespace

// Uses a new Layouter for each call, because the result and cursor build up during a run and are
// not reset.
TextLayoutResult LayoutText(const std::vector<TextSpan>& spans, const FontSet& fonts,
                            const TextLayoutSettings& settings) {
  return Layouter(spans, fonts, settings).Run();
}

}  // namespace engine
