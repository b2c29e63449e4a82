// A still screen is not drawn again: the renderer compares what a frame is drawn from with the
// last one, and a full opaque backdrop hides the 3D picture under it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "GlContext.h"
#include "engine/core/Camera.h"
#include "engine/core/Scene.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Screenshot.h"
#include "engine/render/UiPainter.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace {

// A full-screen opaque panel that tells the painter so, as the screens' blurred backdrop does.
struct Backdrop : engine::Graphic {
  // Claims the screen only when the final alpha, the graphic's own times the inherited one,
  // reaches 1; anything less lets the picture below show through. CoverScreen has to follow the
  // Quad call, because it judges the quad just painted.
  void Paint(engine::UiPainter& painter, float alpha) override {
    glm::vec2 c[4];
    Rect()->ScreenCorners(c);
    const glm::vec4 colour(0.1f, 0.1f, 0.3f, Color.a * alpha);
    painter.Quad(c, colour, colour);
    if (colour.a >= 1) painter.CoverScreen();
  }
};

// A lit box, a camera and a small badge on a canvas, drawn off screen at 160x240. The raw pointers
// belong to the scene inside engine and live as long as it does. Tests call REQUIRE_GL before
// building one.
struct StillScene {
  engine::SceneRenderer renderer;
  engine::Engine engine{engine::EngineConfig{1.0 / 60, 160, 240}};
  engine::SceneObject* box = nullptr;
  engine::MeshRenderer* boxRenderer = nullptr;
  engine::Image* badge = nullptr;
  engine::Camera* camera = nullptr;
  StillScene() {
    renderer.PresentToWindow = false;
    renderer.SkipUnchangedFrames = true;
    engine.SetRenderer(&renderer);
    engine::Scene& s = engine.GetScene();
    engine::SceneObject* cam = s.CreateObject("Camera");
    camera = cam->AddComponent<engine::Camera>();
    camera->BackgroundColor = {0, 0, 0, 1};
    cam->GetTransform().SetPosition({0, 0, -3});
    box = s.CreateObject("Box");
    boxRenderer = box->AddComponent<engine::MeshRenderer>(engine::MeshBuilder::Box({1, 1, 1}),
                                                          std::make_shared<engine::Material>("Lit"));
    engine::SceneObject* canvas = s.CreateObject("Canvas");
    canvas->AddComponent<engine::Canvas>();
    engine::SceneObject* b = s.CreateObject("Badge", canvas);
    b->AddComponent<engine::RectTransform>()->SizeDelta = {20, 20};
    badge = b->AddComponent<engine::Image>();
  }
  // The engine is detached from the renderer before either member is destroyed.
  ~StillScene() { engine.SetRenderer(nullptr); }
  // Steps once and tells whether the renderer really drew; a skipped frame gives false. Renderer
  // errors fail the test on every step, drawn or not.
  bool Frame() {
    engine.Step();
    EXPECT_EQ(renderer.LastErrors(), "");
    return renderer.DrewLastFrame();
  }
};

}  // namespace

TEST(StillFrameTest, AFrameLikeTheLastIsNotDrawnAndEveryKindOfChangeIs) {
  REQUIRE_GL();
  StillScene s;
  // With no earlier frame to compare with, the first one has to be drawn.
  ASSERT_TRUE(s.Frame());
  const engine::Picture first = s.renderer.Capture();
  EXPECT_FALSE(s.Frame());
  EXPECT_FALSE(s.Frame());
  EXPECT_EQ(s.renderer.Capture().rgba, first.rgba) << "the last picture stays readable";

  // The changes pile up, as nothing is undone between rows: the box stays hidden from the fourth
  // row on, so the camera row counts even without it. Marking the mesh colours and calling
  // Invalidate alter no value in the scene, yet each must still cause a redraw.
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"a moved block", [&] { s.box->GetTransform().SetPosition({0.1f, 0, 0}); }},
      {"a material colour", [&] { s.boxRenderer->GetMaterial().SetMainColor({1, 0, 0, 1}); }},
      {"mesh colours rewritten", [&] { s.boxRenderer->GetMesh()->MarkColorsChanged(); }},
      {"a hidden object", [&] { s.box->SetActive(false); }},
      {"a turned camera", [&] { s.camera->Object().GetTransform().SetPosition({0, 0.2f, -3}); }},
      {"an interface colour", [&] { s.badge->Color = {0, 1, 0, 1}; }},
      {"a window uncovered", [&] { s.renderer.Invalidate(); }},
      {"a resized screen", [&] { s.engine.GetScreen().Resize(200, 240); }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    change();
    EXPECT_TRUE(s.Frame());
    // One change costs exactly one drawn frame; a second would mean the renderer had not
    // remembered the new state.
    EXPECT_FALSE(s.Frame()) << "and then still again";
  }

  // A shader that moves with the clock makes every frame new.
  s.box->SetActive(true);
  s.boxRenderer->GetMaterial().shader = "Glow";
  EXPECT_TRUE(s.Frame());
  // The frame before would be new from the shader change alone; this one shows that passing time
  // is enough.
  EXPECT_TRUE(s.Frame());
}

