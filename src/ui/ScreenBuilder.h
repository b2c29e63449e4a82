#pragma once
// The shared pieces every screen's builder is made of: the palette, a node/text/button builder over
// RectTransforms, full-screen backdrops and the safe centred column. Each screen's builder uses
// these, so the screens keep one look.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "ui/BaseUI.h"
#include "ui/RoundedImage.h"
#include "ui/UITextLanguage.h"

namespace jamgrid::ui {

// Keeps an element at most MaxWidth wide, centred in its parent.
class ColumnFit : public engine::CloneableComponent<ColumnFit> {
 public:
  float MaxWidth = 1180;
  void Awake() override { Apply(); }
  void LateUpdate() override { Apply(); }
  void Apply() {
    auto* rt = GetComponent<engine::RectTransform>();
    engine::SceneObject* p = Object().Parent();
    auto* prt = p ? p->GetComponent<engine::RectTransform>() : nullptr;
    if (!rt || !prt) return;
    const float w = prt->LocalRect().Width;
    rt->AnchorMin = {0.5f, 0.0f};
    rt->AnchorMax = {0.5f, 1.0f};
    rt->SizeDelta = {std::min(w, MaxWidth), 0.0f};
    rt->AnchoredPosition = {0.0f, 0.0f};
  }
};

// Places an element differently on wide screens, where there is room beside the box.
class AspectPlacement : public engine::CloneableComponent<AspectPlacement> {
 public:
  glm::vec2 Portrait{0.0f}, Landscape{0.0f};
  // Where in the parent each position is measured from.
  glm::vec2 PortraitAnchor{0.5f, 1.0f}, LandscapeAnchor{0.5f, 1.0f};
  void Awake() override { Apply(); }
  void LateUpdate() override { Apply(); }
  void Apply() {
    auto* rt = GetComponent<engine::RectTransform>();
    const engine::Screen& s = GetEngine().GetScreen();
    if (!rt || s.Height <= 0) return;
    const bool wide = static_cast<float>(s.Width) / static_cast<float>(s.Height) > 1.2f;
    rt->AnchoredPosition = wide ? Landscape : Portrait;
    rt->AnchorMin = rt->AnchorMax = wide ? LandscapeAnchor : PortraitAnchor;
  }
};

namespace layout {

using engine::SceneObject;
using glm::vec2;
using glm::vec4;

inline const vec4 WHITE{1, 1, 1, 1};
inline const vec4 INK{0.13f, 0.15f, 0.27f, 1};
inline const vec4 PANEL{0.07f, 0.08f, 0.17f, 0.72f};
// The same navy for cards whose figures must stand on a clean ground, whatever lies behind.
inline const vec4 PANEL_OPAQUE{0.07f, 0.08f, 0.17f, 1.0f};
inline const vec4 PANEL_SOLID{0.07f, 0.08f, 0.17f, 1.0f};  // for panels over other widgets
inline const vec4 GLASS{1, 1, 1, 0.93f};
inline const vec4 PINK_TOP{1.0f, 0.52f, 0.68f, 1};
inline const vec4 PINK_BOTTOM{0.93f, 0.32f, 0.52f, 1};
inline const vec4 GOLD{1.0f, 0.80f, 0.26f, 1};
inline const vec4 DIM{0, 0, 0, 0.45f};

// Where an element sits in its parent, in canvas units: the anchors it is measured from, its
// position from them, its size (added to the anchors' span) and its pivot. Each screen's builder
// keeps its placements in a table of these, apart from the code that makes the widgets.
struct Place {
  vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f};
  vec2 pos{0, 0}, size{0, 0};
  vec2 pivot{0.5f, 0.5f};
};
// Pinned to one anchor point.
inline Place Pin(vec2 anchor, vec2 pos, vec2 size) { return {anchor, anchor, pos, size}; }
// Spanning between two anchor points.
inline Place Span(vec2 aMin, vec2 aMax, vec2 pos, vec2 size, vec2 pivot = {0.5f, 0.5f}) {
  return {aMin, aMax, pos, size, pivot};
}
// The same place moved by `offset`.
inline Place Shifted(Place p, vec2 offset) {
  p.pos += offset;
  return p;
}

struct Builder {
  engine::Scene& scene;

