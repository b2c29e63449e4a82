// Render tests: the real GL renderer draws the shell's stage view and interface text, and the
// pictures are checked pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "GlContext.h"
#include "app/StageFile.h"
#include "engine/core/Camera.h"
#include "engine/core/Scene.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Screenshot.h"
#include "engine/render/ShaderLibrary.h"
#include "engine/render/GL.h"
#include "engine/text/TextShaper.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "i18n/ArabicShaper.h"
#include "i18n/FontChain.h"
#include "i18n/LanguageManager.h"
#include "model/SolvedStageAsset.h"
#include "session/GamePlayer.h"
#include "session/GameRuntime.h"

using namespace jamgrid;
using jamgrid_test::ShadeOf;

namespace {


// Holds one engine and one offscreen renderer for a picture of w by h pixels. Each Step advances
// the game by 1/60 second, so a test decides exactly how many frames have passed before it looks
// at pixels.
struct Frame {
  std::unique_ptr<engine::SceneRenderer> Renderer;
  std::unique_ptr<engine::Engine> Engine;
  int Width, Height;
  Frame(int w, int h) : Width(w), Height(h) {
    Renderer = std::make_unique<engine::SceneRenderer>();
    Renderer->PresentToWindow = false;
    Engine = std::make_unique<engine::Engine>(engine::EngineConfig{1.0 / 60, w, h});
    Engine->SetRenderer(Renderer.get());
  }
  // The engine holds the raw renderer pointer given to SetRenderer, so it has to go while the
  // renderer still exists. Reverse member order gives the same result, which is why Renderer is
  // declared above Engine.
  ~Frame() { Engine.reset(); }
  engine::Scene& Scene() { return Engine->GetScene(); }
  // Runs the given number of frames and returns the picture after the last one. GL errors are
  // looked at once, after the last step, and a failure there is reported without stopping the
  // test. Tests that care about what happens on one particular frame pass 1.
  engine::Picture Draw(int frames = 2) {
    for (int i = 0; i < frames; ++i) Engine->Step();
    EXPECT_EQ(Renderer->LastErrors(), "");
    return Renderer->Capture();
  }
};

// Sum of the three colour channels, from 0 for black to 765 for white; alpha is left out. The sum
// is an int, so it does not wrap at 255. The thresholds in the tests below are on this scale.
int Brightness(glm::u8vec4 p) { return p.r + p.g + p.b; }

// The sample stage in the game's own scene, as `jamgrid --stage` shows it, once its box stands.
struct PlayedSample {
  // Declared before the runtime, which is given a pointer to it, so the store is destroyed after
  // the runtime.
  engine::MemoryPreferenceStore prefs;
  std::unique_ptr<GameRuntime> runtime;
};
// Loads the sample stage, starts the game on a catalogue holding just that stage, and steps until
// the player reports the state before play. The runtime keeps working on the Frame's engine, so
// the Frame must outlive the returned object.
std::unique_ptr<PlayedSample> ShowSample(Frame& f) {
  std::string error;
  auto shown = LoadStageFile(DefaultSamplePath(), &error);
  EXPECT_TRUE(shown) << error;
  auto played = std::make_unique<PlayedSample>();
  GameRuntimeOptions o;
  // The store lives inside the heap object, so this pointer stays valid when the unique_ptr is
  // handed to the caller.
  o.prefs = &played->prefs;
  o.catalog = SingleStageCatalog(SolvedStageAsset(shown->Title, shown->Stage.Save()), shown->Title);
  played->runtime = std::make_unique<GameRuntime>(*f.Engine, std::move(o));
  f.Engine->LoadScene("Loading");
  // At most 600 steps, which is 10 seconds of game time at 1/60 second a step. A game that never
  // gets ready then fails the check below instead of hanging the test.
  for (int i = 0; i < 600; ++i) {
    // Asked for again on each step, because there may be no game player yet while the loading
    // scene runs.
    const GamePlayer* game = played->runtime->Parts().game;
    if (game && game->IsBeforePlay()) break;
    f.Engine->Step();
  }
  const GamePlayer* game = played->runtime->Parts().game;
  EXPECT_TRUE(game && game->IsBeforePlay()) << "the box stands";
  return played;
}

// Columns of a horizontal band that hold ink (pixels much brighter than the background), as runs
// [begin, end) from left to right.
std::vector<std::pair<int, int>> InkRuns(const engine::Picture& p, int y0, int y1, int threshold) {
  std::vector<std::pair<int, int>> runs;
  int start = -1;
  // Goes one column past the right edge. That extra column never has ink, so it closes a run that
  // touches the edge: in a picture 10 wide with ink in columns 3, 4 and 9 the result is [3, 5) and
  // [9, 10).
  for (int x = 0; x <= p.width; ++x) {
    bool ink = false;
    // The test of x against the width comes before p.At, so the extra column reads no pixel. The
    // scan of a column stops at its first bright pixel.
    for (int y = y0; x < p.width && y < y1 && !ink; ++y) ink = Brightness(p.At(x, y)) > threshold;
    if (ink && start < 0) start = x;
    if (!ink && start >= 0) {
      runs.push_back({start, x});
      start = -1;
    }
  }
  return runs;
}

// A white label on a black screen.
engine::Label* AddLabel(Frame& f, const std::string& text, const std::string& language, float size,
                        glm::vec2 anchoredPosition = {0, 0}, glm::vec2 rectSize = {1000, 300}) {
  jamgrid::InstallFontChains();
  engine::Scene& s = f.Scene();
  engine::SceneObject* canvas = s.Find("Canvas");
  // The first label in a scene also brings the black camera and the canvas; later calls find that
  // canvas by name and share it. A test can therefore add many labels without stacking cameras
  // that clear the screen.
  if (!canvas) {
    engine::SceneObject* cam = s.CreateObject("Camera");
    cam->AddComponent<engine::Camera>()->BackgroundColor = {0, 0, 0, 1};
    canvas = s.CreateObject("Canvas");
    canvas->AddComponent<engine::Canvas>();
  }
  engine::SceneObject* o = s.CreateObject("Label", canvas);
  auto* rt = o->AddComponent<engine::RectTransform>();
  rt->AnchoredPosition = anchoredPosition;
  rt->SizeDelta = rectSize;
  auto* label = o->AddComponent<engine::Label>();
  label->LanguageCode = language;
  label->FontSize = size;
  label->AlignH = engine::TextAlignH::Center;
  label->AlignV = engine::TextAlignV::Middle;
  label->SetText(text);
  return label;
}

}  // namespace

