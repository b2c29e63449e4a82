/*
 * Builds the icons from geometry. A Shape tells whether a point lies inside it; small functions
 * make strokes, rings, boxes and polygons, and Union and Minus combine them into the list that
 * MakeIcons returns. RegisterIcons passes each shape to Render, whose texture is filled by Pixels,
 * which samples the shape and turns coverage into alpha. Shapes hold their parameters by value, so
 * drawing several at once shares no changing data. IconNames returns an empty list until
 * RegisterIcons has run.
 */
#include "ui/Icons.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"

namespace jamgrid::ui {

namespace {

// Side of the square texture in pixels. Shapes use their own [-1, 1] range, so changing this
// alters the sharpness of an icon and not its layout.
constexpr int SIZE = 128;
constexpr float PI = std::numbers::pi_v<float>;
using Shape = std::function<bool(float, float)>;  // inside test in [-1, 1]², y up

// Distance from p to the segment a-b. The projection of p on the line is clamped to 0..1, so
// beyond an end the distance is measured to that end. The ends must differ, because the squared
// length is the divisor.
float SegDist(float px, float py, float ax, float ay, float bx, float by) {
  const float vx = bx - ax, vy = by - ay;
  const float t = std::clamp(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
  const float dx = px - ax - vx * t, dy = py - ay - vy * t;
  return std::sqrt(dx * dx + dy * dy);
}

// A stroke of half width r. Its ends come out round and reach r past a and b, so a capsule to x =
// 0.55 with r = 0.13 ends at 0.68.
Shape Capsule(float ax, float ay, float bx, float by, float r) {
  return [=](float x, float y) { return SegDist(x, y, ax, ay, bx, by) <= r; };
}
// Strokes joined at shared points, with round corners for the same reason as the capsule's ends.
// The path is not closed by itself: repeat the first point to close it. Fewer than two points give
// an empty shape.
Shape Polyline(std::vector<std::pair<float, float>> pts, float r) {
  return [=](float x, float y) {
    for (size_t i = 1; i < pts.size(); ++i)
      if (SegDist(x, y, pts[i - 1].first, pts[i - 1].second, pts[i].first, pts[i].second) <= r) return true;
    return false;
  };
}
Shape Circle(float cx, float cy, float r) {
  return [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}
// An arc between radii r0 and r1, with degrees running counterclockwise from the right. When
// fromDeg is greater than toDeg the arc passes through 0: 300 to 60 covers 300..360 and 0..60, the
// right-hand side.
Shape Ring(float cx, float cy, float r0, float r1, float fromDeg = 0, float toDeg = 360) {
  return [=](float x, float y) {
    const float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
    if (d < r0 || d > r1) return false;
    float a = std::atan2(y - cy, x - cx) * 180 / PI;
    // atan2 gives -180..180, while the limits are written as 0..360, so -60 becomes 300.
    if (a < 0) a += 360;
    return fromDeg <= toDeg ? (a >= fromDeg && a <= toDeg) : (a >= fromDeg || a <= toDeg);
  };
}
Shape Box(float x0, float y0, float x1, float y1) {
  return [=](float x, float y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
}
// Even-odd test: a ray to the right of the point flips the result at each edge it crosses, so an
// odd number of crossings means inside. The points may run in either direction, and the last one
// is joined to the first.
Shape Polygon(std::vector<std::pair<float, float>> pts) {
  return [=](float x, float y) {
    bool in = false;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
      const auto [xi, yi] = pts[i];
      const auto [xj, yj] = pts[j];
      // The first condition also skips horizontal edges, so yj - yi is not zero when the division
      // is reached.
      if (((yi > y) != (yj > y)) && (x < (xj - xi) * (y - yi) / (yj - yi) + xi)) in = !in;
    }
    return in;
  };
}
Shape Union(std::vector<Shape> parts) {
  return [=](float x, float y) { return std::any_of(parts.begin(), parts.end(), [&](const Shape& s) { return s(x, y); }); };
}
Shape Minus(Shape a, Shape b) {
  return [=](float x, float y) { return a(x, y) && !b(x, y); };
}

// Ten corners, 36 degrees apart and starting at the top, alternate between the outer and inner
// radius to give five points. cy moves the whole star: with outer 0.95 and the default shift the
// tip is at y = 0.91.
std::vector<std::pair<float, float>> StarPoints(float outer, float inner, float cy = -0.04f) {
  std::vector<std::pair<float, float>> p;
  for (int i = 0; i < 10; ++i) {
    const float a = PI / 2 + static_cast<float>(i) * PI / 5;
    const float r = i % 2 ? inner : outer;
    p.emplace_back(std::cos(a) * r, std::sin(a) * r + cy);
  }
  return p;
}

// Tests 16 points in each pixel and stores the share that hit as alpha, which smooths the edges.
// Row 0 holds the bottom of the shape, as fy grows with y.
std::vector<uint8_t> Pixels(const Shape& s) {
  std::vector<uint8_t> px(static_cast<size_t>(SIZE * SIZE * 4));
  constexpr int SS = 4;
  for (int y = 0; y < SIZE; ++y)
    for (int x = 0; x < SIZE; ++x) {
      int hits = 0;
      for (int sy = 0; sy < SS; ++sy)
        for (int sx = 0; sx < SS; ++sx) {
          // The added half puts each sample in the middle of its sub-cell, so the first one of
          // pixel 0 is at 0.125 / 128 * 2 - 1, about -0.998.
          const float fx = ((x + (sx + 0.5f) / SS) / SIZE) * 2 - 1;
          const float fy = ((y + (sy + 0.5f) / SS) / SIZE) * 2 - 1;
          if (s(fx, fy)) ++hits;
        }
      const size_t i = static_cast<size_t>((y * SIZE + x) * 4);
      // The colour is white even where alpha is 0, so filtering or tinting at an edge does not
      // pull in a dark fringe.
      px[i] = px[i + 1] = px[i + 2] = 255;
      // Multiplying before the integer division keeps the steps: 8 hits of 16 give 127, and 16
      // give 255.
      px[i + 3] = static_cast<uint8_t>(hits * 255 / (SS * SS));
    }
  return px;
}

// Drawn on a thread of its own (the shape is the thread's own copy): start-up goes on meanwhile.
std::shared_ptr<engine::Texture> Render(const Shape& shape) {
  // The copy matters because RegisterIcons destroys its icon list when its loop ends, which may be
  // before the drawing is done.
  return engine::Texture::CreateAsync(SIZE, SIZE, engine::TextureFormat::RGBA8, [shape] { return Pixels(shape); }, true);
}

struct Icon {
  const char* name;
  Shape shape;
};

// Coordinates are in the shape range with y up. Anything beyond -1..1 is cut off at the texture's
// edge, stroke width included.
std::vector<Icon> MakeIcons() {
  const float w = 0.13f;  // stroke half width
  std::vector<Icon> icons;
  icons.push_back({"icon_play", Polygon({{-0.42f, -0.62f}, {0.62f, 0.0f}, {-0.42f, 0.62f}})});
  icons.push_back({"icon_star", Polygon(StarPoints(0.95f, 0.42f))});
  icons.push_back({"icon_chevron_left", Polyline({{0.25f, 0.6f}, {-0.3f, 0.0f}, {0.25f, -0.6f}}, w)});
  icons.push_back({"icon_chevron_right", Polyline({{-0.25f, 0.6f}, {0.3f, 0.0f}, {-0.25f, -0.6f}}, w)});
  icons.push_back({"icon_chevron_down", Polyline({{-0.6f, 0.25f}, {0.0f, -0.3f}, {0.6f, 0.25f}}, w)});
  icons.push_back({"icon_back", Union({Polyline({{0.0f, 0.55f}, {-0.55f, 0.0f}, {0.0f, -0.55f}}, w),
                                       Capsule(-0.5f, 0, 0.6f, 0, w)})});
  icons.push_back({"icon_list", Union({Capsule(-0.55f, 0.45f, 0.55f, 0.45f, w), Capsule(-0.55f, 0, 0.55f, 0, w),
                                       Capsule(-0.55f, -0.45f, 0.55f, -0.45f, w)})});
  icons.push_back({"icon_grid", Union({Box(-0.7f, 0.1f, -0.1f, 0.7f), Box(0.1f, 0.1f, 0.7f, 0.7f),
                                       Box(-0.7f, -0.7f, -0.1f, -0.1f), Box(0.1f, -0.7f, 0.7f, -0.1f)})});
  // The arc runs from 110 through 0 to 40, leaving a 70 degree gap at the top right, and the
  // triangle sits on its 40 degree end as the arrowhead.
  icons.push_back({"icon_restart", Union({Ring(0, 0, 0.48f, 0.72f, 110, 40),
                                          Polygon({{0.30f, 0.33f}, {0.92f, 0.55f}, {0.72f, -0.06f}})})});
  icons.push_back({"icon_undo", Union({Ring(0.1f, -0.1f, 0.42f, 0.66f, 300, 170),
                                       Polygon({{-0.85f, 0.05f}, {-0.25f, 0.05f}, {-0.55f, 0.5f}})})});
  icons.push_back({"icon_hint", Union({Circle(0, 0.2f, 0.55f), Box(-0.26f, -0.55f, 0.26f, -0.2f),
                                       Capsule(-0.2f, -0.72f, 0.2f, -0.72f, 0.09f)})});
  {
    // cos(a * 8) peaks eight times in a turn, so the radius steps out to 0.88 for eight teeth and
    // back to 0.68 between them. A higher threshold than 0.3 makes the teeth narrower.
    Shape teeth = [](float x, float y) {
      const float a = std::atan2(y, x);
      const float d = std::sqrt(x * x + y * y);
      const float tooth = std::cos(a * 8) > 0.3f ? 0.88f : 0.68f;
      return d <= tooth;
    };
    icons.push_back({"icon_gear", Minus(teeth, Circle(0, 0, 0.3f))});
  }
  icons.push_back({"icon_check", Polyline({{-0.6f, 0.02f}, {-0.18f, -0.42f}, {0.62f, 0.45f}}, 0.15f)});
  icons.push_back({"icon_lock", Union({Box(-0.55f, -0.7f, 0.55f, 0.1f), Ring(0, 0.1f, 0.26f, 0.44f, 0, 180),
                                       Box(-0.44f, 0.05f, -0.26f, 0.15f), Box(0.26f, 0.05f, 0.44f, 0.15f)})});
  icons.push_back({"icon_music", Union({Circle(-0.3f, -0.5f, 0.26f), Circle(0.5f, -0.35f, 0.26f), Box(-0.1f, -0.5f, 0.04f, 0.7f),
                                        Box(0.7f, -0.35f, 0.76f, 0.85f), Polygon({{-0.1f, 0.55f}, {0.76f, 0.75f}, {0.76f, 0.95f}, {-0.1f, 0.75f}}),
                                        Box(0.62f, -0.35f, 0.76f, 0.8f)})});
  icons.push_back({"icon_sound", Union({Box(-0.8f, -0.25f, -0.4f, 0.25f), Polygon({{-0.45f, -0.25f}, {0.05f, -0.65f}, {0.05f, 0.65f}, {-0.45f, 0.25f}}),
                                        Ring(0.05f, 0, 0.32f, 0.46f, 300, 60), Ring(0.05f, 0, 0.6f, 0.74f, 305, 55)})});
  icons.push_back({"icon_bell", Union({Polygon({{-0.6f, -0.4f}, {-0.45f, 0.2f}, {-0.2f, 0.55f}, {0.2f, 0.55f}, {0.45f, 0.2f}, {0.6f, -0.4f}, {0.75f, -0.55f}, {-0.75f, -0.55f}}),
                                       Circle(0, -0.7f, 0.17f), Circle(0, 0.62f, 0.12f)})});
  icons.push_back({"icon_globe", Union({Ring(0, 0, 0.72f, 0.86f), Capsule(-0.8f, 0, 0.8f, 0, 0.06f),
                                        [](float x, float y) {
                                          // Scaled squared distance for an ellipse with half axes
                                          // 0.36 and 0.8. Keeping 0.62..1 leaves only its rim,
                                          // which at y = 0 spans x from about 0.28 to 0.36.
                                          const float e = (x * x) / (0.36f * 0.36f) + (y * y) / (0.8f * 0.8f);
                                          return e <= 1.0f && e >= 0.62f;
                                        },
                                        Capsule(-0.62f, 0.45f, 0.62f, 0.45f, 0.05f), Capsule(-0.62f, -0.45f, 0.62f, -0.45f, 0.05f)})});
  icons.push_back({"icon_infinite", Union({Ring(-0.38f, 0, 0.2f, 0.36f), Ring(0.38f, 0, 0.2f, 0.36f)})});
  icons.push_back({"icon_trophy", Union({Polygon({{-0.55f, 0.75f}, {0.55f, 0.75f}, {0.42f, 0.05f}, {0.15f, -0.2f}, {-0.15f, -0.2f}, {-0.42f, 0.05f}}),
                                         Ring(-0.55f, 0.4f, 0.18f, 0.3f, 90, 270), Ring(0.55f, 0.4f, 0.18f, 0.3f, 270, 90),
                                         Box(-0.1f, -0.55f, 0.1f, -0.15f), Box(-0.42f, -0.78f, 0.42f, -0.55f)})});
  // The star is cut out of the disc, so it shows as a hole and takes on whatever lies behind the
  // icon.
  icons.push_back({"icon_medal", Union({Minus(Circle(0, -0.25f, 0.55f), Polygon(StarPoints(0.35f, 0.15f, -0.27f))),
                                        Polygon({{-0.45f, 0.95f}, {-0.15f, 0.95f}, {0.1f, 0.3f}, {-0.2f, 0.3f}}),
                                        Polygon({{0.45f, 0.95f}, {0.15f, 0.95f}, {-0.1f, 0.3f}, {0.2f, 0.3f}})})});
  icons.push_back({"icon_gift", Union({Box(-0.7f, -0.75f, -0.08f, 0.1f), Box(0.08f, -0.75f, 0.7f, 0.1f), Box(-0.8f, 0.18f, -0.08f, 0.45f),
                                       Box(0.08f, 0.18f, 0.8f, 0.45f), Ring(-0.22f, 0.62f, 0.06f, 0.18f), Ring(0.22f, 0.62f, 0.06f, 0.18f)})});
  // The outline lists its first corner again to close the hexagon; the three inner edges meet at
  // (0, 0.04).
  icons.push_back({"icon_cube", Union({Polyline({{0, 0.8f}, {0.7f, 0.42f}, {0.7f, -0.42f}, {0, -0.8f}, {-0.7f, -0.42f}, {-0.7f, 0.42f}, {0, 0.8f}}, 0.09f),
                                       Polyline({{-0.7f, 0.42f}, {0, 0.04f}, {0.7f, 0.42f}}, 0.09f), Capsule(0, 0.04f, 0, -0.8f, 0.09f)})});
  icons.push_back({"icon_close", Union({Capsule(-0.5f, -0.5f, 0.5f, 0.5f, w), Capsule(-0.5f, 0.5f, 0.5f, -0.5f, w)})});
  icons.push_back({"icon_hand", Union({Capsule(-0.05f, -0.2f, -0.05f, 0.7f, 0.14f), Circle(0.05f, -0.45f, 0.42f),
                                       Capsule(0.25f, -0.25f, 0.25f, 0.25f, 0.12f), Capsule(0.45f, -0.3f, 0.45f, 0.15f, 0.11f)})});
  icons.push_back({"icon_rotate", Union({Ring(0, 0, 0.55f, 0.72f, 200, 340), Polygon({{0.5f, -0.05f}, {0.95f, -0.05f}, {0.72f, -0.45f}}),
                                         Ring(0, 0, 0.55f, 0.72f, 20, 160), Polygon({{-0.5f, 0.05f}, {-0.95f, 0.05f}, {-0.72f, 0.45f}})})});
  icons.push_back({"icon_dot", Circle(0, 0, 0.9f)});
  // A day page: frame, two rings on top and four day squares.
  icons.push_back({"icon_calendar", Union({Minus(Box(-0.78f, -0.72f, 0.78f, 0.5f), Box(-0.6f, -0.56f, 0.6f, 0.16f)),
                                           Capsule(-0.4f, 0.42f, -0.4f, 0.74f, 0.1f), Capsule(0.4f, 0.42f, 0.4f, 0.74f, 0.1f),
                                           Box(-0.42f, -0.12f, -0.12f, 0.1f), Box(0.12f, -0.12f, 0.42f, 0.1f),
                                           Box(-0.42f, -0.44f, -0.12f, -0.22f), Box(0.12f, -0.44f, 0.42f, -0.22f)})});
  // A clock face with its hands.
  icons.push_back({"icon_clock", Union({Ring(0, 0, 0.66f, 0.84f), Capsule(0, 0, 0, 0.48f, 0.1f), Capsule(0, 0, 0.34f, -0.2f, 0.1f)})});
  icons.push_back({"icon_info", Union({Ring(0, 0, 0.7f, 0.86f), Circle(0, 0.36f, 0.12f), Capsule(0, -0.42f, 0, 0.08f, 0.11f)})});
  return icons;
}

// Filled by RegisterIcons in the order of MakeIcons.
std::vector<std::string> names;

}  // namespace

void RegisterIcons() {
  // Later calls return at once, so no icon is registered or listed twice.
  static bool done = false;
  if (done) return;
  done = true;
  for (Icon& icon : MakeIcons()) {
    engine::Sprites::Register(icon.name, Render(icon.shape));
    names.push_back(icon.name);
  }
}

const std::vector<std::string>& IconNames() { return names; }

}  // namespace jamgrid::ui