  SceneObject* Node(SceneObject* parent, const std::string& name, vec2 aMin, vec2 aMax, vec2 pos, vec2 size,
                    vec2 pivot = {0.5f, 0.5f}) {
    SceneObject* o = scene.CreateObject(name, parent);
    auto* rt = o->AddComponent<engine::RectTransform>();
    rt->AnchorMin = aMin;
    rt->AnchorMax = aMax;
    rt->AnchoredPosition = pos;
    rt->SizeDelta = size;
    rt->Pivot = pivot;
    return o;
  }
  SceneObject* Node(SceneObject* parent, const std::string& name, const Place& p) {
    return Node(parent, name, p.anchorMin, p.anchorMax, p.pos, p.size, p.pivot);
  }
  SceneObject* At(SceneObject* parent, const std::string& name, vec2 anchor, vec2 pos, vec2 size) {
    return Node(parent, name, anchor, anchor, pos, size);
  }
  SceneObject* Fill(SceneObject* parent, const std::string& name, vec2 inset = {0, 0}) {
    return Node(parent, name, {0, 0}, {1, 1}, {0, 0}, {-inset.x * 2, -inset.y * 2});
  }
  RoundedImage* Rounded(SceneObject* o, vec4 from, vec4 to, float radius, bool raycast = false) {
    auto* img = o->AddComponent<RoundedImage>();
    img->SetColors(from, to);
    img->Radius = radius;
    img->RaycastTarget = raycast;
    return img;
  }
  engine::Image* Icon(SceneObject* parent, const std::string& name, const std::string& sprite, vec2 anchor, vec2 pos,
                      float size, vec4 color) {
    SceneObject* o = At(parent, name, anchor, pos, {size, size});
    auto* img = o->AddComponent<engine::Image>();
    img->SpriteName = sprite;
    img->Color = color;
    img->RaycastTarget = false;
    return img;
  }
  engine::Label* Text(SceneObject* o, const std::string& key, float size, vec4 color, bool bold = false,
                      engine::TextAlignH h = engine::TextAlignH::Center,
                      engine::TextAlignV v = engine::TextAlignV::Middle, bool wrap = false) {
    auto* label = o->AddComponent<engine::Label>();
    // One-line labels shrink to fit rather than break a long word.
    label->Wrap = wrap;
    label->FontSize = size;
    label->Color = color;
    label->Bold = bold;
    label->AlignH = h;
    label->AlignV = v;
    auto* lang = o->AddComponent<UITextLanguage>();
    lang->settings.key = key;
    lang->settings.fontType = bold ? FontType::Bold : FontType::Basic;
    return label;
  }
  engine::Label* TextNode(SceneObject* parent, const std::string& name, vec2 anchor, vec2 pos, vec2 rect,
                          const std::string& key, float size, vec4 color, bool bold = false,
                          engine::TextAlignH h = engine::TextAlignH::Center) {
    return Text(At(parent, name, anchor, pos, rect), key, size, color, bold, h);
  }
  engine::Label* TextNode(SceneObject* parent, const std::string& name, const Place& p, const std::string& key,
                          float size, vec4 color, bool bold = false,
                          engine::TextAlignH h = engine::TextAlignH::Center) {
    return Text(Node(parent, name, p), key, size, color, bold, h);
  }
  engine::Animation* Clips(SceneObject* o, std::vector<std::string> names) {
    auto* p = o->AddComponent<engine::Animation>();
    p->Clips = std::move(names);
    // A screen's fade takes the whole widget, children and all.
    p->AlphaMakesGroup = true;
    return p;
  }