TEST(ArabicRenderTest, DisplayFormArabicAppearsJoinedAndInReadingOrder) {
  REQUIRE_GL();
  // "في بيت": a short first word and a longer second one, every letter joined to the next.
  const std::string display = ShapeArabicText("في بيت");
  Frame f(1080, 600);
  AddLabel(f, display, "arXA", 150, {0, 0}, {1000, 300});
  const engine::Picture joined = f.Draw();
  // Rows 150 to 450 are the 300 pixels the label's rect covers in the middle of the 600 pixel
  // picture. Joined letters leave no empty column inside a word, so the gaps between runs are the
  // gaps between words.
  const auto runs = InkRuns(joined, 150, 450, 300);
  ASSERT_EQ(runs.size(), 2u) << "two words, each one connected piece";
  // Runs are listed from left to right, so runs[1] is the word on the right, where Arabic reading
  // starts. If the words were laid out left to right, the shorter one would be in runs[0] and the
  // check would fail.
  const int rightWidth = runs[1].second - runs[1].first, leftWidth = runs[0].second - runs[0].first;
  EXPECT_LT(rightWidth, leftWidth) << "the first (shorter) word reads first, on the right";

  // The same letters in their isolated forms fall apart into separate pieces.
  Frame g(1080, 600);
  AddLabel(g, "\xEF\xBB\x91\xEF\xBB\xB1 \xEF\xBA\x8F\xEF\xBB\xB1\xEF\xBA\x95", "arXA", 150, {0, 0}, {1000, 300});
  const engine::Picture apart = g.Draw();
  // Five unjoined letters can give five runs. The bound of four still holds if two neighbours
  // happen to share a column, and it is clearly above the two runs of the joined text.
  EXPECT_GE(InkRuns(apart, 150, 450, 300).size(), 4u);
}

