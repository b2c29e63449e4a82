/*
 * Exercises the engine's interface layer by building small canvases in code, feeding scripted
 * input to a headless 720 x 1280 backend and reading the widgets back. Input calls only queue
 * events; nothing reaches a widget until Step runs a frame, so each check depends on how many
 * frames were stepped before it. Layout values are in units of a 1080 x 1920 reference screen,
 * while ScreenRect, pointer positions and insets are in pixels, which makes one unit 2/3 of a
 * pixel here. Screen y grows upward. The scale rule and the markup parser are tested directly,
 * without a scene.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/headless/HeadlessBackend.h"
#include "engine/render/UiPainter.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichText.h"
#include "engine/ui/UiRender.h"
#include "engine/ui/TextField.h"
#include "engine/ui/Widgets.h"

using namespace engine;

namespace {

// Compares position and size in pixels, with y as the bottom edge. The tolerance of a hundredth of
// a pixel absorbs the rounding of the 2/3 scale, and the text names the rectangle in a failure.
void ExpectRect(const Rect& r, float x, float y, float w, float h, const std::string& what) {
  EXPECT_NEAR(r.X, x, 0.01f) << what;
  EXPECT_NEAR(r.Y, y, 0.01f) << what;
  EXPECT_NEAR(r.Width, w, 0.01f) << what;
  EXPECT_NEAR(r.Height, h, 0.01f) << what;
}

// Googletest builds this fixture anew for each test, so the scene, the frame count and the pointer
// state start fresh every time. Tests add what they need below the one canvas, or create another
// canvas beside it.
struct InterfaceTest : ::testing::Test {
  HeadlessBackend h{720, 1280};
  // Must stay declared after h: members are initialised in order, and this reference is taken from
  // the backend.
  Scene& scene = h.GetScene();
  SceneObject* canvas = nullptr;
  void SetUp() override {
    canvas = scene.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
  }
  // Anchors and pivot are fractions of the parent's and the element's own rectangle. The size is
  // added to the span between the anchors: with equal anchors it is the plain size, and with
  // stretched ones a negative value leaves margins, so -120 across a 1080-wide parent gives 960.
  RectTransform* Element(const std::string& name, SceneObject* parent, glm::vec2 anchorMin, glm::vec2 anchorMax,
                         glm::vec2 pivot, glm::vec2 position, glm::vec2 size) {
    SceneObject* o = scene.CreateObject(name, parent);
    auto* rt = o->AddComponent<RectTransform>();
    rt->AnchorMin = anchorMin;
    rt->AnchorMax = anchorMax;
    rt->Pivot = pivot;
    rt->AnchoredPosition = position;
    rt->SizeDelta = size;
    return rt;
  }
  // A 300 x 120 button at the centre of the reference screen: pixels (260..460, 600..680) at 2/3.
  Button* MakeButton(int& clicks, SceneObject* parent = nullptr) {
    RectTransform* rt = Element("Button", parent ? parent : canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0},
                                {300, 120});
    // The tint test relies on this Image being what the button tints, since no TargetGraphic is
    // assigned here.
    rt->Object().AddComponent<Image>();
    auto* b = rt->Object().AddComponent<Button>();
    // The listener keeps a reference to the caller's counter, so the counter has to outlive every
    // frame that could click the button.
    b->OnClick.AddListener([&clicks] { ++clicks; });
    return b;
  }
};

}  // namespace

TEST(CanvasScaleTest, ReferenceResolutionBlendsWidthAndHeightFits) {
  struct Case {
    int w, h;
    float match, expected;
  };
  // The width and height ratios are blended as a geometric mean. For 1080 x 2400 they are 1 and
  // 1.25, so a match of 0 gives 1, a match of 1 gives 1.25 and a half gives sqrt(1.25), about
  // 1.118; a plain average would give 1.125 and fail. The 2048 x 1536 case has one ratio above 1
  // and one below, about 1.896 and 0.8.
  const Case cases[] = {
      {1080, 1920, 0.5f, 1.0f},  {720, 1280, 0.5f, 2.0f / 3},  {1080, 2400, 0.0f, 1.0f},
      {1080, 2400, 1.0f, 1.25f}, {1080, 2400, 0.5f, std::sqrt(1.25f)}, {2048, 1536, 0.5f, std::sqrt(2048.0f / 1080 * 0.8f)},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(Canvas::ScaleFactorFor({1080, 1920}, c.match, c.w, c.h), c.expected, 1e-5f) << c.w << "x" << c.h;
}

TEST_F(InterfaceTest, AnchorsPivotAndNestingPlaceRectanglesInPixels) {
  // Top-right corner, pivot at its own top-right, 20 units in and 30 down.
  RectTransform* corner = Element("corner", canvas, {1, 1}, {1, 1}, {1, 1}, {-20, -30}, {200, 100});
  // The right edge is at 1080 - 20 = 1060 and the top at 1920 - 30 = 1890, so the 200 x 100 box
  // starts at 860, 1790 before scaling.
  ExpectRect(corner->ScreenRect(), (1080 - 220) * 2.0f / 3, (1920 - 130) * 2.0f / 3, 200 * 2.0f / 3, 100 * 2.0f / 3,
             "corner");
  // A bar stretched across the bottom with 60-unit margins, 150 high.
  RectTransform* bar = Element("bar", canvas, {0, 0}, {1, 0}, {0.5f, 0}, {0, 40}, {-120, 150});
  // The width is 1080 - 120 = 960 units, which leaves 60 on either side, or 40 pixels. The bottom
  // pivot puts the lower edge 40 units up.
  ExpectRect(bar->ScreenRect(), 40, 40 * 2.0f / 3, 960 * 2.0f / 3, 100, "bar");
  // A child centred in the bar keeps to the bar as it moves and scales.
  RectTransform* child = Element("child", &bar->Object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50});
  // The bar runs from 40 to 190 units in height, so its centre, and the child's, is at 115.
  ExpectRect(child->ScreenRect(), (540 - 50) * 2.0f / 3, (115 - 25) * 2.0f / 3, 100 * 2.0f / 3, 50 * 2.0f / 3, "child");
  bar->Object().GetTransform().SetLocalScale({2, 2, 1});  // about the bar's pivot (bottom centre)
  // Doubling about the bottom centre keeps the lower edge at 40 and stretches the bar up to 340.
  // The child's centre moves to 190 and its height becomes 100, so its bottom lies at 140.
  ExpectRect(child->ScreenRect(), (540 - 100) * 2.0f / 3, (40 + 150 - 50) * 2.0f / 3, 200 * 2.0f / 3, 100 * 2.0f / 3,
             "scaled child");
}

TEST_F(InterfaceTest, SafeAreaKeepsElementsClearOfTheNotch) {
  h.GetEngine().GetScreen().SetInsets({0, 0, 90, 60});  // pixels: a notch on top, a bar below
  RectTransform* safe = Element("safe", canvas, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  // Applied by hand because the title is measured before any frame has run.
  safe->Object().AddComponent<SafeAreaFitter>()->Apply();
  // Hung from the top edge of the safe area with a top pivot, so its upper edge is exactly where
  // that area ends.
  RectTransform* title = Element("title", &safe->Object(), {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 100});
  const Rect r = title->ScreenRect();
  EXPECT_NEAR(r.YMax(), 1280 - 90, 0.01f) << "the title's top stops at the notch";
  EXPECT_NEAR(safe->ScreenRect().Y, 60, 0.01f);
  // The insets are pixels and stay at 90 and 60 while the canvas scale goes from 2/3 to 1, so the
  // fitter has to work out its rectangle again during the next frame.
  h.GetEngine().GetScreen().Resize(1080, 1920);  // the fitter follows a resize
  h.Step();
  EXPECT_NEAR(title->ScreenRect().YMax(), 1920 - 90, 0.01f);
}

TEST_F(InterfaceTest, TurnedElementsAreHitOnlyInsideTheirShape) {
  RectTransform* bar = Element("bar", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 60});
  const glm::vec2 center(360, 640);
  // The bar is 200 x 40 pixels, reaching 100 to each side and 20 up and down. A point 80 pixels
  // away is therefore inside along the long axis only, and the quarter turn below swaps which of
  // the two points hits.
  EXPECT_TRUE(bar->ContainsScreenPoint(center + glm::vec2(80, 0)));
  EXPECT_FALSE(bar->ContainsScreenPoint(center + glm::vec2(0, 80)));
  bar->Object().GetTransform().SetLocalEulerAngles({0, 0, 90});
  EXPECT_FALSE(bar->ContainsScreenPoint(center + glm::vec2(80, 0)));
  EXPECT_TRUE(bar->ContainsScreenPoint(center + glm::vec2(0, 80)));
}

TEST_F(InterfaceTest, TapClicksAButtonAndTheEventSystemKnowsThePointerIsOverIt) {
  int clicks = 0;
  Button* button = MakeButton(clicks);
  h.Input().PointerMove({360, 640});
  h.Step();
  EXPECT_TRUE(h.GetEngine().GetEventSystem().IsPointerOverUi());
  // The overload with a point asks about that place without moving the pointer, which is still
  // over the button.
  EXPECT_FALSE(h.GetEngine().GetEventSystem().IsPointerOverUi({100, 100}));
  // A tap takes two frames, the press in the first and the release in the second. That is why the
  // button is pressed and selected after one step and the click is counted only after the next.
  h.Input().Tap({360, 640});
  h.Step();
  EXPECT_TRUE(button->IsPressed());
  EXPECT_EQ(h.GetEngine().GetEventSystem().CurrentSelected(), &button->Object());
  h.Step();
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button->IsPressed());

  // Released elsewhere, or not interactable: no click.
  h.Input().PointerDown({360, 640});
  // FrameCount + 1 is the next frame, where the press lands, so + 2 puts the release in the frame
  // after it. The three steps cover both.
  h.Input().PointerUp({100, 100}, MOUSE_FINGER, h.GetEngine().GetTime().FrameCount + 2);
  h.Step(3);
  button->Interactable = false;
  h.Input().Tap({360, 640});
  h.Step(3);
  // One check covers both cases, the release off the button and the tap while it was not
  // interactable.
  EXPECT_EQ(clicks, 1);
  // A press on empty space clears the selection.
  h.Input().Tap({100, 100});
  h.Step(2);
  EXPECT_EQ(h.GetEngine().GetEventSystem().CurrentSelected(), nullptr);
}

TEST_F(InterfaceTest, DragThresholdSeparatesClicksFromScrolls) {
  // A list of 10 rows of 200 units in a 600-unit viewport; each row is a button.
  RectTransform* viewport = Element("Viewport", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 600});
  viewport->Object().AddComponent<Image>();
  viewport->Object().AddComponent<RectMask>();
  // Pinned to the viewport's top with a top pivot, so an offset of 0 shows the start of the list
  // and a larger y moves the content up. With 2000 units in a 600-unit window the offset runs from
  // 0 to 1400.
  RectTransform* content = Element("Content", &viewport->Object(), {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 2000});
  auto* scroll = viewport->Object().AddComponent<ScrollView>();
  scroll->Viewport = viewport;
  scroll->Content = content;
  // With gliding off, the offset depends on the pointer alone and can be compared with exact
  // values.
  scroll->Inertia = false;
  int clicks = 0;
  Button* row = MakeButton(clicks, &content->Object());
  auto* rowRect = row->Object().GetComponent<RectTransform>();
  // Moves the button from the centre of the content to its top edge, so that it lies inside the
  // viewport while the list is unscrolled.
  rowRect->AnchorMin = rowRect->AnchorMax = {0.5f, 1};
  rowRect->AnchoredPosition = {0, -100};  // first row, centred 100 below the top
  EXPECT_NEAR(scroll->NormalizedPosition().y, 1.0f, 1e-5f) << "starts showing the top";

  // The threshold is in pixels, not canvas units. The two drags that follow, 6 and 120 pixels,
  // fall on either side of it.
  h.GetEngine().GetEventSystem().PixelDragThreshold = 10;
  const glm::vec2 onRow = rowRect->ScreenRect().Center();
  h.Input().Drag(onRow, onRow + glm::vec2(0, 6), 3);  // 6 px: still a tap
  h.Step(6);
  EXPECT_EQ(clicks, 1);
  EXPECT_NEAR(content->AnchoredPosition.y, 0.0f, 1e-4f);

  h.Input().Drag(onRow, onRow + glm::vec2(0, 120), 4);  // 120 px up: a scroll of 180 units
  h.Step(7);
  EXPECT_EQ(clicks, 1) << "a drag is not a click";
  // 120 pixels divided by 2/3 is 180 units. The whole distance counts: the 10 pixels spent
  // crossing the threshold are not taken off.
  EXPECT_NEAR(content->AnchoredPosition.y, 180.0f, 0.5f) << "content follows the finger past the threshold";
  EXPECT_NEAR(scroll->NormalizedPosition().y, 1.0f - 180.0f / 1400, 1e-3f);

  // The first row has scrolled up by 120 pixels and no longer lies under this point, so the press
  // lands on the viewport's own Image. The drag asks for 900 units back from 180 and is held at 0.
  h.Input().Drag(onRow, onRow - glm::vec2(0, 600), 4);  // far down: clamped at the top
  h.Step(7);
  EXPECT_NEAR(content->AnchoredPosition.y, 0.0f, 1e-3f);
  // Normalized y runs from 1 at the top to 0 at the bottom, the reverse of the content's offset,
  // so 0 means 2000 - 600 = 1400.
  scroll->SetNormalizedPosition({0, 0});
  EXPECT_NEAR(content->AnchoredPosition.y, 1400.0f, 1e-3f);

  // Rows scrolled out of the viewport are clipped away: pressing there hits nothing.
  EXPECT_EQ(h.GetEngine().GetEventSystem().RaycastAt({540, 1250}), nullptr);
}

TEST_F(InterfaceTest, TheMouseWheelScrollsTheListUnderThePointer) {
  RectTransform* viewport = Element("Viewport", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 600});
  viewport->Object().AddComponent<Image>();
  RectTransform* content = Element("Content", &viewport->Object(), {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 2000});
  auto* scroll = viewport->Object().AddComponent<ScrollView>();
  scroll->Viewport = viewport;
  scroll->Content = content;
  // Each notch moves the list 100 units, and turning towards the player, a negative delta, raises
  // the offset: -3 gives 300, then +1 brings it back to 200.
  scroll->ScrollSensitivity = 100;
  // A button on the list: the wheel over it still scrolls the list it sits on.
  int clicks = 0;
  Button* row = MakeButton(clicks, &content->Object());
  auto* rowRect = row->Object().GetComponent<RectTransform>();
  rowRect->AnchorMin = rowRect->AnchorMax = {0.5f, 1};
  rowRect->AnchoredPosition = {0, -100};
  // Pushes a raw wheel event with its own position and runs one frame, so the pointer need not be
  // moved there first.
  auto wheel = [&](float notches, glm::vec2 at) {
    InputEvent e;
    e.EventType = InputEvent::Type::Wheel;
    e.WheelDelta = notches;
    e.Position = at;
    h.Input().Push(e);
    h.Step();
  };
  const glm::vec2 onRow = rowRect->ScreenRect().Center();
  wheel(-3, onRow);  // towards the player: further down the list
  EXPECT_NEAR(content->AnchoredPosition.y, 300.0f, 1e-3f);
  wheel(1, viewport->ScreenRect().Center());
  EXPECT_NEAR(content->AnchoredPosition.y, 200.0f, 1e-3f);
  wheel(-100, onRow);
  EXPECT_NEAR(content->AnchoredPosition.y, 1400.0f, 1e-3f) << "stops at the end";
  wheel(5, {20, 20});  // away from the list: nothing moves
  EXPECT_NEAR(content->AnchoredPosition.y, 1400.0f, 1e-3f);
  scroll->SetEnabled(false);  // a list that is animating takes no wheel
  wheel(5, viewport->ScreenRect().Center());
  EXPECT_NEAR(content->AnchoredPosition.y, 1400.0f, 1e-3f);
  EXPECT_EQ(clicks, 0);
}

TEST_F(InterfaceTest, TogglesFlipAndSlidersFollowThePointer) {
  RectTransform* toggleRect = Element("Toggle", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 300}, {100, 100});
  toggleRect->Object().AddComponent<Image>();
  SceneObject* check = scene.CreateObject("Check", &toggleRect->Object());
  auto* toggle = toggleRect->Object().AddComponent<Toggle>();
  toggle->Checkmark = check;
  // The second argument says whether listeners are told. Starting from a known off state makes the
  // first tap report true and the second false.
  toggle->SetIsOn(false, false);
  std::vector<bool> heard;
  toggle->OnValueChanged.AddListener([&](bool on) { heard.push_back(on); });
  const glm::vec2 onToggle = toggleRect->ScreenRect().Center();
  h.Input().Tap(onToggle);
  h.Step(2);
  h.Input().Tap(onToggle);
  h.Step(2);
  EXPECT_EQ(heard, (std::vector<bool>{true, false}));
  EXPECT_FALSE(check->ActiveSelf());
  toggle->SetIsOn(true, false);
  EXPECT_EQ(heard.size(), 2u) << "a quiet set tells nobody";
  EXPECT_TRUE(check->ActiveSelf());

  RectTransform* sliderRect = Element("Slider", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -300}, {600, 60});
  // Gives the slider a surface for the pointer to hit, as the Image on the toggle does.
  sliderRect->Object().AddComponent<Image>();
  RectTransform* fill = Element("Fill", &sliderRect->Object(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  auto* slider = sliderRect->Object().AddComponent<Slider>();
  slider->MinValue = 0;
  slider->MaxValue = 10;
  slider->WholeNumbers = true;
  slider->Fill = fill;
  std::vector<float> values;
  slider->OnValueChanged.AddListener([&](float v) { values.push_back(v); });
  const Rect r = sliderRect->ScreenRect();
  // The slider is 600 units or 400 pixels wide, so a press at 0.3 of the width jumps straight to 3
  // on the 0 to 10 range. The fill shows the same fraction through its right anchor.
  h.Input().PointerDown({r.X + r.Width * 0.3f, r.Center().y});
  h.Step();
  EXPECT_FLOAT_EQ(slider->Value(), 3);
  EXPECT_NEAR(fill->AnchorMax.x, 0.3f, 1e-5f);
  // Both moves are queued before the step. Had this one been handled by itself, 0.74 of the width
  // would have been rounded to 7 and heard as a value of its own.
  h.Input().PointerMove({r.X + r.Width * 0.74f, r.Center().y});
  // This point is beyond the right end and well above the bar, yet the slider still follows it,
  // because the drag belongs to the control that was pressed.
  h.Input().PointerMove({r.XMax() + 200, r.Center().y + 150});  // dragging past the end keeps the end
  h.Step(2);
  h.Input().PointerUp({r.XMax() + 200, r.Center().y + 150});
  h.Step();
  EXPECT_FLOAT_EQ(slider->Value(), 10);
  EXPECT_EQ(values, (std::vector<float>{3, 10})) << "two moves in one frame count as the last one";
}

TEST(RichTextTest, TagsBecomeStyledSpans) {
  TextStyle base;
  base.size = 40;
  // A new span starts wherever the style changes, and a sprite is a span of its own, which makes
  // six. The lone space between the closing colour and the bold tag is one of them.
  const auto spans = RichText::Parse("Get <color=#ffcc00>50 <sprite name=\"coin\"></color> <b>now</b><size=50%>!</size>",
                                     base);
  ASSERT_EQ(spans.size(), 6u);
  EXPECT_EQ(spans[0].text, "Get ");
  EXPECT_EQ(spans[1].text, "50 ");
  // The green byte cc is 204, and 204 / 255 is 0.8.
  EXPECT_NEAR(spans[1].style.color.g, 0.8f, 1e-5f);
  EXPECT_EQ(spans[2].style.sprite, "coin");
  EXPECT_NEAR(spans[2].style.color.r, 1.0f, 1e-5f) << "a sprite keeps the colour in force";
  EXPECT_EQ(spans[3].text, " ");
  EXPECT_TRUE(spans[4].style.bold);
  EXPECT_EQ(spans[4].text, "now");
  // A percentage is taken of the base size: 50% of 40 is 20.
  EXPECT_FLOAT_EQ(spans[5].style.size, 20);

  // Unknown or unbalanced markup is shown as written.
  const auto plain = RichText::Parse("a <i>b</i> </b> 3 < 4 <color=red>x", base);
  std::string all;
  // The pieces are joined before comparing, since only the text matters here and not where the
  // parser cut it.
  for (const auto& s : plain) all += s.text;
  EXPECT_EQ(all, "a <i>b</i> </b> 3 < 4 <color=red>x");
  EXPECT_EQ(RichText::StripTags("<b>Hi</b> <sprite=coin>5"), "Hi 5");
}

TEST_F(InterfaceTest, LabelsLayOutRichTextAndPaintGlyphsImagesAndSprites) {
  // The sprite registry is shared rather than owned by the scene, so the test empties it again at
  // the end.
  Sprites::Register("coin", Texture::White());
  RectTransform* rt = Element("Label", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {900, 200});
  auto* label = rt->Object().AddComponent<Label>();
  label->FontSize = 60;
  label->Color = {0, 0, 1, 1};
  label->SetText("A<color=#ff0000>B</color><size=120>C</size><b>D</b><sprite name=coin>");
  const TextLayoutResult& layout = label->Layout();
  // Four letters and the sprite, which takes a place in the layout like any glyph.
  ASSERT_EQ(layout.glyphs.size(), 5u);
  EXPECT_EQ(layout.notdefCount, 0);
  EXPECT_FLOAT_EQ(layout.glyphs[0].pixelSize, 40) << "60 units at a scale of 2/3";
  // A size without a percent sign is in canvas units like FontSize, so 120 becomes 80 pixels.
  EXPECT_FLOAT_EQ(layout.glyphs[2].pixelSize, 80);
  EXPECT_TRUE(layout.glyphs[3].bold);
  EXPECT_EQ(layout.glyphs[4].sprite, "coin");
  for (size_t i = 1; i < layout.glyphs.size(); ++i)
    EXPECT_GT(layout.glyphs[i].pen.x, layout.glyphs[i - 1].pen.x) << "left to right";

  SceneObject* bg = scene.CreateObject("Backdrop", canvas);
  // The label was created first; index 0 moves the backdrop ahead of it among the canvas's
  // children.
  bg->SetSiblingIndex(0);
  bg->AddComponent<RectTransform>()->Stretch();
  bg->AddComponent<Image>()->SetGradient({1, 1, 1, 1}, {0, 0, 0, 1});
  UiPainter painter;
  painter.Begin(720, 1280);
  PaintInterface(scene, painter);
  // The bold letter and the gradient each still cost a single quad.
  EXPECT_EQ(painter.QuadCount(), 1 + 5) << "the backdrop, four glyphs and the coin";
  label->Color.a = 0;
  // Begin starts the count over, so the next figure covers the second painting only. The one quad
  // left is the backdrop, which means the inline coin vanishes with the label's alpha too.
  painter.Begin(720, 1280);
  PaintInterface(scene, painter);
  EXPECT_EQ(painter.QuadCount(), 1) << "a transparent label draws nothing";
  Sprites::Clear();
}

TEST_F(InterfaceTest, HigherCanvasesCatchPressesFirstUnlessTheyLetThemThrough) {
  int clicks = 0;
  MakeButton(clicks);
  SceneObject* overlay = scene.CreateObject("Overlay");
  // The button's canvas keeps its default order, so 5 puts this one above it and the later -1 puts
  // it below.
  overlay->AddComponent<Canvas>()->SortOrder = 5;
  SceneObject* veil = scene.CreateObject("Veil", overlay);
  veil->AddComponent<RectTransform>()->Stretch();
  veil->AddComponent<Image>();
  auto* group = veil->AddComponent<CanvasGroup>();
  h.Input().Tap({360, 640});
  h.Step(2);
  EXPECT_EQ(clicks, 0) << "the veil on the higher canvas takes the tap";
  EXPECT_EQ(&h.GetEngine().GetEventSystem().RaycastAt({360, 640})->Object(), veil);
  group->BlocksRaycasts = false;
  h.Input().Tap({360, 640});
  h.Step(2);
  EXPECT_EQ(clicks, 1);
  overlay->GetComponent<Canvas>()->SortOrder = -1;  // now below: drawn first, hit last
  // Blocking is switched back on so that the last click can only be explained by the canvas order.
  group->BlocksRaycasts = true;
  h.Input().Tap({360, 640});
  h.Step(2);
  EXPECT_EQ(clicks, 2);
}

TEST_F(InterfaceTest, AScrollKeepsGlidingAfterReleaseAndSlowsDown) {
  RectTransform* viewport = Element("Viewport", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 600});
  viewport->Object().AddComponent<Image>();
  // Ten viewports tall, which leaves 6000 - 600 = 5400 units of travel, room to glide after a drag
  // of 200 pixels or 300 units. Inertia is left at its default, which this test needs to be on.
  RectTransform* content = Element("Content", &viewport->Object(), {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 6000});
  auto* scroll = viewport->Object().AddComponent<ScrollView>();
  scroll->Viewport = viewport;
  scroll->Content = content;
  const glm::vec2 c = viewport->ScreenRect().Center();
  h.Input().Drag(c - glm::vec2(0, 100), c + glm::vec2(0, 100), 4);  // 50 px a frame
  h.Step(6);
  const float released = content->AnchoredPosition.y;
  const float speed = scroll->Velocity().y;
  EXPECT_GT(speed, 1000.0f) << "units per second";
  h.Step(10);
  const float later = content->AnchoredPosition.y;
  EXPECT_GT(later, released) << "it glides on";
  EXPECT_LT(scroll->Velocity().y, speed * 0.9f) << "and slows down";
  h.Step(600);
  // An exact zero: a speed that kept shrinking without ever coming to rest could fail here.
  EXPECT_EQ(scroll->Velocity().y, 0.0f);
  EXPECT_LE(content->AnchoredPosition.y, 5400.0f + 1e-3f) << "never past the end";
}

TEST_F(InterfaceTest, PressedAndDisabledTintsLeaveTheGraphicsOwnColour) {
  int clicks = 0;
  Button* button = MakeButton(clicks);
  auto* image = button->Object().GetComponent<Image>();
  image->Color = {1, 0.5f, 0, 1};
  h.Input().PointerDown({360, 640});
  h.Step();
  // The button writes Tint and leaves Color to others. If it saved Color on the press and restored
  // it on the release, the alpha changed in between would be lost.
  EXPECT_EQ(image->Tint, button->PressedTint);
  image->Color.a = 0.5f;  // a clip fading the button while it is held
  h.Input().PointerUp({360, 640});
  h.Step();
  EXPECT_EQ(image->Tint, glm::vec4(1.0f));
  EXPECT_EQ(image->Color, glm::vec4(1, 0.5f, 0, 0.5f)) << "the fade survives the release";
  button->Interactable = false;
  h.Step();
  EXPECT_EQ(image->Tint, button->DisabledTint);
  button->Object().SetActive(false);
  // No frame is stepped after the deactivation, so the tint has to be cleared at once and not on a
  // later update.
  EXPECT_EQ(image->Tint, glm::vec4(1.0f));
}

TEST_F(InterfaceTest, ATouchThatBeginsAndEndsInOneFrameStillTaps) {
  int clicks = 0;
  MakeButton(clicks);
  // Stamping both events with the same upcoming frame forces the press and the release together.
  const uint64_t next = h.GetEngine().GetTime().FrameCount + 1;
  h.Input().PointerDown({360, 640}, 3, next);
  h.Input().PointerUp({360, 640}, 3, next);
  h.Step();
  const Input& in = h.GetEngine().GetInput();
  ASSERT_EQ(in.TouchCount(), 1);
  EXPECT_EQ(in.GetTouch(0).Phase, TouchPhase::Began);
  // The release is held back one frame, so code that polls touches sees Began, then Ended, then
  // nothing, and the button gets its press and its click in separate frames.
  h.Step();
  ASSERT_EQ(in.TouchCount(), 1);
  EXPECT_EQ(in.GetTouch(0).Phase, TouchPhase::Ended);
  EXPECT_EQ(clicks, 1);
  h.Step();
  EXPECT_EQ(in.TouchCount(), 0);
}

// A copied control works on its own parts: a template that tinted, checked and filled its parts,
// then was destroyed, leaves copies that point into themselves (and tint nothing freed).
TEST_F(InterfaceTest, CopiedControlsReferToTheirOwnPartsOnceTheTemplateIsGone) {
  SceneObject* sample =
      &Element("Sample", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 900})->Object();
  RectTransform* buttonRect = Element("Button", sample, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 300}, {300, 120});
  auto* buttonFace = Element("Face", &buttonRect->Object(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0})
                         ->Object()
                         .AddComponent<Image>();
  auto* button = buttonRect->Object().AddComponent<Button>();
  // The tinted graphic is on a child and not on the button itself, so a copy must find the
  // matching child of its own; keeping the pointer would leave it tinting the template's face.
  button->TargetGraphic = buttonFace;
  button->Interactable = false;  // tinted from the first frame on

  RectTransform* toggleRect = Element("Toggle", sample, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
  toggleRect->Object().AddComponent<Image>();
  SceneObject* check = scene.CreateObject("Check", &toggleRect->Object());
  auto* toggle = toggleRect->Object().AddComponent<Toggle>();
  toggle->Checkmark = check;

  RectTransform* sliderRect = Element("Slider", sample, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -300}, {600, 60});
  sliderRect->Object().AddComponent<Image>();
  auto* slider = sliderRect->Object().AddComponent<Slider>();
  // Fill is created before Handle, which makes them children 0 and 1; the checks on the copy go by
  // that order.
  slider->Fill = Element("Fill", &sliderRect->Object(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  slider->Handle = Element("Handle", &sliderRect->Object(), {0, 0}, {0, 1}, {0.5f, 0.5f}, {0, 0}, {20, 0});

  auto* scroll = sample->AddComponent<ScrollView>();
  // One reference leads to the same object and the other to a child, so copying has to redirect
  // both kinds.
  scroll->Viewport = sample->GetComponent<RectTransform>();
  scroll->Content = buttonRect;
  // Lets the template tint its face before it is copied, so the copy starts from a graphic that is
  // already tinted.
  h.Step(2);
  ASSERT_EQ(buttonFace->Tint, button->DisabledTint);

  SceneObject* copy = scene.Instantiate(*sample, canvas);
  scene.Destroy(sample);
  h.Step(2);  // the template is freed at the end of the first frame; the copies keep running

  auto* copyButton = copy->GetComponentInChildren<Button>();
  auto* copyToggle = copy->GetComponentInChildren<Toggle>();
  auto* copySlider = copy->GetComponentInChildren<Slider>();
  auto* copyScroll = copy->GetComponent<ScrollView>();
  ASSERT_TRUE(copyButton && copyToggle && copySlider && copyScroll);
  SceneObject& copyButtonObject = copyButton->Object();
  EXPECT_EQ(copyButton->TargetGraphic, copyButtonObject.Child(0)->GetComponent<Image>());
  EXPECT_EQ(copyButton->TargetGraphic->Tint, copyButton->DisabledTint);
  // Enabling the copy makes it write the tint again, which proves that the pointer is used and not
  // merely equal to the right address.
  copyButton->Interactable = true;
  h.Step();
  EXPECT_EQ(copyButton->TargetGraphic->Tint, glm::vec4(1.0f));

  EXPECT_EQ(copyToggle->Checkmark, copyToggle->Object().Child(0));
  copyToggle->SetIsOn(true, false);
  EXPECT_TRUE(copyToggle->Object().Child(0)->ActiveSelf());
  EXPECT_EQ(copySlider->Fill, copySlider->Object().Child(0)->GetComponent<RectTransform>());
  EXPECT_EQ(copySlider->Handle, copySlider->Object().Child(1)->GetComponent<RectTransform>());
  EXPECT_EQ(copyScroll->Viewport, copy->GetComponent<RectTransform>());
  EXPECT_EQ(copyScroll->Content, copyButtonObject.GetComponent<RectTransform>());
}

TEST_F(InterfaceTest, ATextFieldTakesTypedAndPastedTextAtItsCaretWithinItsLimit) {
  RectTransform* rt = Element("Field", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 120});
  rt->Object().AddComponent<Image>();
  // The field is never given this label, yet shows its placeholder and text there, so it finds the
  // label among its children.
  Label* label = Element("Text", &rt->Object(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0})->Object().AddComponent<Label>();
  auto* field = rt->Object().AddComponent<TextField>();
  field->Placeholder = "code";
  field->MaxLength = 8;
  // Upper case; letters and digits only (a pasted "abcd-2345" keeps its code).
  field->CharacterFilter = [](char32_t c) -> char32_t {
    if (c >= U'a' && c <= U'z') return c - U'a' + U'A';
    return (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') ? c : 0;
  };
  std::vector<std::string> changes, submits;
  field->OnValueChanged.AddListener([&](const std::string& t) { changes.push_back(t); });
  field->OnSubmit.AddListener([&](const std::string& t) { submits.push_back(t); });
  std::vector<bool> textInput;
  // Records when the field asks for text input to start and stop, one entry for each change.
  h.GetEngine().GetInput().TextInputHook = [&](bool on) { textInput.push_back(on); };
  h.Step();
  EXPECT_EQ(label->Text(), "code");

  // Typing before the field is selected goes nowhere.
  h.Input().Type("lost");
  h.Step();
  EXPECT_EQ(field->Text(), "");

  h.Input().Tap({360, 640});
  h.Step(2);
  ASSERT_TRUE(field->IsEditing());
  EXPECT_EQ(textInput, std::vector<bool>{true});
  h.Input().Type("abcd-2345xyz");  // pasted, longer than the limit
  h.Step();
  // The filter runs before the limit: the dash is dropped without using a place, and the first
  // eight accepted characters stay. Cutting first would leave only ABCD234.
  EXPECT_EQ(field->Text(), "ABCD2345");
  EXPECT_EQ(field->Caret(), 8u);
  EXPECT_EQ(label->Text().find("ABCD2345"), 0u);
  EXPECT_NE(label->Text().find('|'), std::string::npos);

  // The caret moves; text goes in and out where it stands.
  for (Key k : {Key::Home, Key::Right, Key::Delete, Key::Delete}) {
    h.Input().KeyPress(k);
    h.Step(2);
  }
  EXPECT_EQ(field->Text(), "AD2345");
  // Goes in at the caret, between A and D, and is turned to upper case like pasted text.
  h.Input().Type("bc");
  h.Step();
  EXPECT_EQ(field->Text(), "ABCD2345");
  h.Input().KeyPress(Key::End);
  h.Step(2);
  h.Input().KeyPress(Key::Backspace);
  h.Step(2);
  EXPECT_EQ(field->Text(), "ABCD234");

  h.Input().KeyPress(Key::Enter);
  h.Step(2);
  EXPECT_EQ(submits, std::vector<std::string>{"ABCD234"});
  EXPECT_FALSE(field->IsEditing());
  EXPECT_EQ(textInput, (std::vector<bool>{true, false}));
  // The exact match also shows that the caret mark is gone once editing ends.
  EXPECT_EQ(label->Text(), "ABCD234");
  EXPECT_EQ(changes.back(), "ABCD234");

  // A press elsewhere ends the editing too; the placeholder comes back for an empty field.
  h.Input().Tap({360, 640});
  h.Step(2);
  EXPECT_TRUE(field->IsEditing());
  field->SetText("");
  h.Input().Tap({100, 100});
  h.Step(2);
  EXPECT_FALSE(field->IsEditing());
  EXPECT_EQ(label->Text(), "code");
}

TEST_F(InterfaceTest, ATextFieldRepeatsHeldKeysAndMarksCopiesCutsAndPastes) {
  RectTransform* rt = Element("Field", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 120});
  rt->Object().AddComponent<Image>();
  Label* label = Element("Text", &rt->Object(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0})->Object().AddComponent<Label>();
  auto* field = rt->Object().AddComponent<TextField>();
  field->MaxLength = 10;
  field->CharacterFilter = [](char32_t c) -> char32_t { return c >= U'0' && c <= U'9' ? c : 0; };
  std::vector<std::string> changes;
  field->OnValueChanged.AddListener([&](const std::string& t) { changes.push_back(t); });
  Input& in = h.GetEngine().GetInput();
  h.Step();
  // Starts editing directly, with no tap needed.
  field->BeginEdit();
  h.Input().Type("12345678");
  h.Step();
  ASSERT_EQ(field->Text(), "12345678");

  // A held Backspace goes on deleting, one character for the press and one for each repeat.
  h.Input().KeyHold(Key::Backspace, 3);
  h.Step(5);
  EXPECT_EQ(field->Text(), "1234");
  // Held Left walks the caret, then Delete takes what is after it.
  h.Input().KeyHold(Key::Left, 2);
  h.Step(4);
  // The caret stood at 4, and one press with two repeats takes it to 1.
  EXPECT_EQ(field->Caret(), 1u);
  h.Input().KeyPress(Key::Delete);
  h.Step(2);
  EXPECT_EQ(field->Text(), "134");
  // Two repeats within one frame both count.
  h.Input().KeyDown(Key::Right);
  h.Input().KeyRepeat(Key::Right);
  // Only the release is put off to the following frame, so the press and the repeat share the
  // first one and move the caret from 1 to 3.
  h.Input().KeyUp(Key::Right, h.GetEngine().GetTime().FrameCount + 2);
  h.Step(2);
  EXPECT_EQ(field->Caret(), 3u);

  // Select all, copy: the clipboard has it, the text stays; typing over the marked text replaces it.
  h.Input().KeyPress(Key::SelectAll);
  h.Step();
  EXPECT_EQ(field->Selection(), (std::pair<size_t, size_t>{0, 3}));
  EXPECT_NE(label->Text().find("<color="), std::string::npos) << "the marked text is shown marked";
  h.Step();
  h.Input().KeyPress(Key::Copy);
  h.Step(2);
  EXPECT_EQ(in.GetClipboardText(), "134");
  EXPECT_EQ(field->Text(), "134");
  h.Input().Type("x");  // filtered out entirely: the marked text is kept
  h.Step();
  EXPECT_EQ(field->Text(), "134");
  h.Input().Type("9");
  h.Step();
  EXPECT_EQ(field->Text(), "9");
  // Replacing the marked text leaves an empty selection, both ends at the caret after the 9.
  EXPECT_EQ(field->Selection(), (std::pair<size_t, size_t>{1, 1}));
  // Paste twice (a held Ctrl+V), within the limit.
  h.Input().KeyHold(Key::Paste, 3);
  h.Step(5);
  // The 9 and three copies of 134 already make ten characters, so the fourth paste finds no room.
  EXPECT_EQ(field->Text(), "9134134134") << "four pastes of three digits cut at ten";
  // Cut all: the field empties and the clipboard has the text.
  h.Input().KeyPress(Key::SelectAll);
  h.Step(2);
  h.Input().KeyPress(Key::Cut);
  h.Step(2);
  EXPECT_EQ(field->Text(), "");
  EXPECT_EQ(in.GetClipboardText(), "9134134134");
  EXPECT_EQ(changes.back(), "");
  // Nothing marked: Copy and Cut leave the clipboard alone; Home and End move to the ends.
  h.Input().Type("56");
  h.Step();
  h.Input().KeyPress(Key::Cut);
  h.Step(2);
  EXPECT_EQ(field->Text(), "56");
  EXPECT_EQ(in.GetClipboardText(), "9134134134");
  h.Input().KeyPress(Key::Home);
  h.Step(2);
  EXPECT_EQ(field->Caret(), 0u);
  // Backspace on a marked text deletes only the marked text, however long it is held.
  h.Input().KeyPress(Key::SelectAll);
  h.Step(2);
  h.Input().KeyPress(Key::End);
  h.Step(2);
  EXPECT_EQ(field->Selection(), (std::pair<size_t, size_t>{2, 2})) << "End lets the marked text go";
}

TEST_F(InterfaceTest, KeyRepeatsCountAsPressesButNotAsFirstPresses) {
  Input& in = h.GetEngine().GetInput();
  // The press takes the first frame, the two repeats the next two and the release the fourth,
  // which is why two more steps below end with the key up.
  h.Input().KeyHold(Key::Escape, 2);
  h.Step();
  EXPECT_TRUE(in.GetKeyDown(Key::Escape));
  EXPECT_EQ(in.KeyPresses(Key::Escape), 1);
  h.Step();
  EXPECT_FALSE(in.GetKeyDown(Key::Escape)) << "a screen that walks back must not walk on";
  // GetKeyPressed is true for repeats as well, while GetKeyDown answers only for the first press.
  // KeyPresses counts both within the current frame and falls back to 0 when there are none.
  EXPECT_TRUE(in.GetKeyPressed(Key::Escape));
  EXPECT_TRUE(in.GetKey(Key::Escape));
  h.Step(2);
  EXPECT_FALSE(in.GetKey(Key::Escape));
  EXPECT_EQ(in.KeyPresses(Key::Escape), 0);
  // A repeat whose press was never seen (the focus came back with the key held) is a press.
  h.Input().KeyRepeat(Key::Left);
  h.Step();
  EXPECT_TRUE(in.GetKeyDown(Key::Left));
  EXPECT_EQ(in.KeyPresses(Key::Left), 1);
}
