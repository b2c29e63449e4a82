/*
 * Renders glyphs with FreeType the first time they are asked for and packs their coverage into one
 * shared texture, so later requests are a map lookup. Get asks Place for a free rectangle; Place
 * fills shelves from left to right and doubles the texture height when a shelf no longer fits.
 * When Place refuses, Get empties the atlas through Reset and tries once more, and the generation
 * number tells holders of older entries that theirs are gone.
 */
#include "engine/text/GlyphAtlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <vector>

namespace engine {

namespace {
constexpr int PADDING = 1;
}

GlyphAtlas::GlyphAtlas(int w, int h, int maxH) : width(w), height(h), maxHeight(maxH) {
  texture = Texture::Create(width, height, TextureFormat::R8,
                            std::vector<uint8_t>(static_cast<size_t>(width) * height, 0));
  texture->name = "glyph atlas";
}

void GlyphAtlas::Reset() {
  glyphs.clear();
  shelfX = shelfY = shelfH = 0;
  std::fill(texture->MutablePixels().begin(), texture->MutablePixels().end(), 0);
  ++generation;
}

bool GlyphAtlas::Place(int w, int h, int& x, int& y) {
  if (w + PADDING > width) return false;
  // The glyph does not fit in the rest of this shelf, so a new one opens below the tallest glyph
  // placed so far.
  if (shelfX + w + PADDING > width) {
    shelfY += shelfH;
    shelfX = 0;
    shelfH = 0;
  }
  if (shelfY + h + PADDING > height) {
    if (height * 2 > maxHeight) return false;
    // Grow downwards: rows already placed keep their uv in pixels, so rescale stored v.
    std::vector<uint8_t> grown(static_cast<size_t>(width) * height * 2, 0);
    // The width stays the same, so a straight copy keeps each pixel at its x and y.
    std::copy(texture->Pixels().begin(), texture->Pixels().end(), grown.begin());
    // A glyph at y = 512 had v = 0.5 at height 1024 and needs 0.25 at 2048.
    for (auto& [key, g] : glyphs) {
      g.uv0.y *= 0.5f;
      g.uv1.y *= 0.5f;
    }
    height *= 2;
    texture->UpdatePixels(std::move(grown), width, height);
    if (shelfY + h + PADDING > height) return false;
  }
  x = shelfX;
  y = shelfY;
  shelfX += w + PADDING;
  shelfH = std::max(shelfH, h + PADDING);
  return true;
}

const AtlasGlyph& GlyphAtlas::Get(FontFace& face, uint32_t glyph, float pixelSize, bool bold) {
  const int px = std::max(1, static_cast<int>(std::lround(pixelSize)));
  // The key holds this flag rather than `bold`, so a face that is already bold shares one entry
  // for both requests.
  const bool embolden = bold && !face.IsBold();
  auto key = std::make_tuple(face.Id(), glyph, px, embolden);
  auto it = glyphs.find(key);
  if (it != glyphs.end()) return it->second;

  AtlasGlyph out;
  FT_Face ft = face.Face();
  FT_Set_Pixel_Sizes(ft, 0, static_cast<FT_UInt>(px));
  if (FT_Load_Glyph(ft, glyph, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0) {
    if (embolden && ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
      FT_Outline_Embolden(&ft->glyph->outline, px * 2);  // 26.6 units: px/32 of a pixel per side
    if (FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL) == 0) {
      const FT_Bitmap& bm = ft->glyph->bitmap;
      const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
      out.bearing = {static_cast<float>(ft->glyph->bitmap_left), static_cast<float>(ft->glyph->bitmap_top)};
      out.size = {static_cast<float>(w), static_cast<float>(h)};
      int x = 0, y = 0;
      if (w > 0 && h > 0) {
        if (!Place(w, h, x, y)) {
          Reset();
          key = std::make_tuple(face.Id(), glyph, px, embolden);
          if (!Place(w, h, x, y)) return glyphs[key] = out;  // larger than the whole atlas: draw nothing
        }
        auto& pixels = texture->MutablePixels();
        // Rows in the FreeType bitmap are `pitch` bytes apart, which can be more than its width.
        for (int row = 0; row < h; ++row)
          for (int col = 0; col < w; ++col)
            pixels[static_cast<size_t>(y + row) * width + x + col] = bm.buffer[row * bm.pitch + col];
        out.uv0 = {static_cast<float>(x) / width, static_cast<float>(y) / height};
        out.uv1 = {static_cast<float>(x + w) / width, static_cast<float>(y + h) / height};
        out.empty = false;
      }
    }
  }
  // Failed and inkless glyphs are stored too, with `empty` still true, so they are not rendered
  // again on each request.
  return glyphs[key] = out;
}

}  // namespace engine