TEST(LanguageRenderTest, EveryLanguageRendersLegibly) {
  REQUIRE_GL();
  engine::MemoryPreferenceStore prefs;
  LanguageManager languages(prefs, LanguageData{});
  ASSERT_TRUE(languages.LoadData());
  const auto& codes = jamgrid::LanguageCodes();
  Frame f(1080, 1920);
  std::vector<engine::Label*> labels;
  const float rowHeight = 1920.0f / static_cast<float>(codes.size());
  // The index serves both as the Language value and as the place in the code list, so the two must
  // be in the same order.
  for (size_t i = 0; i < codes.size(); ++i) {
    const std::string text = languages.GetText(static_cast<Language>(i), "TUTORIAL_CAMERA");
    ASSERT_FALSE(text.empty()) << codes[i];
    // Positions count from the middle of the canvas with y going up, so row 0 is at the top. With
    // 10 languages a row would be 192 high: row 0 is centred at 960 - 96 = 864 and row 9 at -864.
    // The rect is 8 less than the row to keep neighbours apart.
    labels.push_back(AddLabel(f, text, codes[i], 44, {0, 960 - rowHeight * (static_cast<float>(i) + 0.5f)},
                              {1040, rowHeight - 8}));
  }
  const engine::Picture p = f.Draw();
  std::string why;
  EXPECT_TRUE(engine::WritePng(std::string(JAMGRID_BIN_DIR) + "/../render-languages.png", p, &why)) << why;
  for (size_t i = 0; i < codes.size(); ++i) {
    // A count above zero means that some character found no glyph in the font chain for this
    // language and was drawn as a placeholder, which the ink count below could not tell from real
    // text.
    EXPECT_EQ(labels[i]->Layout().notdefCount, 0) << codes[i];
    // Picture rows count down from the top, so band i here is the row where label i was placed
    // above, without turning y over.
    const int y0 = static_cast<int>(rowHeight * static_cast<float>(i)), y1 = static_cast<int>(rowHeight * (i + 1.0f));
    int ink = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < p.width; ++x) ink += Brightness(p.At(x, y)) > 400;
    // The two bounds catch opposite failures: too little ink means missing or tiny text, and more
    // than a third of the row filled means solid blocks instead of letters.
    EXPECT_GT(ink, 1500) << codes[i] << " row has text";
    EXPECT_LT(ink, static_cast<int>(rowHeight) * p.width / 3) << codes[i] << " row is text, not a block";
  }
}

TEST(RenderTargetTest, BlurredBackdropAndCamerasDrawingIntoTargets) {
  REQUIRE_GL();
  Frame f(720, 1280);
  auto played = ShowSample(f);
  const engine::Picture frame = f.Draw();
  ASSERT_NE(f.Renderer->BlurFrameInto("Backdrop", 4, 4, 1.0f), nullptr);
  const engine::Picture blurred = f.Renderer->CaptureTarget("Backdrop");
  // A quarter of the frame each way: 720 / 4 = 180 and 1280 / 4 = 320.
  ASSERT_EQ(blurred.width, 180);
  ASSERT_EQ(blurred.height, 320);
  // Sharp edges (the box's white edges on the background) are smoothed away.
  auto sharpest = [](const engine::Picture& p, int step) {
    int most = 0;
    for (int y = 0; y < p.height; y += 1)
      for (int x = step; x < p.width; x += 1) most = std::max(most, std::abs(Brightness(p.At(x, y)) - Brightness(p.At(x - step, y))));
    return most;
  };
  // One pixel of the small picture covers four of the frame, so steps of 1 and 4 compare jumps
  // over the same distance on screen. Without this, shrinking alone would distort the comparison.
  EXPECT_LT(sharpest(blurred, 1), sharpest(frame, 4) / 2);
  // The colours stay where they were: the top is still the light end of the gradient.
  EXPECT_NEAR(Brightness(blurred.At(90, 2)), Brightness(frame.At(360, 8)), 30);

  // A camera drawing into a named target leaves the screen to the others.
  engine::SceneObject* camObj = f.Scene().CreateObject("Mirror camera");
  auto* mirror = camObj->AddComponent<engine::Camera>();
  mirror->TargetTexture = "Mirror";
  mirror->BackgroundColor = {0, 1, 0, 1};
  mirror->CullingMask = 0;  // draws nothing but its clear colour
  f.Draw();
  const engine::Picture target = f.Renderer->CaptureTarget("Mirror");
  ASSERT_GT(target.width, 0);
  // With nothing drawn, the target must hold the exact clear colour, including full alpha.
  // Anything else would mean that the camera drew objects or that its picture went elsewhere.
  EXPECT_EQ(target.At(5, 5), glm::u8vec4(0, 255, 0, 255));
  EXPECT_NE(f.Renderer->NamedTexture("Mirror"), nullptr);
}

