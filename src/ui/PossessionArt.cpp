#include "ui/PossessionArt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"
#include "player/CollectionManager.h"
#include "player/SkinCollection.h"
#include "scene/ModelVectors.h"

namespace jamgrid::ui {

namespace {

using glm::vec2;
using glm::vec4;

// Colour of a point in [-1, 1]² (y up); alpha 0 where nothing is drawn.
using Painter = std::function<vec4(vec2)>;

std::vector<uint8_t> Pixels(int size, const Painter& paint) {
  std::vector<uint8_t> px(static_cast<size_t>(size * size * 4));
  constexpr int SS = 3;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      vec4 sum(0);
      for (int sy = 0; sy < SS; ++sy)
        for (int sx = 0; sx < SS; ++sx) {
          const vec2 p(((x + (sx + 0.5f) / SS) / size) * 2 - 1, ((y + (sy + 0.5f) / SS) / size) * 2 - 1);
          vec4 c = paint(p);
          sum += vec4(glm::vec3(c) * c.a, c.a);
        }
      sum /= float(SS * SS);
      const glm::vec3 rgb = sum.a > 0 ? glm::vec3(sum) / sum.a : glm::vec3(0);
      const size_t i = static_cast<size_t>((y * size + x) * 4);
      for (int k = 0; k < 3; ++k) px[i + k] = static_cast<uint8_t>(std::clamp(rgb[k], 0.0f, 1.0f) * 255 + 0.5f);
      px[i + 3] = static_cast<uint8_t>(std::clamp(sum.a, 0.0f, 1.0f) * 255 + 0.5f);
    }
  return px;
}

// Drawn on a thread of its own (the painter is the thread's own copy): start-up goes on meanwhile.
std::shared_ptr<engine::Texture> Rasterize(int size, const Painter& paint) {
  return engine::Texture::CreateAsync(size, size, engine::TextureFormat::RGBA8, [size, paint] { return Pixels(size, paint); },
                                      true);
}

using Quad = std::array<vec2, 4>;

bool InPolygon(vec2 p, const Quad& pts) {
  bool in = false;
  for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
    if (((pts[i].y > p.y) != (pts[j].y > p.y)) &&
        (p.x < (pts[j].x - pts[i].x) * (p.y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x))
      in = !in;
  }
  return in;
}

bool InRoundedBox(vec2 p, vec2 lo, vec2 hi, float r) {
  const vec2 c = glm::clamp(p, lo + r, hi - r);
  return glm::length(p - c) <= r && p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y;
}

vec4 Shade(vec4 c, float f) { return {glm::min(glm::vec3(c) * f, glm::vec3(1)), c.a}; }
vec4 Over(vec4 top, vec4 under) {
  const float a = top.a + under.a * (1 - top.a);
  if (a <= 0) return vec4(0);
  return {(glm::vec3(top) * top.a + glm::vec3(under) * under.a * (1 - top.a)) / a, a};
}

// A coin: a rim, a face and a raised inner ring.
Painter Coin(vec4 rim, vec4 face, vec4 mark) {
  return [=](vec2 p) {
    const float d = glm::length(p);
    if (d > 0.92f) return vec4(0);
    if (d > 0.78f) return rim;
    if (d > 0.5f && d < 0.6f) return mark;
    // A soft light from the upper left.
    const float light = 1.0f + 0.18f * glm::dot(p, glm::normalize(vec2(-1, 1)));
    return Shade(face, light);
  };
}

// The gift box as a white shape (the screens tint it): box, lid and bow, the ribbon left open.
Painter GiftShape() {
  return [](vec2 p) {
    const bool ribbonGap = std::abs(p.x) < 0.12f && p.y < 0.32f;
    const bool box = InRoundedBox(p, {-0.66f, -0.85f}, {0.66f, 0.12f}, 0.08f);
    const bool lid = InRoundedBox(p, {-0.8f, 0.14f}, {0.8f, 0.42f}, 0.07f);
    const bool lidGap = p.y > 0.12f && p.y < 0.16f;
    const auto loop = [&](float cx) {
      const vec2 q = (p - vec2(cx, 0.62f)) / vec2(0.3f, 0.18f);
      const float d = glm::length(q);
      return d <= 1.0f && d >= 0.45f;
    };
    const bool bow = loop(-0.28f) || loop(0.28f) || glm::length(p - vec2(0, 0.5f)) < 0.1f;
    if ((box || lid) && !ribbonGap && !lidGap) return vec4(1);
    if (bow) return vec4(1);
    return vec4(0);
  };
}

// The ribbon that fills the gaps of the gift shape.
Painter GiftRibbon() {
  return [](vec2 p) {
    const bool band = std::abs(p.x) < 0.12f && p.y > -0.85f && p.y < 0.42f;
    return band ? vec4(1) : vec4(0);
  };
}

// One isometric cube with its three faces; `c` the top colour, faces shaded by the material.
struct Cube {
  vec2 centre;
  float size;
  vec4 top, left, right;
};

// The block material's looks, read once per icon rather than compared by name per sample.
struct Finish {
  bool highlight = false;  // glossy and glass: a soft highlight on the top face
  bool sheen = false;      // metal: lighter towards the top of the sides
  bool matte = false;
};

vec4 PaintCube(vec2 p, const Cube& cube, const Finish& finish) {
  const vec2 q = (p - cube.centre) / cube.size;
  constexpr float w = 0.87f;
  // Called for every sample of every icon: the faces are built once, not allocated per sample.
  static const Quad topFace{{{0, 0}, {w, 0.5f}, {0, 1}, {-w, 0.5f}}};
  static const Quad leftFace{{{-w, 0.5f}, {0, 0}, {0, -1}, {-w, -0.5f}}};
  static const Quad rightFace{{{0, 0}, {w, 0.5f}, {w, -0.5f}, {0, -1}}};
  vec4 c(0);
  float along = 0;  // 0..1 down the face, for the metal's sheen
  if (InPolygon(q, topFace)) {
    c = cube.top;
    along = 0;
    if (finish.highlight) {
      // A soft highlight towards the back of the top face.
      const float h = glm::length((q - vec2(-0.2f, 0.62f)) / vec2(0.42f, 0.18f));
      if (h < 1) c = Over(vec4(1, 1, 1, 0.55f * (1 - h)), c);
    }
  } else if (InPolygon(q, leftFace)) {
    c = cube.left;
    along = (0.5f - q.y) / 1.5f;
  } else if (InPolygon(q, rightFace)) {
    c = cube.right;
    along = (0.5f - q.y) / 1.5f;
  } else {
    return vec4(0);
  }
  if (finish.sheen) c = Shade(c, 1.15f - 0.35f * along);
  if (finish.matte) c = Shade(c, 0.97f);
  // A thin darker edge keeps the faces apart.
  const float edge = std::min({std::abs(q.x), std::abs(std::abs(q.x) - w)});
  if (edge < 0.035f) c = Shade(c, 0.82f);
  return c;
}

}  // namespace

