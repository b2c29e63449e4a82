#pragma once
// Batches interface quads (images, gradients, glyphs) in screen pixels, y up from the bottom-left,
// and draws them in the order they were added.
#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/text/TextLayout.h"

namespace engine {

class ShaderLibrary;

class UiPainter {
 public:
  // The glyph atlas starts at atlasWidth × atlasHeight and grows downwards as needed.
  explicit UiPainter(int atlasWidth = 1024, int atlasHeight = 1024);
  // Starts a frame for a screen of this size.
  void Begin(int width, int height);
  // A rectangle (x, y = bottom-left) with a vertical two-colour gradient; `texture` may be null
  // (white). uv0/uv1 pick the part of the texture (uv1 at the top-right).
  void Rect(glm::vec4 rect, glm::vec4 topColor, glm::vec4 bottomColor, std::shared_ptr<Texture> texture = nullptr,
            glm::vec2 uv0 = {0, 0}, glm::vec2 uv1 = {1, 1});
  // A rotated rectangle: `corners` bottom-left, bottom-right, top-right, top-left.
  void Quad(const glm::vec2 corners[4], glm::vec4 topColor, glm::vec4 bottomColor,
            std::shared_ptr<Texture> texture = nullptr, glm::vec2 uv0 = {0, 0}, glm::vec2 uv1 = {1, 1});
  // Laid-out text whose box has its top-left corner at `topLeft` (screen pixels, y up). `alpha`
  // multiplies every glyph. Sprites are looked up through `spriteLookup` (may be empty).
  using SpriteLookup = std::function<std::shared_ptr<Texture>(const std::string&)>;
  void Text(const TextLayoutResult& layout, glm::vec2 topLeft, float alpha, const SpriteLookup& spriteLookup = {});
  // A glyph or image quad with its own texture coordinates (corners and uvs bottom-left,
  // bottom-right, top-right, top-left); `coverage` draws a glyph-atlas coverage texture.
  void TexturedQuad(const glm::vec2 corners[4], const glm::vec2 uvs[4], glm::vec4 topColor, glm::vec4 bottomColor,
                    const std::shared_ptr<Texture>& texture, bool coverage);
  // Drawing after PushClip is cut to the rectangle (pixels, x, y = bottom-left, w, h), intersected
  // with the clip already in force; PopClip restores the previous one.
  void PushClip(glm::vec4 rect);
  void PopClip();
  // The clip in force: a rectangle in pixels, or a negative width when there is none.
  glm::vec4 CurrentClip() const { return clips.empty() ? glm::vec4(0, 0, -1, -1) : clips.back(); }
  // Says that the quad just added is opaque and fills the screen (a full backdrop): what was
  // painted before it is dropped, and the renderer need not draw the 3D picture underneath.
  // Ignored when the last quad was clipped away or does not reach every edge.
  void CoverScreen();
  bool ScreenCovered() const { return covered; }
  // Draws everything added since Begin; with a `scissor` (x, y, w, h in pixels; negative w: none)
  // only inside it, for a frame that redraws just the part that changed.
  void Flush(ShaderLibrary& shaders, glm::ivec4 scissor = {0, 0, -1, -1});

  // What one quad shows and where (x0, y0, x1, y1 in pixels, its clip applied), so a renderer can
  // tell which part of the screen the interface changed in since the last frame.
  struct QuadPrint {
    uint64_t hash = 0;
    glm::vec4 bounds{0};
  };
  std::vector<QuadPrint> QuadPrints() const;

  GlyphAtlas& Atlas() { return atlas; }
  // A hash of everything added since Begin (quads, textures and their revisions, clips): equal
  // for two frames whose interface looks the same.
  uint64_t Fingerprint() const;
  int QuadCount() const { return quads; }

 private:
  struct Batch {
    std::shared_ptr<Texture> texture;
    int mode = 0;
    size_t firstIndex = 0;
    size_t indexCount = 0;
    glm::vec4 clip{0, 0, -1, -1};
  };
  std::vector<glm::vec4> clips;
  // Vertices that sample the glyph atlas. Their v is kept in atlas rows until Flush, because the
  // atlas may grow (and so rescale every v) while later labels of the same frame rasterize.
  std::vector<uint32_t> atlasVertices;
  void Push(const glm::vec2 c[4], const glm::vec2 uv[4], glm::vec4 top, glm::vec4 bottom,
            const std::shared_ptr<Texture>& texture, int mode);
  GlyphAtlas atlas;
  std::shared_ptr<Texture> white;
  Mesh mesh;
  std::vector<Batch> batches;
  int width = 0, height = 0;
  int quads = 0;
  bool covered = false;
  bool flushed = false;
  bool lastQuadAdded = false;
};

}  // namespace engine
