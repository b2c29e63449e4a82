/*
 * Collects one frame's interface as a single mesh of four-cornered quads and draws it with at most
 * one call per batch. Rect, Quad, TexturedQuad and Text all end in Push, which starts a new batch
 * wherever texture, mode or clip changes, so the order of adding stays the order of painting. A
 * frame runs Begin, then the adding calls, then Flush, which may be repeated for other scissor
 * boxes. Once Flush has run, Begin must come before anything new is added, because the flushed
 * flag keeps later vertices from being converted.
 */
#include "engine/render/UiPainter.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/FrameHash.h"
#include "engine/render/GL.h"
#include "engine/render/ShaderLibrary.h"

namespace engine {

UiPainter::UiPainter(int atlasWidth, int atlasHeight) : atlas(atlasWidth, atlasHeight), white(Texture::White()) {}

void UiPainter::Begin(int w, int h) {
  width = w;
  height = h;
  mesh.vertices.clear();
  mesh.uv.clear();
  mesh.colors.clear();
  mesh.normals.clear();
  mesh.triangles.clear();
  batches.clear();
  clips.clear();
  atlasVertices.clear();
  quads = 0;
  flushed = false;
  covered = false;
  lastQuadAdded = false;
}

void UiPainter::PushClip(glm::vec4 r) {
  if (!clips.empty()) {
    const glm::vec4 c = clips.back();
    const float x0 = std::max(r.x, c.x), y0 = std::max(r.y, c.y);
    const float x1 = std::min(r.x + r.z, c.x + c.z), y1 = std::min(r.y + r.w, c.y + c.w);
    // Rectangles that do not meet give a size of 0, not a negative one, since a negative width
    // means no clip at all. {0, 0, 100, 50} cut by {80, 40, 50, 50} leaves {80, 40, 20, 10}.
    r = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
  }
  clips.push_back(r);
}

void UiPainter::PopClip() {
  if (!clips.empty()) clips.pop_back();
}

void UiPainter::TexturedQuad(const glm::vec2 corners[4], const glm::vec2 uvs[4], glm::vec4 top, glm::vec4 bottom,
                             const std::shared_ptr<Texture>& texture, bool coverage) {
  Push(corners, uvs, top, bottom, texture, coverage ? 1 : 0);
}

void UiPainter::Push(const glm::vec2 c[4], const glm::vec2 uv[4], glm::vec4 top, glm::vec4 bottom,
                     const std::shared_ptr<Texture>& texture, int mode) {
  const std::shared_ptr<Texture>& tex = texture ? texture : white;
  const glm::vec4 clip = CurrentClip();
  // Cleared before the early return, so that CoverScreen after a clipped quad does not take the
  // quad before it for the backdrop.
  lastQuadAdded = false;
  if (clip.z == 0 || clip.w == 0) return;  // clipped away entirely
  if (batches.empty() || batches.back().texture != tex || batches.back().mode != mode || batches.back().clip != clip)
    batches.push_back({tex, mode, mesh.triangles.size(), 0, clip});
  const uint32_t base = static_cast<uint32_t>(mesh.vertices.size());
  const bool fromAtlas = tex == atlas.GetTexture();
  const float rows = static_cast<float>(atlas.GetTexture()->Height());
  for (int k = 0; k < 4; ++k) {
    mesh.vertices.emplace_back(c[k], 0.0f);
    if (fromAtlas) {
      atlasVertices.push_back(base + static_cast<uint32_t>(k));
      // Stored as a row of the atlas instead of a fraction: v 0.25 of 1024 rows is row 256, and if
      // the atlas has 2048 rows by Flush, that becomes 0.125, still row 256.
      mesh.uv.emplace_back(uv[k].x, uv[k].y * rows);
    } else {
      mesh.uv.push_back(uv[k]);
    }
    mesh.colors.push_back(k < 2 ? bottom : top);
  }
  // Two triangles share the diagonal from the first corner to the third. CoverScreen and
  // QuadPrints rely on exactly four vertices and six indices per quad.
  mesh.triangles.insert(mesh.triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  batches.back().indexCount += 6;
  ++quads;
  lastQuadAdded = true;
}

void UiPainter::CoverScreen() {
  if (!lastQuadAdded || mesh.vertices.size() < 4) return;
  const size_t first = mesh.vertices.size() - 4;
  float x0 = mesh.vertices[first].x, x1 = x0, y0 = mesh.vertices[first].y, y1 = y0;
  for (size_t i = first; i < mesh.vertices.size(); ++i) {
    x0 = std::min(x0, mesh.vertices[i].x);
    x1 = std::max(x1, mesh.vertices[i].x);
    y0 = std::min(y0, mesh.vertices[i].y);
    y1 = std::max(y1, mesh.vertices[i].y);
  }
  // Axis-aligned (a turned quad would leave corners uncovered) and reaching every edge.
  for (size_t i = first; i < mesh.vertices.size(); ++i) {
    const glm::vec3 v = mesh.vertices[i];
    if ((v.x != x0 && v.x != x1) || (v.y != y0 && v.y != y1)) return;
  }
  const glm::vec4 clip = batches.back().clip;
  // Half a pixel of slack allows for rounding: on a screen 1920 wide the right edge has to reach
  // 1919.5.
  if (x0 > 0.5f || y0 > 0.5f || x1 < width - 0.5f || y1 < height - 0.5f) return;
  if (clip.z >= 0 && (clip.x > 0.5f || clip.y > 0.5f || clip.x + clip.z < width - 0.5f || clip.y + clip.w < height - 0.5f))
    return;
  covered = true;
  if (first == 0) return;
  // The backdrop's four vertices move to the front, so indices, atlas entries and batch are all
  // rebased: with first at 40, atlas vertex 42 becomes 2, and entries below 40 go.
  mesh.vertices.erase(mesh.vertices.begin(), mesh.vertices.begin() + static_cast<std::ptrdiff_t>(first));
  mesh.uv.erase(mesh.uv.begin(), mesh.uv.begin() + static_cast<std::ptrdiff_t>(first));
  mesh.colors.erase(mesh.colors.begin(), mesh.colors.begin() + static_cast<std::ptrdiff_t>(first));
  mesh.triangles = {0, 1, 2, 0, 2, 3};
  std::vector<uint32_t> kept;
  for (uint32_t i : atlasVertices)
    if (i >= first) kept.push_back(i - static_cast<uint32_t>(first));
  atlasVertices = std::move(kept);
  Batch last = batches.back();
  last.firstIndex = 0;
  last.indexCount = 6;
  batches = {last};
  quads = 1;
}

void UiPainter::Rect(glm::vec4 r, glm::vec4 top, glm::vec4 bottom, std::shared_ptr<Texture> texture, glm::vec2 uv0,
                     glm::vec2 uv1) {
  const glm::vec2 c[4] = {{r.x, r.y}, {r.x + r.z, r.y}, {r.x + r.z, r.y + r.w}, {r.x, r.y + r.w}};
  Quad(c, top, bottom, std::move(texture), uv0, uv1);
}

void UiPainter::Quad(const glm::vec2 corners[4], glm::vec4 top, glm::vec4 bottom, std::shared_ptr<Texture> texture,
                     glm::vec2 uv0, glm::vec2 uv1) {
  const glm::vec2 uv[4] = {{uv0.x, uv0.y}, {uv1.x, uv0.y}, {uv1.x, uv1.y}, {uv0.x, uv1.y}};
  Push(corners, uv, top, bottom, texture, 0);
}

void UiPainter::Text(const TextLayoutResult& layout, glm::vec2 topLeft, float alpha, const SpriteLookup& sprites) {
  auto atlasTexture = atlas.GetTexture();
  for (const PlacedGlyph& g : layout.glyphs) {
    glm::vec4 color = g.color;
    color.a *= alpha;
    if (!g.sprite.empty()) {
      std::shared_ptr<Texture> tex = sprites ? sprites(g.sprite) : nullptr;
      glm::vec4 r = g.spriteRect;
      // Sprite boxes are measured downwards from the top of the text: with topLeft.y 500, r.y 10
      // and a height of 20 the bottom edge lands at 470. The image keeps its own colours and takes
      // only the alpha of the text.
      Rect({topLeft.x + r.x, topLeft.y - r.y - r.w, r.z, r.w}, glm::vec4(1, 1, 1, color.a), glm::vec4(1, 1, 1, color.a),
           tex ? tex : white);
      continue;
    }
    if (!g.face) continue;
    const AtlasGlyph& ag = atlas.Get(*g.face, g.glyph, g.pixelSize, g.bold);
    if (ag.empty) continue;
    // Pen is y-down inside the box; the screen is y-up.
    float left = topLeft.x + g.pen.x + ag.bearing.x;
    float top = topLeft.y - g.pen.y + ag.bearing.y;
    const glm::vec2 c[4] = {{left, top - ag.size.y}, {left + ag.size.x, top - ag.size.y}, {left + ag.size.x, top},
                            {left, top}};
    // uv0 belongs to the glyph's top and uv1 to its bottom, so the v values swap to match corners
    // listed from the bottom up.
    const glm::vec2 uv[4] = {{ag.uv0.x, ag.uv1.y}, {ag.uv1.x, ag.uv1.y}, {ag.uv1.x, ag.uv0.y}, {ag.uv0.x, ag.uv0.y}};
    Push(c, uv, color, color, atlasTexture, 1);
  }
}

// Flush rewrites the atlas v values and empties atlasVertices, both hashed here, so results are
// comparable only when taken at the same stage of a frame. indexCount is left out because batches
// lie end to end and the next firstIndex marks where one stops.
uint64_t UiPainter::Fingerprint() const {
  FrameHash h;
  h.Value(width);
  h.Value(height);
  h.Array(mesh.vertices);
  h.Array(mesh.uv);
  h.Array(mesh.colors);
  h.Array(atlasVertices);
  for (const Batch& b : batches) {
    h.Value(b.texture.get());
    h.Value(b.texture ? b.texture->Revision() : 0);
    h.Value(b.mode);
    h.Value(b.firstIndex);
    h.Value(b.clip);
  }
  return h.Result();
}

std::vector<UiPainter::QuadPrint> UiPainter::QuadPrints() const {
  std::vector<QuadPrint> prints;
  prints.reserve(static_cast<size_t>(quads));
  for (const Batch& b : batches) {
    // Quads are pushed four vertices and six indices at a time, so index 6q is quad q's first.
    for (size_t i = b.firstIndex; i < b.firstIndex + b.indexCount; i += 6) {
      // Quad 3 starts at index 18, and 18 / 6 * 4 gives its first vertex, 12.
      const size_t v = i / 6 * 4;
      if (v + 4 > mesh.vertices.size()) break;
      FrameHash h;
      glm::vec2 lo(mesh.vertices[v]), hi(lo);
      for (size_t k = v; k < v + 4; ++k) {
        h.Value(mesh.vertices[k]);
        h.Value(mesh.uv[k]);
        h.Value(mesh.colors[k]);
        lo = glm::min(lo, glm::vec2(mesh.vertices[k]));
        hi = glm::max(hi, glm::vec2(mesh.vertices[k]));
      }
      h.Value(b.texture.get());
      h.Value(b.texture ? b.texture->Revision() : 0);
      h.Value(b.mode);
      h.Value(b.clip);
      if (b.clip.z >= 0) {
        lo = glm::max(lo, glm::vec2(b.clip.x, b.clip.y));
        hi = glm::min(hi, glm::vec2(b.clip.x + b.clip.z, b.clip.y + b.clip.w));
        // A quad wholly outside its clip collapses to an empty box in place of an inverted one: x
        // from 0 to 10 under a clip starting at 20 gives 20 to 20.
        hi = glm::max(hi, lo);
      }
      prints.push_back({h.Result(), glm::vec4(lo, hi)});
    }
  }
  return prints;
}

void UiPainter::Flush(ShaderLibrary& shaders, glm::ivec4 scissor) {
  if (batches.empty()) return;
  // If the atlas started afresh in the middle of this frame, glyphs pushed before that point show
  // wrong pixels for one frame; they are rasterized again on the next.
  // Drawn again in another part of the same frame: the mesh is uploaded already.
  if (!flushed) {
    const float rows = static_cast<float>(atlas.GetTexture()->Height());
    // Turns rows into fractions of the height the atlas has now. The list is emptied afterwards so
    // that a second Flush cannot divide again.
    for (uint32_t i : atlasVertices) mesh.uv[i].y /= rows;
    atlasVertices.clear();
    mesh.MarkChanged();
    flushed = true;
  }
  Shader& sh = shaders.Get("UI");
  sh.Use();
  glm::mat4 proj = glm::ortho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height), -1.0f, 1.0f);
  glUniformMatrix4fv(sh.Uniform("uProjection"), 1, GL_FALSE, glm::value_ptr(proj));
  glUniform1i(sh.Uniform("uTex"), 0);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha is added with a factor of one so that a half-transparent quad leaves an opaque target
  // opaque: 0.5 + 0.5 × 1 is 1, where the colour factors would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // One upload, then one draw per batch.
  mesh.Bind();
  for (const Batch& b : batches) {
    glm::ivec4 box = scissor;
    if (b.clip.z >= 0) {
      const glm::ivec4 clip(static_cast<int>(std::floor(b.clip.x)), static_cast<int>(std::floor(b.clip.y)),
                            static_cast<int>(std::ceil(b.clip.z)), static_cast<int>(std::ceil(b.clip.w)));
      if (box.z < 0) {
        box = clip;
      } else {
        const int x0 = std::max(box.x, clip.x), y0 = std::max(box.y, clip.y);
        const int x1 = std::min(box.x + box.z, clip.x + clip.z), y1 = std::min(box.y + box.w, clip.y + clip.w);
        box = {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
      }
    }
    // A negative width means that neither the scissor nor a clip applies and the batch may draw
    // anywhere; an empty box shows nothing, so its batch is skipped.
    if (box.z >= 0) {
      if (box.z == 0 || box.w == 0) continue;
      glEnable(GL_SCISSOR_TEST);
      glScissor(box.x, box.y, box.z, box.w);
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    b.texture->Bind(0);
    glUniform1i(sh.Uniform("uMode"), b.mode);
    // The last argument is an offset in bytes into the bound index buffer: index 6 lies at byte
    // 24.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(b.firstIndex * sizeof(uint32_t)));
  }
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
}

}  // namespace engine