std::shared_ptr<engine::Texture> DrawSkinIcon(const SkinLook& look, int size) {
  const vec4 bgTop = ToVec(look.backgroundTopColor), bgBottom = ToVec(look.backgroundBottomColor);
  const auto color = [&](size_t i) {
    return look.blockColors.empty() ? vec4(0.8f, 0.8f, 0.8f, 1) : ToVec(look.blockColors[i % look.blockColors.size()]);
  };
  const std::string material = look.blockMaterial;
  const float sideDark = material == "metal" ? 0.72f : material == "matte" ? 0.7f : 0.78f;
  Cube big{{-0.16f, 0.12f}, 0.5f, color(0), Shade(color(1), 0.92f), Shade(color(2), sideDark)};
  if (material == "glass") {
    // Glass keeps its translucency so the background shows through.
    for (vec4* c : {&big.top, &big.left, &big.right}) c->a = std::min(c->a, 0.75f);
  }
  const vec4 target = ToVec(look.targetColor);
  Cube small{{0.36f, -0.38f}, 0.3f, target, Shade(target, 0.85f), Shade(target, 0.68f)};
  const bool glow = material == "emissive";
  // The painter runs on another thread after this returns: it keeps copies, not `look`.
  const vec4 haloColor = color(0);
  const Finish finish{material == "glossy" || material == "glass", material == "metal", material == "matte"};
  return Rasterize(size, [=](vec2 p) {
    if (!InRoundedBox(p, {-0.96f, -0.96f}, {0.96f, 0.96f}, 0.26f)) return vec4(0);
    const float t = (p.y + 1) / 2;
    vec4 c = glm::mix(bgBottom, bgTop, t);
    c.a = 1;
    if (glow) {
      // A halo of the block colour around the cube.
      const float d = glm::length(p - big.centre - vec2(0, 0.05f));
      if (d < 0.85f) c = Over(vec4(glm::vec3(haloColor), 0.35f * (1 - d / 0.85f)), c);
    }
    for (const Cube* cube : {&big, &small}) {
      const vec4 f = PaintCube(p, *cube, finish);
      if (f.a > 0) c = Over(f, c);
    }
    return c;
  });
}

void RegisterPossessionArt() {
  if (!engine::Sprites::Find("coin_symbol_available")) {
    const vec4 gold(1.0f, 0.78f, 0.2f, 1), goldRim(0.86f, 0.55f, 0.08f, 1), goldMark(1.0f, 0.9f, 0.55f, 1);
    engine::Sprites::Register("coin_symbol_available", Rasterize(96, Coin(goldRim, gold, goldMark)));
    engine::Sprites::Register("coin_symbol_unavailable",
                              Rasterize(96, Coin(vec4(0.55f, 0.56f, 0.6f, 1), vec4(0.72f, 0.73f, 0.77f, 1),
                                                 vec4(0.85f, 0.86f, 0.9f, 1))));
    engine::Sprites::Register("coin_symbol_purchase",
                              Rasterize(96, Coin(vec4(1, 1, 1, 1), gold, goldMark)));
    engine::Sprites::Register("gift_box", Rasterize(192, GiftShape()));
    engine::Sprites::Register("gift_ribbon", Rasterize(192, GiftRibbon()));
  }
  // Skin icons follow the collection of the run (tests make several).
  if (CollectionManager* cm = CollectionManager::Instance()) {
    for (size_t i = 0; i < cm->skins.size(); ++i) {
      const StageSkin& skin = cm->skins[i];
      if (skin.ShopIcon.empty() || engine::Sprites::Find(skin.ShopIcon)) continue;
      engine::Sprites::Register(skin.ShopIcon, DrawSkinIcon(cm->GetLook(skin)));
    }
  }
}

}  // namespace jamgrid::ui