TEST(InterfaceRenderTest, GradientImagesRunFromTopColourToBottomColour) {
  REQUIRE_GL();
  Frame f(400, 800);
  engine::SceneObject* cam = f.Scene().CreateObject("Camera");
  cam->AddComponent<engine::Camera>()->BackgroundColor = {0, 0, 0, 1};
  engine::SceneObject* canvas = f.Scene().CreateObject("Canvas");
  canvas->AddComponent<engine::Canvas>();
  engine::SceneObject* panel = f.Scene().CreateObject("Panel", canvas);
  // Stretched over the whole canvas, so the gradient's ends fall on the first and last rows of the
  // picture.
  panel->AddComponent<engine::RectTransform>()->Stretch();
  panel->AddComponent<engine::Image>()->SetGradient({1, 0, 0, 1}, {0, 0, 1, 1});
  const engine::Picture p = f.Draw();
  // Rows count from the top. On a straight blend over 800 rows, row 1 has lost about 1.5 / 800 of
  // its red, less than one step of 255, and row 400 is about half of each colour, near 128.
  const glm::u8vec4 top = p.At(200, 1), middle = p.At(200, 400), bottom = p.At(200, 798);
  EXPECT_GT(top.r, 250);
  EXPECT_LT(top.b, 5);
  EXPECT_GT(bottom.b, 250);
  EXPECT_LT(bottom.r, 5);
  EXPECT_NEAR(middle.r, 128, 4);
  EXPECT_NEAR(middle.b, 128, 4);
}

TEST(InterfaceRenderTest, TextIsRightOnTheFrameTheGlyphAtlasGrows) {
  REQUIRE_GL();
  // 480 different ideographs at 60 pixels overflow the first 1024 × 1024 atlas page mid-frame.
  std::u32string many;
  // Distinct characters are needed because a repeated one would reuse its glyph. At about 60 by 60
  // pixels each, 480 of them need 1,728,000 pixels, while a 1024 by 1024 page has 1,048,576.
  for (char32_t c = 0x4E00; c < 0x4E00 + 480; ++c) many.push_back(c);
  Frame f(1080, 1920);
  AddLabel(f, engine::TextShaper::EncodeUtf8(many), "zhchs", 60, {0, 0}, {1060, 1900});
  // A single frame, since the usual two would hide a first frame whose glyphs were drawn with
  // texture coordinates from before the atlas grew.
  const engine::Picture first = f.Draw(1);
  const engine::Picture second = f.Draw(1);  // nothing new to rasterize now
  // Checks that the case under test really happened; with an atlas that never grew, two equal
  // frames would prove nothing.
  ASSERT_GT(f.Renderer->Painter().Atlas().GetTexture()->Height(), 1024) << "the atlas did grow";
  int differing = 0;
  for (int y = 0; y < first.height; ++y)
    for (int x = 0; x < first.width; ++x) differing += first.At(x, y) != second.At(x, y);
  EXPECT_EQ(differing, 0);
}