  struct ButtonStyle {
    vec4 top = GLASS, bottom = GLASS;
    float radius = 60;
    std::string icon;
    vec4 iconColor = INK;
    float iconSize = 0;  // 0: 56% of the shorter side
    std::string labelKey;
    float labelSize = 46;
    vec4 labelColor = INK;
    bool effect = true;
  };

  ButtonUI* Button(SceneObject* parent, const std::string& name, vec2 anchor, vec2 pos, vec2 size, const ButtonStyle& st,
                   ButtonSound sound = ButtonSound::OK) {
    return Button(parent, name, Pin(anchor, pos, size), st, sound);
  }
  ButtonUI* Button(SceneObject* parent, const std::string& name, const Place& place, const ButtonStyle& st,
                   ButtonSound sound = ButtonSound::OK) {
    const vec2 size = place.size;
    SceneObject* root = Node(parent, name, place);
    Clips(root, {ButtonUI::ButtonShowAnimName, ButtonUI::ButtonHideAnimName});
    SceneObject* control = Fill(root, "Control");
    Rounded(control, st.top, st.bottom, st.radius, true);
    control->AddComponent<engine::Button>();
    const float shorter = std::min(size.x, size.y);
    if (!st.icon.empty()) {
      const float is = st.iconSize > 0 ? st.iconSize : shorter * 0.56f;
      const vec2 ipos = st.labelKey.empty() ? vec2(0, 0) : vec2(-size.x / 2 + shorter / 2 + 10, 0);
      Icon(control, "Icon", st.icon, {0.5f, 0.5f}, ipos, is, st.iconColor);
    }
    if (!st.labelKey.empty()) {
      const float left = st.icon.empty() ? 30 : shorter + 10;
      SceneObject* lo = Node(control, "Label", {0, 0}, {1, 1}, {(left - 30) / 2, 0}, {-(left + 30), -16});
      Text(lo, st.labelKey, st.labelSize, st.labelColor, true);
    }
    if (st.effect) {
      SceneObject* fx = Node(root, "Effect", {0, 0}, {1, 1}, {0, 0}, {28, 28});
      auto* ring = Rounded(fx, WHITE, WHITE, st.radius + 14);
      ring->Outline = 9;
      GroupOf(*fx).Alpha = 0;
      Clips(fx, {ButtonUI::ButtonClickAnimName, ButtonUI::ButtonEffectShineAnimName, ButtonUI::ButtonEffectHideAnimName,
                 ButtonUI::HintShineAnimName});
    }
    auto* b = root->AddComponent<ButtonUI>();
    b->sound = sound;
    return b;
  }

  ButtonStyle Round(const std::string& icon, bool primary = false) {
    ButtonStyle s;
    s.icon = icon;
    s.radius = 200;
    if (primary) {
      s.top = PINK_TOP;
      s.bottom = PINK_BOTTOM;
      s.iconColor = WHITE;
    }
    return s;
  }
  ButtonStyle Pill(const std::string& labelKey, bool primary, const std::string& icon = "") {
    ButtonStyle s;
    s.labelKey = labelKey;
    s.icon = icon;
    s.radius = 200;
    if (primary) {
      s.top = PINK_TOP;
      s.bottom = PINK_BOTTOM;
      s.iconColor = s.labelColor = WHITE;
    }
    return s;
  }
};

engine::Label* LabelOf(SceneObject* o);

// The icon of a white button low on the screen takes the background's colour behind it, so the
// button reads as a cut-out of the skin in play.
void IconFollowsBackground(ButtonUI* button);

// A full-screen backdrop: the blurred frame under the background's own gradient.
SceneObject* Backdrop(Builder& b, SceneObject* parent, const std::string& name);
// The part of a full-screen backdrop that holds content: the safe area, then a centred column.
SceneObject* SafeColumn(Builder& b, SceneObject* root, float maxWidth);

}  // namespace layout
}  // namespace jamgrid::ui
