// The real GL renderer under a display (Xvfb in CI): a stage mid-play with a hint shown, and the clear burst.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

#include "support/GameWorld.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/Screenshot.h"
#include "engine/sdl/SdlWindow.h"
#include "scene/Wall.h"

using namespace jamgrid;
using namespace jamgrid::testing;

namespace {

// A hidden GL window of 540 x 960 with a game world drawing into the real renderer; skipped
// without a display.
class GlPlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    engine::WindowOptions wo;
    wo.Width = 540;
    wo.Height = 960;
    wo.Hidden = true;
    wo.VSync = false;
    std::string error;
    window = engine::SdlWindow::Create(wo, &error);
    if (!window) GTEST_SKIP() << error;
    size = window->DrawableSize();
    world.emplace(Options());
    world->h.GetEngine().GetScreen().Resize(size.x, size.y);
    renderer.PresentToWindow = false;
    world->h.GetEngine().SetRenderer(&renderer);
    world->h.Step(2);
  }

  virtual WorldOptions Options() const { return {.withGameManager = false}; }

  std::unique_ptr<engine::SdlWindow> window;
  glm::ivec2 size{0};
  engine::SceneRenderer renderer;
  std::optional<GameWorld> world;
};
using RenderMidPlay = GlPlayTest;
using RenderClear = GlPlayTest;

// The colour of the picture around a screen point (pixels, y up), averaged over a small square.
glm::vec3 ColourAt(const engine::Picture& p, glm::vec2 screen, int r = 3) {
  glm::vec3 sum(0);
  int n = 0;
  int cx = int(screen.x), cy = p.height - 1 - int(screen.y);
  for (int y = cy - r; y <= cy + r; ++y)
    for (int x = cx - r; x <= cx + r; ++x) {
      if (x < 0 || y < 0 || x >= p.width || y >= p.height) continue;
      glm::u8vec4 c = p.At(x, y);
      sum += glm::vec3(c.r, c.g, c.b);
      ++n;
    }
  return n ? sum / float(n) : sum;
}

}  // namespace

TEST_F(RenderMidPlay, TargetBlockGoalAndHintMarkerAreDrawn) {
  GameWorld& w = *world;
  w.Start(GameMode::Basic, 0, 1);
  const StageAsset& asset = w.catalog->stageSets[0].stages[1];
  w.PlayMoves({asset.solution[0], asset.solution[1]});
  w.Game().Hint();
  ASSERT_TRUE(w.h.StepUntil([&] { return w.Game().IsHintNow(); }, 600));
  // Halfway through a glide of the hint marker.
  w.Settle(0.6);
  w.h.Step();
  engine::Picture pic = renderer.Capture();
  ASSERT_EQ(pic.width, size.x);
  ASSERT_TRUE(renderer.LastErrors().empty()) << renderer.LastErrors();
  std::string out = std::string(JAMGRID_BIN_DIR) + "/render_mid_play.png";
  engine::WritePng(out, pic);

  // The target block wears the skin's target colour.
  const SkinLook& look = w.collection->GetLook(*w.Game().GetStageInfo()->skin);
  glm::vec3 want(look.targetColor.r * 255, look.targetColor.g * 255, look.targetColor.b * 255);
  glm::vec2 targetAt = w.ScreenOf(w.Game().TargetBlock()->GetTransform().Position());
  glm::vec3 got = ColourAt(pic, targetAt);
  // Lit, so not exact: the hue must be the target's, clearly apart from the background.
  glm::vec3 bg = ColourAt(pic, {5, 5});
  EXPECT_GT(glm::length(got - bg), 40.0f) << "target not drawn at " << targetAt.x << "," << targetAt.y;
  glm::vec3 gotN = got / std::max(1.0f, std::max(got.r, std::max(got.g, got.b)));
  glm::vec3 wantN = want / std::max(1.0f, std::max(want.r, std::max(want.g, want.b)));
  EXPECT_LT(glm::length(gotN - wantN), 0.35f) << got.r << " " << got.g << " " << got.b;

  // The goal glows: brighter than the background around it.
  engine::SceneObject* goal = w.Game().GetWall()->GoalObj();
  ASSERT_NE(goal, nullptr);
  glm::vec3 goalColour = ColourAt(pic, w.ScreenOf(goal->GetTransform().Position()), 2);
  EXPECT_GT(goalColour.r + goalColour.g + goalColour.b, bg.r + bg.g + bg.b + 120);

  // The hint marker is drawn between its block's place and where the hint wants it: the picture
  // there differs from a frame without the marker.
  engine::SceneObject* marker = w.Game().HintObj();
  ASSERT_NE(marker, nullptr);
  glm::vec2 markerAt = w.ScreenOf(marker->GetTransform().Position());
  glm::vec3 withMarker = ColourAt(pic, markerAt, 4);
  marker->SetActive(false);
  w.h.Step();
  engine::Picture without = renderer.Capture();
  glm::vec3 withoutMarker = ColourAt(without, markerAt, 4);
  EXPECT_GT(glm::length(withMarker - withoutMarker), 12.0f);
}