TEST(GlLifetimeTest, ObjectsOutlivingTheirContextAreForgottenAndRemadeInTheNext) {
  REQUIRE_GL();
  // 2 by 2 pixels of 4 bytes each make the 16 bytes. The texture and the mesh are created before
  // the second window exists and are first used while it does.
  auto texture = engine::Texture::Create(2, 2, engine::TextureFormat::RGBA8, std::vector<uint8_t>(16, 255));
  auto mesh = engine::MeshBuilder::Quad();
  unsigned first = 0;
  {
    engine::WindowOptions o;
    o.Width = o.Height = 32;
    o.Hidden = true;
    std::string error;
    auto window = engine::SdlWindow::Create(o, &error);
    ASSERT_TRUE(window) << error;
    first = texture->Handle();
    mesh->Bind();
    EXPECT_NE(first, 0u);
  }  // the context goes; the texture and the mesh stay behind
  // The destroyed window took its context with it, so the shared one has to be made current before
  // any further GL call.
  jamgrid_test::GlContext::Shared().Window->MakeCurrent();
  texture->Bind(0);
  EXPECT_NE(texture->Handle(), 0u) << "uploaded again in the current context";
  mesh->Draw();
  EXPECT_EQ(engine::TakeGLErrors("after"), "");
  // Released while the shared context is current, so that the error check after it covers the
  // freeing too.
  texture.reset();
  mesh.reset();
  EXPECT_EQ(engine::TakeGLErrors("freed"), "");
}

TEST(GlLifetimeTest, EachShaderStageCompilesOncePerContext) {
  REQUIRE_GL();
  const std::vector<std::string> names = {"Lit", "Unlit", "Glow", "Background", "Gradient", "UI", "Copy", "Blur"};
  engine::ShaderLibrary library;
  std::vector<GLuint> programs;
  for (const std::string& n : names) programs.push_back(library.Get(n).Program());
  EXPECT_EQ(library.ProgramsLinked(), static_cast<int>(names.size()));
  // The 3D programs share one vertex stage: fewer stages than two a program.
  EXPECT_LT(library.StagesCompiled(), 2 * library.ProgramsLinked());
  const int stages = library.StagesCompiled();
  for (size_t k = 0; k < names.size(); ++k) EXPECT_EQ(library.Get(names[k]).Program(), programs[k]) << names[k];
  // An unknown name gives the very same object as Unlit, as the compared addresses show, and the
  // counts below confirm that it costs no compile or link.
  EXPECT_EQ(&library.Get("NoSuchShader"), &library.Get("Unlit"));
  EXPECT_EQ(library.StagesCompiled(), stages);
  EXPECT_EQ(library.ProgramsLinked(), static_cast<int>(names.size()));
  for (GLuint p : programs) EXPECT_EQ(glIsProgram(p), GL_TRUE);
  EXPECT_EQ(engine::TakeGLErrors("shaders"), "");
}

TEST(GlLifetimeTest, ShadersOfAContextNowGoneAreMadeAgainInTheNext) {
  REQUIRE_GL();
  engine::ShaderLibrary library;
  {
    engine::WindowOptions o;
    o.Width = o.Height = 32;
    o.Hidden = true;
    std::string error;
    auto window = engine::SdlWindow::Create(o, &error);
    ASSERT_TRUE(window) << error;
    library.Get("Lit");
    ASSERT_EQ(library.ProgramsLinked(), 1);
  }
  jamgrid_test::GlContext::Shared().Window->MakeCurrent();
  library.Get("Lit").Use();
  // The count runs on across contexts: one link in the window that is gone and one in the shared
  // context make 2. A count of 1 would mean the old program was reused where it does not exist.
  EXPECT_EQ(library.ProgramsLinked(), 2);
  EXPECT_EQ(glIsProgram(library.Get("Lit").Program()), GL_TRUE);
  EXPECT_EQ(engine::TakeGLErrors("next context"), "");
}