TEST(StillFrameTest, UnderAFullOpaqueBackdropThe3DPictureDoesNotCount) {
  REQUIRE_GL();
  StillScene s;
  // Shares the badge's canvas and is created after it, so it is painted over the badge too.
  engine::SceneObject* panel = s.engine.GetScene().CreateObject("Backdrop", s.badge->Object().Parent());
  panel->AddComponent<engine::RectTransform>()->Stretch();
  auto* backdrop = panel->AddComponent<Backdrop>();
  s.boxRenderer->GetMaterial().shader = "Glow";  // would change every frame if it were drawn
  ASSERT_TRUE(s.Frame());
  EXPECT_FALSE(s.Frame());
  s.box->GetTransform().SetPosition({0.3f, 0, 0});
  EXPECT_FALSE(s.Frame()) << "nothing of the box can be seen";
  const engine::Picture covered = s.renderer.Capture();
  // The panel's 0.1, 0.1, 0.3 times 255 gives 25.5, 25.5 and 76.5, hence 26, 26, 77 with a little
  // room for rounding.
  EXPECT_EQ(covered.CountNear({26, 26, 77}, 2), covered.width * covered.height) << "the backdrop fills the frame";

  // Half transparent, it shows the box again.
  backdrop->Color.a = 0.5f;
  // Below full alpha the backdrop no longer calls CoverScreen, so the box and its moving shader
  // count again.
  EXPECT_TRUE(s.Frame());
  EXPECT_TRUE(s.Frame()) << "the glow pulses";
}

TEST(PartialRedrawTest, AFrameDrawnInTheChangedPartsOnlyEqualsAWholeFrame) {
  REQUIRE_GL();
  // The same scene twice: one renderer draws only what changed, the other every frame whole.
  StillScene part, whole;
  part.renderer.RedrawChangedOnly = true;
  // Without skipping, this renderer draws each frame afresh and serves as the reference picture.
  whole.renderer.SkipUnchangedFrames = false;
  // A small box and a badge moved away from it keep the changed areas small. The badge is
  // translucent, so blending it again over its own old pixels would give a colour that differs
  // from the whole frame.
  for (StillScene* s : {&part, &whole}) {
    s->box->GetTransform().SetLocalScale(glm::vec3(0.4f));
    s->badge->Rect()->AnchoredPosition = {-50, -90};
    s->badge->Color = {0.9f, 0.8f, 0.2f, 0.7f};
  }
  // Adds width times height of each rect. Overlaps count twice, so the sum is never less than the
  // area really covered.
  const auto area = [](const std::vector<glm::ivec4>& rects) {
    long a = 0;
    for (const glm::ivec4& r : rects) a += long(r.z) * r.w;
    return a;
  };
  struct Change {
    const char* what;
    std::function<void(StillScene&)> change;
    bool local;  // expected to be drawn in a small part
  };
  // Rows run in order on the same two scenes and build on each other. "The glow a frame later"
  // changes nothing itself: only the clock moves, and that must still lead to a small redraw.
  const Change changes[] = {
      {"first frame", [](StillScene&) {}, false},
      {"an interface colour", [](StillScene& s) { s.badge->Color = {0, 1, 0, 0.5f}; }, true},
      {"a moved block", [](StillScene& s) { s.box->GetTransform().SetPosition({0.15f, 0.1f, 0}); }, true},
      {"a block and a badge far apart", [](StillScene& s) {
         // Two changes in one frame: the areas of both are added up, and the sum must still stay
         // under the limit.
         s.box->GetTransform().SetPosition({0.1f, 0.1f, 0});
         s.badge->Color = {1, 0, 0, 1};
       }, true},
      {"a pulsing glow", [](StillScene& s) { s.boxRenderer->GetMaterial().shader = "Glow"; }, true},
      {"the glow a frame later", [](StillScene&) {}, true},
      {"a turned camera", [](StillScene& s) { s.camera->Object().GetTransform().SetPosition({0, 0.2f, -3}); }, false},
      {"a resized screen", [](StillScene& s) { s.engine.GetScreen().Resize(200, 240); }, false},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    c.change(part);
    c.change(whole);
    // Both scenes get the same change and the same number of fixed steps, so their clocks agree
    // and the glow is at the same point in both pictures.
    ASSERT_TRUE(part.Frame());
    ASSERT_TRUE(whole.Frame());
    const engine::Picture a = part.renderer.Capture(), b = whole.renderer.Capture();
    ASSERT_EQ(a.width, b.width);
    EXPECT_EQ(a.rgba, b.rgba) << "the kept and redrawn parts make up the whole frame";
    const std::vector<glm::ivec4>& drawn = part.renderer.LastRedrawnRects();
    if (c.local) {
      // At 160x240 the picture has 38400 pixels, so the redrawn rects must add up to fewer than
      // 19200.
      EXPECT_LT(area(drawn), long(a.width) * a.height / 2) << "only a small part is drawn";
      EXPECT_GT(area(drawn), 0);
    } else {
      ASSERT_EQ(drawn.size(), 1u);
      EXPECT_EQ(drawn[0], glm::ivec4(0, 0, a.width, a.height)) << "all of it";
    }
  }
}

