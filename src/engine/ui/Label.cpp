/*
 * Lays out a label's text and draws the glyphs and inline sprites it yields. Layout works in
 * screen pixels and is cached under keys built from the text, sizes and options, so Paint and
 * PreferredSize can call it freely. Colour and tint stay out of the keys and are applied in Paint.
 * Font sets are kept per language and shared by the labels.
 */
#include "engine/ui/Label.h"

#include <map>
#include <memory>

#include "engine/render/UiPainter.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichText.h"

namespace engine {

namespace {
// Marks glyphs without a colour tag: they take the label's colour when drawn, so fading or
// tinting a label never needs a new layout.
constexpr glm::vec4 UNTAGGED{-1.0f, -1.0f, -1.0f, 1.0f};
}  // namespace

namespace {
FontChains& Chains() {
  static FontChains chains;
  return chains;
}
}  // namespace

void SetFontChains(FontChains chains) { Chains() = std::move(chains); }

const FontSet& FontSetForLanguage(const std::string& code) {
  // Sets already handed out stay alive when the chains change: a layout may still point at them.
  static std::map<std::string, std::unique_ptr<FontSet>> sets;
  static std::vector<std::unique_ptr<FontSet>> retired;
  // Until a chain function is set, every language uses the chain starting at "Noto Sans".
  const std::vector<std::string> chain = Chains() ? Chains()(code) : FontSet::ChainFrom("Noto Sans");
  auto& slot = sets[code];
  // Moving the set out leaves the slot null, which makes the next line build a new one.
  if (slot && slot->Families() != chain) retired.push_back(std::move(slot));
  if (!slot) slot = std::make_unique<FontSet>(chain);
  return *slot;
}

// The returned reference is to the cached layout, which a later call overwrites when something
// changed.
const TextLayoutResult& Label::Layout() {
  RectTransform* rt = Rect();
  const float scale = rt ? rt->ScaleFactor() : 1.0f;
  const engine::Rect r = rt ? rt->LocalRect() : engine::Rect{0, 0, 0, 0};
  // Sizes are keyed in screen pixels, so a change of canvas scale also causes a new layout.
  const glm::vec4 key(FontSize * scale, r.Width * scale, r.Height * scale, static_cast<float>(Bold));
  // Several options share one number: AlignH 2 and AlignV 1 give 9, unique while AlignV stays
  // below 4. The 1000 and 2000 offsets keep the two flags apart from ordinary letter spacing, so 2
  // with both flags set gives 3002.
  const glm::vec4 key2(static_cast<float>(AlignH) * 4 + static_cast<float>(AlignV), Wrap ? 1 : 0, LineSpacing,
                       LetterSpacing + (RichText ? 1000.0f : 0.0f) + (Visual ? 2000.0f : 0.0f));
  if (laidText_ == text_ && key == laidKey_ && key2 == laidKey2_ && laidLanguage_ == LanguageCode) return layout_;

  TextStyle base;
  base.color = UNTAGGED;
  base.size = FontSize;
  base.bold = Bold;
  std::vector<TextSpan> spans = RichText ? RichText::Parse(text_, base) : std::vector<TextSpan>{{text_, base}};
  // Scaled after parsing so that sizes set by tags grow too: 40 units at scale 1.5 become 60
  // pixels.
  for (TextSpan& s : spans) s.style.size *= scale;
  TextLayoutSettings settings;
  settings.width = r.Width * scale;
  settings.height = r.Height * scale;
  settings.alignH = AlignH;
  settings.alignV = AlignV;
  settings.wrap = Wrap;
  settings.lineSpacing = LineSpacing;
  settings.letterSpacing = LetterSpacing;
  settings.visual = Visual;
  layout_ = LayoutText(spans, FontSetForLanguage(LanguageCode), settings);
  laidText_ = text_;
  laidKey_ = key;
  laidKey2_ = key2;
  laidLanguage_ = LanguageCode;
  return layout_;
}

glm::vec2 Label::PreferredSize() {
  const TextLayoutResult& l = Layout();
  RectTransform* rt = Rect();
  const float scale = rt ? rt->ScaleFactor() : 1.0f;
  // Back to canvas units: 300 pixels at scale 1.5 are 200 units. The layout uses the current
  // rectangle, so wrapped text is measured at its present width.
  return l.contentSize / scale;
}

void Label::Paint(UiPainter& painter, float alpha) {
  RectTransform* rt = Rect();
  if (!rt || text_.empty()) return;
  const TextLayoutResult& layout = Layout();
  const float scale = rt->ScaleFactor();
  const engine::Rect r = rt->LocalRect();
  const glm::mat3 m = rt->CanvasMatrix();
  // Layout pixels (y down from the rectangle's top-left) -> screen pixels.
  auto toScreen = [&](glm::vec2 p) {
    // Flips y, as layout runs down and the rectangle runs up. With X -100, YMax 50 and scale 2,
    // the point (20, 10) becomes (-90, 45).
    const glm::vec2 local(r.X + p.x / scale, r.YMax() - p.y / scale);
    return glm::vec2(m * glm::vec3(local, 1.0f)) * scale;
  };
  GlyphAtlas& atlas = painter.Atlas();
  const std::shared_ptr<Texture> atlasTexture = atlas.GetTexture();
  for (const PlacedGlyph& g : layout.glyphs) {
    // A negative red marks an untagged glyph, which takes the label's colour. A tagged one keeps
    // its own but is multiplied by the label's alpha, so it fades along.
    glm::vec4 color = (g.color.r < 0 ? Color : glm::vec4(glm::vec3(g.color), g.color.a * Color.a)) * Tint;
    color.a *= alpha;
    if (color.a <= 0) continue;
    if (!g.sprite.empty()) {
      const glm::vec4 s = g.spriteRect;
      const glm::vec2 c[4] = {toScreen({s.x, s.y + s.w}), toScreen({s.x + s.z, s.y + s.w}), toScreen({s.x + s.z, s.y}),
                              toScreen({s.x, s.y})};
      // Sprites keep their own colours and follow only the alpha.
      const glm::vec4 tint(1, 1, 1, color.a);
      painter.Quad(c, tint, tint, Sprites::Find(g.sprite));
      continue;
    }
    if (!g.face) continue;
    const AtlasGlyph& ag = atlas.Get(*g.face, g.glyph, g.pixelSize, g.bold);
    // Glyphs without a picture, such as a space, need no quad.
    if (ag.empty) continue;
    const float left = g.pen.x + ag.bearing.x;
    // The vertical bearing points up from the baseline while layout y points down: pen 100 and
    // bearing 30 put the top at 70.
    const float top = g.pen.y - ag.bearing.y;
    const glm::vec2 c[4] = {toScreen({left, top + ag.size.y}), toScreen({left + ag.size.x, top + ag.size.y}),
                            toScreen({left + ag.size.x, top}), toScreen({left, top})};
    // Same corner order as c: bottom-left, bottom-right, top-right, top-left. Changing one without
    // the other would twist the glyph.
    const glm::vec2 uv[4] = {{ag.uv0.x, ag.uv1.y}, {ag.uv1.x, ag.uv1.y}, {ag.uv1.x, ag.uv0.y}, {ag.uv0.x, ag.uv0.y}};
    // The atlas may have grown while rasterizing; the texture object stays the same.
    painter.TexturedQuad(c, uv, color, color, atlasTexture, true);
  }
}

}  // namespace engine
