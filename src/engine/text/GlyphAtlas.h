#pragma once
// Glyph bitmaps packed into one coverage texture (shelf packing). The atlas grows when full and
// starts afresh when it would pass its size limit; the renderer re-uploads it when it changed.
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>

#include <glm/glm.hpp>

#include "engine/render/Texture.h"
#include "engine/text/FontLibrary.h"

namespace engine {

struct AtlasGlyph {
  glm::vec2 uv0{0.0f}, uv1{0.0f};  // texture rectangle (uv1 beyond uv0); v runs down the bitmap rows
  glm::vec2 size{0.0f};            // bitmap size in pixels
  glm::vec2 bearing{0.0f};         // left and top of the bitmap from the pen, pixels (top up)
  bool empty = true;               // a space or a glyph without ink
};

class GlyphAtlas {
 public:
  explicit GlyphAtlas(int width = 1024, int height = 1024, int maxHeight = 4096);

  // Renders the glyph on first use. Sizes are rounded to whole pixels; bold faces that lack a
  // real bold cut are emboldened.
  const AtlasGlyph& Get(FontFace& face, uint32_t glyph, float pixelSize, bool bold = false);

  std::shared_ptr<Texture> GetTexture() const { return texture; }
  int GlyphCount() const { return static_cast<int>(glyphs.size()); }
  // Bumped whenever existing entries were dropped (the atlas started afresh).
  int Generation() const { return generation; }

 private:
  bool Place(int w, int h, int& x, int& y);
  void Reset();
  std::shared_ptr<Texture> texture;
  int width, height, maxHeight;
  int shelfX = 0, shelfY = 0, shelfH = 0;
  int generation = 0;
  std::map<std::tuple<int, uint32_t, int, bool>, AtlasGlyph> glyphs;
};

}  // namespace engine