TEST(UiPainterTest, AScreenCoveringQuadDropsWhatWasPaintedBeforeIt) {
  auto full = [](engine::UiPainter& p) { p.Rect({0, 0, 100, 50}, glm::vec4(1), glm::vec4(1)); };
  engine::UiPainter p;
  p.Begin(100, 50);
  full(p);
  p.CoverScreen();
  // The fingerprint of the covering quad on its own, which the second painting has to match
  // exactly.
  const uint64_t alone = p.Fingerprint();

  p.Begin(100, 50);
  p.Rect({10, 10, 5, 5}, glm::vec4(1, 0, 0, 1), glm::vec4(1, 0, 0, 1));
  p.Rect({20, 10, 5, 5}, glm::vec4(0, 1, 0, 1), glm::vec4(0, 1, 0, 1));
  full(p);
  p.CoverScreen();
  // CoverScreen has thrown away the two small quads but kept the covering one, so the count is 1
  // and not 3 or 0.
  EXPECT_TRUE(p.ScreenCovered());
  EXPECT_EQ(p.QuadCount(), 1);
  EXPECT_EQ(p.Fingerprint(), alone) << "what lies under the cover no longer counts";
  p.Rect({30, 10, 5, 5}, glm::vec4(1), glm::vec4(1));
  EXPECT_EQ(p.QuadCount(), 2) << "what comes after it is painted as usual";

  // Quads that leave part of the screen open cover nothing.
  const glm::vec4 partial[] = {{1, 0, 99, 50}, {0, 0, 100, 49}, {-5, -5, 104, 54}};
  // The rects are x, y, width, height on a 100x50 screen. The first leaves the column at x 0 open
  // and the second stops at y 49. The third is larger than the screen but starts at -5, so it ends
  // at 99 and 49, one short both ways.
  for (const glm::vec4& r : partial) {
    engine::UiPainter q;
    q.Begin(100, 50);
    q.Rect({10, 10, 5, 5}, glm::vec4(1), glm::vec4(1));
    q.Rect(r, glm::vec4(1), glm::vec4(1));
    q.CoverScreen();
    EXPECT_FALSE(q.ScreenCovered()) << r.x << "," << r.y << " " << r.z << "x" << r.w;
    // A refused cover drops nothing: the small quad and the large one both remain.
    EXPECT_EQ(q.QuadCount(), 2);
  }
  // A turned quad over the screen's middle leaves the corners open.
  engine::UiPainter turned;
  turned.Begin(100, 50);
  const glm::vec2 diamond[4] = {{50, -100}, {200, 25}, {50, 150}, {-100, 25}};
  turned.Quad(diamond, glm::vec4(1), glm::vec4(1));
  turned.CoverScreen();
  EXPECT_FALSE(turned.ScreenCovered());
}
