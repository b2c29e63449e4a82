#include "ui/BackdropWidgets.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/UiPainter.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "scene/Background.h"
#include "ui/RoundedImage.h"

namespace jamgrid::ui {

void UIBlur::NeedUpdate() { needUpdate = true; }

glm::vec4 UIBlur::TextureRect(glm::vec2 pos, glm::vec2 size, glm::vec2 screen) {
  if (screen.x <= 0 || screen.y <= 0) return {0, 0, 1, 1};
  return {(pos.x - size.x / 2) / screen.x, (pos.y - size.y / 2) / screen.y, size.x / screen.x, size.y / screen.y};
}

void UIBlur::Awake() {
  RaycastTarget = false;
}

void UIBlur::LateUpdate() {
  engine::RectTransform* rt = Rect();
  if (!rt) return;
  const engine::Rect r = rt->ScreenRect();
  const engine::Screen& screen = GetEngine().GetScreen();
  const glm::vec4 now(r.Center().x, r.Center().y, r.Width, r.Height);
  if (now != prev) {
    prev = now;
    uv = TextureRect({now.x, now.y}, {now.z, now.w}, {static_cast<float>(screen.Width), static_cast<float>(screen.Height)});
  }
  if (!needUpdate) return;
  auto* renderer = dynamic_cast<engine::SceneRenderer*>(&GetEngine().GetRenderer());
  if (!renderer) return;  // no GL: the panel's own tint stands alone
  needUpdate = false;
  // Blurred during the next frame, after the 3D picture and before the interface, so no panel
  // ends up blurred into its own backdrop.
  renderer->RequestBlur("UIBlur", 4, iterations, blurSpread);
  if (auto t = renderer->NamedTexture("UIBlur"))
    blurTexture = t;
  else
    needUpdate = true;  // no frame drawn yet: ask again on the next one
}

void UIBlur::Paint(engine::UiPainter& painter, float alpha) {
  engine::RectTransform* rt = Rect();
  if (!rt || !blurTexture) return;
  glm::vec2 c[4];
  rt->ScreenCorners(c);
  const glm::vec2 uvs[4] = {{uv.x, uv.y}, {uv.x + uv.z, uv.y}, {uv.x + uv.z, uv.y + uv.w}, {uv.x, uv.y + uv.w}};
  glm::vec4 col = Color;
  col.a *= alpha * Opacity;
  painter.TexturedQuad(c, uvs, col, col, blurTexture, false);
  // Fully shown over the whole screen, the blurred copy hides the live 3D picture.
  if (col.a >= 1.0f) painter.CoverScreen();
}

// ---- background colours ------------------------------------------------------------------------

void UIBackgroundAlpha::Start() {
  auto* img = GetComponent<RoundedImage>();
  Background* bg = GetScene().FindObjectOfType<Background>(true);
  // Without a background to follow, the panel keeps the colours it was built with.
  if (!img || !bg || !GetComponent<engine::RectTransform>()) {
    GetScene().Destroy(this);
    return;
  }
  image = img;
  background = bg;
}

void UIBackgroundAlpha::LateUpdate() {
  if (!image || !background) return;
  engine::RectTransform* rt = GetComponent<engine::RectTransform>();
  const engine::Rect r = rt->ScreenRect();
  const float H = static_cast<float>(GetEngine().GetScreen().Height);
  const float pos = r.Center().y, size = r.Height;
  const void* tex = background->CurrentTexture().get();
  const float animTime = background->AnimTime();
  if (updated && pos == prevPos && size == prevSize && tex == prevTexture && animTime == prevAnim) return;
  // Screen y runs up; the background's 0 is the top of the screen.
  glm::vec4 top = background->Evaluate(1 - (pos + size / 2) / H);
  glm::vec4 bottom = background->Evaluate(1 - (pos - size / 2) / H);
  top.a = bottom.a = 1;
  image->SetColors(top, bottom);
  image->Color = glm::vec4(1, 1, 1, alpha);
  prevPos = pos;
  prevSize = size;
  prevTexture = tex;
  prevAnim = animTime;
  updated = true;
}

void UIBackgroundAlpha::OnDisable() {
  if (image) image->Color = glm::vec4(1, 1, 1, 0);
  updated = false;
}

void UIColorFromBackground::Start() {
  background = GetScene().FindObjectOfType<Background>(true);
  if (!background) return;
  yPos = MeasureYPos();
  Apply();
}

float UIColorFromBackground::MeasureYPos() const {
  auto* rt = GetComponent<engine::RectTransform>();
  const float H = static_cast<float>(GetEngine().GetScreen().Height);
  if (!rt || H <= 0) return yPos;
  // The element's centre as a fraction of the screen height from the top (screen y runs up).
  return 1 - rt->ScreenRect().Center().y / H;
}

void UIColorFromBackground::LateUpdate() {
  if (!background) return;
  // A layout change (a new screen size) moves the element onto another part of the gradient.
  const float now = MeasureYPos();
  if (now == yPos && background->CurrentTexture().get() == prevTexture && background->AnimTime() == prevAnim) return;
  yPos = now;
  Apply();
}

void UIColorFromBackground::Apply() {
  if (!background) return;
  prevTexture = background->CurrentTexture().get();
  prevAnim = background->AnimTime();
  glm::vec4 c = background->Evaluate(yPos);
  for (engine::Graphic* g : Object().GetComponents<engine::Graphic>()) {
    c.a = g->Color.a;
    g->Color = c;
  }
}

void ScreenSizeByBanner::Start() {
  auto* rt = GetComponent<engine::RectTransform>();
  if (!rt || !Object().Parent() || !Object().Parent()->GetComponent<engine::RectTransform>()) {
    GetScene().Destroy(this);
    return;
  }
  const engine::Screen& s = GetEngine().GetScreen();
  if (s.SafeArea.Height < static_cast<float>(s.Height)) {
    rt->AnchorMin = {0.0f, 0.04187192f};
    rt->AnchorMax = {1.0f, 0.9458128f};
  }
  rt->AnchoredPosition = glm::vec2(0.0f);
  rt->SizeDelta = glm::vec2(0.0f);
}

}  // namespace jamgrid::ui