TEST(RenderTargetTest, ARequestedBlurHoldsThe3DPictureWithoutTheInterface) {
  REQUIRE_GL();
  Frame f(720, 1280);
  // A white title over the cleared 3D picture.
  engine::Label* title = AddLabel(f, "Sample stage", "en", 64, {0, 500}, {600, 120});
  const engine::Picture frame = f.Draw();
  f.Renderer->RequestBlur("UIBlur");
  ASSERT_NE(f.Renderer->NamedTexture("UIBlur"), nullptr) << "there to show before the first blur";
  // The request is carried out by the next frame, so one Draw is enough to fill the target and
  // clear the pending flag.
  f.Draw(1);
  EXPECT_FALSE(f.Renderer->BlurPending());
  const engine::Picture blurred = f.Renderer->CaptureTarget("UIBlur");
  ASSERT_EQ(blurred.width, 180);
  // Where the white title is drawn on the frame, the backdrop shows only the background behind it.
  const engine::Rect r = title->Rect()->ScreenRect();
  int white = 0, whiteOnFrame = 0;
  // ScreenRect has y going up while picture rows go down, so the rect is turned over: with Y at
  // 1080 and YMax at 1200, the rows run from 80 up to, but not including, 200.
  for (int y = 1280 - static_cast<int>(r.YMax()); y < 1280 - static_cast<int>(r.Y); ++y)
    for (int x = static_cast<int>(r.X); x < static_cast<int>(r.XMax()); ++x) {
      whiteOnFrame += Brightness(frame.At(x, y)) > 740;
      // Each blurred pixel stands for 4 by 4 frame pixels, hence the division. 740 of 765 counts
      // as nearly pure white.
      white += Brightness(blurred.At(x / 4, y / 4)) > 740;
    }
  // Shows that the title was really found in this area; otherwise the zero below would also come
  // from looking in the wrong place.
  EXPECT_GT(whiteOnFrame, 500);
  EXPECT_EQ(white, 0);
}

// The blurred backdrop behind panels holds the lit scene but not its glows: a glow blurred into it
// would show as a bright blob through every panel. The frame itself keeps its glow.
TEST(RenderTargetTest, TheBlurredBackdropLeavesTheGlowsOut) {
  REQUIRE_GL();
  Frame f(320, 320);
  engine::Scene& s = f.Scene();
  engine::SceneObject* cam = s.CreateObject("Camera");
  cam->GetTransform().SetLocalPosition({0, 0, -3});
  cam->AddComponent<engine::Camera>()->BackgroundColor = {0, 0, 0, 1};
  // Puts an unlit square of one colour at depth z. Back faces are kept, so it shows whichever side
  // is turned to the camera.
  auto quad = [&](const char* name, engine::RenderQueue queue, glm::vec4 colour, float z, float size) {
    auto material = std::make_shared<engine::Material>("Unlit", queue);
    material->SetMainColor(colour);
    material->cullBack = false;
    engine::SceneObject* o = s.CreateObject(name);
    o->GetTransform().SetLocalPosition({0, 0, z});
    o->GetTransform().SetLocalScale(glm::vec3(size));
    o->AddComponent<engine::MeshRenderer>(engine::MeshBuilder::Quad(), material);
  };
  quad("Wall", engine::RenderQueue::Opaque, {0.2f, 0.2f, 0.6f, 1}, 0, 8);
  // Nearer to the camera at z = -3 than the wall at 0, and small, so it covers the middle of the
  // picture but not the corners sampled below.
  quad("Glow", engine::RenderQueue::Additive, {0.8f, 0.8f, 0.4f, 1}, -0.5f, 1);
  f.Draw(1);
  f.Renderer->RequestBlur("UIBlur");
  const engine::Picture frame = f.Draw(1);
  const engine::Picture blurred = f.Renderer->CaptureTarget("UIBlur");
  ASSERT_EQ(blurred.width, 80);
  const glm::u8vec4 centre = frame.At(160, 160), edge = frame.At(10, 10);
  // By the material colours, the wall sums to 1.0 of a channel, or 255, and the glow adds 2.0, or
  // 510, bringing the centre to 765. The margin of 300 leaves room for differences in drawing.
  EXPECT_GT(Brightness(centre), Brightness(edge) + 300) << "the frame shows the glow";
  const glm::u8vec4 blurCentre = blurred.At(40, 40), blurEdge = blurred.At(3, 3);
  EXPECT_LT(std::abs(Brightness(blurCentre) - Brightness(blurEdge)), 12) << "the backdrop shows the wall alone";
  // An empty black backdrop would also have equal centre and edge, so the wall itself must be
  // visible.
  EXPECT_GT(Brightness(blurEdge), 100) << "the wall is in the backdrop";
}