namespace {

// Pixels within `radius` of a screen point (pixels, y up) whose every channel is at least `level`.
int BrightPixelsNear(const engine::Picture& p, glm::vec2 screen, int radius, int level) {
  int count = 0;
  int cx = int(screen.x), cy = p.height - 1 - int(screen.y);
  for (int y = cy - radius; y <= cy + radius; ++y)
    for (int x = cx - radius; x <= cx + radius; ++x) {
      if (x < 0 || y < 0 || x >= p.width || y >= p.height) continue;
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > radius * radius) continue;
      glm::u8vec4 c = p.At(x, y);
      if (c.r >= level && c.g >= level && c.b >= level) ++count;
    }
  return count;
}

}  // namespace

TEST_F(RenderClear, TheClearBurstLightsUpAroundTheGoal) {
  GameWorld& w = *world;
  w.Start(GameMode::Basic, 0, 1);
  const StageAsset& asset = w.catalog->stageSets[0].stages[1];
  std::vector<Move> allButLast(asset.solution.begin(), asset.solution.end() - 1);
  w.PlayMoves(allButLast);
  engine::SceneObject* goal = w.Game().GetWall()->GoalObj();
  ASSERT_NE(goal, nullptr);
  glm::vec2 goalAt = w.ScreenOf(goal->GetTransform().Position());
  w.h.Step();
  const int before = BrightPixelsNear(renderer.Capture(), goalAt, 40, 235);

  // The last drag, released here so the frames right after the finish can be seen.
  w.DragBlock(asset.solution.back().index, float(asset.solution.back().delta), false, 8);
  w.h.Input().PointerUp(w.h.GetEngine().GetInput().MousePosition());
  w.h.Step();
  ASSERT_TRUE(w.Game().IsFinish());
  engine::SceneObject* burst = w.Game().StageParent()->FindChild("ClearEffect");
  ASSERT_NE(burst, nullptr);
  // A tenth of a second in: the flash and the sparks are out.
  w.h.StepSeconds(0.1);
  engine::Picture with = renderer.Capture();
  ASSERT_TRUE(renderer.LastErrors().empty()) << renderer.LastErrors();
  engine::WritePng(std::string(JAMGRID_BIN_DIR) + "/render_clear.png", with);
  const int lit = BrightPixelsNear(with, goalAt, 40, 235);
  // The same frame without the burst: what is bright there is the burst's own light.
  burst->SetActive(false);
  w.h.Step();
  const int unlit = BrightPixelsNear(renderer.Capture(), goalAt, 40, 235);
  // It outshines the goal's own glow, and most of that light is the burst's.
  EXPECT_GT(lit, 2 * before) << "before " << before;
  EXPECT_GT(lit - unlit, 800) << "with " << lit << ", without the burst " << unlit;
}

namespace {

class RenderShippedTutorial : public GlPlayTest {
  WorldOptions Options() const override { return {.withGameManager = false, .shippedCatalog = true}; }
};

// Pixels where two pictures of the same size differ by more than `tolerance` in some channel.
int DifferingPixels(const engine::Picture& a, const engine::Picture& b, int tolerance) {
  int count = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const glm::ivec4 d = glm::abs(glm::ivec4(a.At(x, y)) - glm::ivec4(b.At(x, y)));
      if (std::max({d.r, d.g, d.b}) > tolerance) ++count;
    }
  return count;
}

}  // namespace

// The second tutorial stage teaches turning the box: in the view play starts with, the block in
// the target's way is hidden behind the others, so the picture is the same without it.
TEST_F(RenderShippedTutorial, TheCameraStageHidesTheBlockInTheTargetsWay) {
  GameWorld& w = *world;
  w.StartTutorial(1);
  ASSERT_TRUE(w.Game().IsPlay());

  // The target slides towards the high end of its line; the blocker holds the next cell.
  std::vector<Int3> cells = w.Game().TargetBlock()->GetPositions();
  ASSERT_GE(cells.size(), 2u);
  const Int3 step{cells[1].x != cells[0].x, cells[1].y != cells[0].y, cells[1].z != cells[0].z};
  Int3 next = cells[0];
  for (const Int3& c : cells) {
    if (c.x + c.y + c.z > next.x + next.y + next.z) next = c;
  }
  next = {next.x + step.x, next.y + step.y, next.z + step.z};
  Block* blocker = nullptr;
  for (Block* b : w.Game().Blocks()) {
    for (const Int3& c : b->GetPositions()) {
      if (c == next) blocker = b;
    }
  }
  ASSERT_NE(blocker, nullptr) << "nothing stands in the target's way";

  w.h.Step();
  const engine::Picture before = renderer.Capture();
  w.h.Step();
  const engine::Picture again = renderer.Capture();
  blocker->Object().SetActive(false);
  w.h.Step();
  const engine::Picture without = renderer.Capture();
  ASSERT_TRUE(renderer.LastErrors().empty()) << renderer.LastErrors();
  engine::WritePng(std::string(JAMGRID_BIN_DIR) + "/render_tutorial_camera.png", again);
  const int still = DifferingPixels(before, again, 6);
  const int hidden = DifferingPixels(again, without, 6);
  EXPECT_LE(hidden, still + 20) << "the blocker shows in " << hidden << " pixels";

  // The others are in sight: without the target the picture changes a lot.
  w.Game().TargetBlock()->Object().SetActive(false);
  w.h.Step();
  EXPECT_GT(DifferingPixels(without, renderer.Capture(), 6), 2000);
}
