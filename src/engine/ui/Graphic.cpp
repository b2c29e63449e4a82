/*
 * Holds the registry of named sprites and draws images. Image::Paint combines colour, tint,
 * gradient and group alpha into a top and a bottom colour and hands the painter one quad.
 */
#include "engine/ui/Graphic.h"

#include <map>

#include "engine/core/SceneObject.h"
#include "engine/render/UiPainter.h"
#include "engine/ui/RectTransform.h"

namespace engine {

RectTransform* Graphic::Rect() const { return Object().GetComponent<RectTransform>(); }

namespace {
std::map<std::string, std::shared_ptr<Texture>>& Registry() {
  // Built on first use, so sprites can be registered during static initialization.
  static std::map<std::string, std::shared_ptr<Texture>> sprites;
  return sprites;
}
}  // namespace

void Sprites::Register(const std::string& name, std::shared_ptr<Texture> texture) { Registry()[name] = std::move(texture); }

std::shared_ptr<Texture> Sprites::Find(const std::string& name) {
  auto it = Registry().find(name);
  return it == Registry().end() ? nullptr : it->second;
}

void Sprites::Clear() { Registry().clear(); }

void Image::Paint(UiPainter& painter, float alpha) {
  RectTransform* rt = Rect();
  if (!rt) return;
  glm::vec2 corners[4];
  rt->ScreenCorners(corners);
  glm::vec4 top = Color * Tint, bottom = Color * Tint;
  if (UseGradient) {
    top *= GradientTop;
    bottom *= GradientBottom;
  }
  top.a *= alpha;
  bottom.a *= alpha;
  // Skipped only when both edges are invisible, since a gradient may fade out at one of them.
  if (top.a <= 0 && bottom.a <= 0) return;
  // Looked up at each paint, so a sprite registered later still appears.
  std::shared_ptr<Texture> tex = Sprite ? Sprite : (SpriteName.empty() ? nullptr : Sprites::Find(SpriteName));
  painter.Quad(corners, top, bottom, tex);
}

}  // namespace engine
