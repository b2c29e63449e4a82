/*
 * Draws a filled or outlined rounded panel by stretching a 128-pixel disc or ring texture over a
 * three by three grid in screen space. Corner pieces take the texture's quarters, while the edges
 * and the middle stretch its centre lines. The textures are white, so the gradient comes wholly
 * from the colours given to each quad, and they are shared by all instances.
 */
#include "ui/RoundedImage.h"

#include <algorithm>
#include <cmath>

#include "engine/render/UiPainter.h"
#include "engine/ui/RectTransform.h"

namespace jamgrid::ui {

namespace {
constexpr int DISC = 128;
std::shared_ptr<engine::Texture> MakeDisc(float ringWidth) {
  std::vector<uint8_t> px(static_cast<size_t>(DISC * DISC * 4));
  const float r = DISC / 2.0f;
  for (int y = 0; y < DISC; ++y)
    for (int x = 0; x < DISC; ++x) {
      const float dx = x + 0.5f - r, dy = y + 0.5f - r;
      const float d = std::sqrt(dx * dx + dy * dy);
      // Coverage fades over the last pixel of the radius, measured from pixel centres, which
      // smooths the rim. At x = 127, y = 64 the distance is about 63.5, so alpha is about 0.5 and
      // is stored as 127.
      float a = std::clamp(r - d, 0.0f, 1.0f);
      if (ringWidth > 0) a *= std::clamp(d - (r - ringWidth), 0.0f, 1.0f);
      const size_t i = static_cast<size_t>((y * DISC + x) * 4);
      px[i] = px[i + 1] = px[i + 2] = 255;
      px[i + 3] = static_cast<uint8_t>(std::lround(a * 255));
    }
  return engine::Texture::Create(DISC, DISC, engine::TextureFormat::RGBA8, std::move(px), true);
}
}  // namespace

std::shared_ptr<engine::Texture> DiscTexture() {
  static std::shared_ptr<engine::Texture> disc = MakeDisc(0);
  return disc;
}

void RoundedImage::Paint(engine::UiPainter& painter, float alpha) {
  engine::RectTransform* rt = Rect();
  if (!rt) return;
  glm::vec2 c[4];
  rt->CanvasCorners(c);
  const engine::Rect local = rt->LocalRect();
  if (local.Width <= 0 || local.Height <= 0) return;
  glm::vec4 from = Color * From, to = Color * To;
  from.a *= alpha;
  to.a *= alpha;
  // Skipped only when both ends are transparent, since a gradient may fade to nothing at one end.
  if (from.a <= 0 && to.a <= 0) return;

  // Work in screen pixels: corners give the element's axes (it may be scaled or turned).
  glm::vec2 s[4];
  rt->ScreenCorners(s);
  const glm::vec2 origin = s[0];
  const glm::vec2 ax = s[1] - s[0];  // full width vector
  const glm::vec2 ay = s[3] - s[0];  // full height vector
  const float w = glm::length(ax), h = glm::length(ay);
  if (w < 0.5f || h < 0.5f) return;
  const float scale = w / local.Width;
  // Radius 200 on a 420 by 130 panel at scale 1 becomes 65, a pill. Then fy is 0, 0.5, 0.5, 1, and
  // the middle row has no height and is dropped below.
  const float r = std::min(Radius * scale, std::min(w, h) * 0.5f);
  const float fx[4] = {0, r / w, 1 - r / w, 1};
  const float fy[4] = {0, r / h, 1 - r / h, 1};
  const float uv[4] = {0, 0.5f, 0.5f, 1};
  static std::shared_ptr<engine::Texture> ring;
  std::shared_ptr<engine::Texture> tex = DiscTexture();
  if (Outline > 0) {
    // Rings of the outline width, cached by the last width asked for.
    static float ringWidth = -1;
    // The disc's 64-texel radius covers r pixels, so the width is converted by that ratio: an
    // outline of 9 with r = 79 at scale 1 needs about 7.3 texels.
    const float widthTexels = std::clamp(Outline * scale / std::max(r, 1.0f) * (DISC / 2.0f), 1.0f, DISC / 2.0f);
    if (!ring || std::fabs(ringWidth - widthTexels) > 0.5f) {
      ring = MakeDisc(widthTexels);
      ringWidth = widthTexels;
    }
    tex = ring;
  }
  auto colorAt = [&](float f) { return from + (to - from) * f; };
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      // The middle of an outline is hollow.
      if (Outline > 0 && i == 1 && j == 1) continue;
      const float x0 = fx[i], x1 = fx[i + 1], y0 = fy[j], y1 = fy[j + 1];
      if (x1 - x0 <= 0 || y1 - y0 <= 0) continue;
      const glm::vec2 q[4] = {origin + ax * x0 + ay * y0, origin + ax * x1 + ay * y0, origin + ax * x1 + ay * y1,
                              origin + ax * x0 + ay * y1};
      const glm::vec2 uvs[4] = {{uv[i], uv[j]}, {uv[i + 1], uv[j]}, {uv[i + 1], uv[j + 1]}, {uv[i], uv[j + 1]}};
      if (!Horizontal) {
        // Vertical gradient: From at the top (y = 1).
        painter.TexturedQuad(q, uvs, colorAt(1 - y1), colorAt(1 - y0), tex, false);
      } else {
        // Horizontal gradient: split the piece into strips of constant colour.
        const int strips = i == 1 ? 16 : 1;
        for (int k = 0; k < strips; ++k) {
          const float a0 = x0 + (x1 - x0) * k / strips, a1 = x0 + (x1 - x0) * (k + 1) / strips;
          const float u0 = uv[i] + (uv[i + 1] - uv[i]) * k / strips, u1 = uv[i] + (uv[i + 1] - uv[i]) * (k + 1) / strips;
          const glm::vec2 qq[4] = {origin + ax * a0 + ay * y0, origin + ax * a1 + ay * y0, origin + ax * a1 + ay * y1,
                                   origin + ax * a0 + ay * y1};
          const glm::vec2 uu[4] = {{u0, uv[j]}, {u1, uv[j]}, {u1, uv[j + 1]}, {u0, uv[j + 1]}};
          const glm::vec4 col = colorAt((a0 + a1) * 0.5f);
          painter.TexturedQuad(qq, uu, col, col, tex, false);
        }
      }
    }
  (void)c;
}

}  // namespace jamgrid::ui
