// The 3D scene pieces on their own: wall mesh and ripples, block placement, camera, background and
// the pointer's drag projection, against a stand-in play session.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Camera.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/render/MeshRenderer.h"
#include "scene/Background.h"
#include "scene/Block.h"
#include "scene/BoxSession.h"
#include "scene/CameraController.h"
#include "scene/JamgridController.h"
#include "scene/Wall.h"

using namespace jamgrid;

namespace {

// A play session that only writes down what the scene asks of it.
class FakeSession : public BoxSession {
 public:
  // Tests set playing, size, axis and rot to steer what the scene reads back; held, moves and
  // finishes record what the scene asked for.
  bool playing = true;
  Int3 size{3, 3, 3};
  glm::vec3 axis{1, 0, 0};
  Block* held = nullptr;
  // One entry for each MoveBlock call, in order, so a test can check both how far a drag went and
  // how often it was reported.
  std::vector<float> moves;
  int finishes = 0;
  // Identity, as glm takes w first. SetRotation overwrites it, so the camera tests read the
  // controller's latest turn here.
  glm::quat rot{1, 0, 0, 0};
  bool IsPlay() const override { return playing; }
  bool IsBeforePlay() const override { return false; }
  bool IsPause() const override { return false; }
  GameMode CurrentMode() const override { return GameMode::Basic; }
  Int3 Size() const override { return size; }
  // Keeps whatever it is given, so a null block clears the selection and returns false, in step
  // with IsBlockSelected.
  bool SelectBlock(Block* b) override {
    held = b;
    return b != nullptr;
  }
  bool IsBlockSelected() const override { return held != nullptr; }
  glm::vec3 BlockMovableDirection() const override { return axis; }
  void MoveBlock(float m) override { moves.push_back(m); }
  void ReleaseSelectedBlock() override { held = nullptr; }
  void RotateEvent() override {}
  void PlayFromBox() override {}
  void Finish() override { ++finishes; }
  void InitRotation() override {}
  void SetRotation(const glm::quat& q) override { rot = q; }
  glm::quat GetRotation() const override { return rot; }
};

// Returned by value. Tests that give a block a pointer into the stage's blocks first keep the
// result in a local that outlives the block's use of it.
StageData Stage(Int3 size, std::vector<BlockData> blocks) {
  StageData d;
  d.FromData(size, blocks);
  return d;
}

}  // namespace

// Vertices are shared within a face but not across the box's edges, so that each face keeps its
// own normal. A face of a by b cells therefore has (a + 1) * (b + 1) vertices and 2ab triangles.
TEST(WallMesh, OneQuadPerCellFaceFacingOutwards) {
  struct Case {
    Int3 size;
    size_t vertices, triangles;
  };
  engine::HeadlessBackend h;
  // For 6 x 6 x 6 that makes 6 * 49 = 294 vertices and 6 * 72 = 432 triangles. The uneven 4 x 1 x
  // 2 box gives 62 and 56, and would show up two axes being swapped, which the cubes cannot.
  for (Case c : {Case{{1, 1, 1}, 24, 12}, Case{{6, 6, 6}, 294, 432}, Case{{4, 1, 2}, 2 * (5 * 2 + 5 * 3 + 2 * 3), 2 * 2 * (4 + 8 + 2)}}) {
    SCOPED_TRACE(c.size.ToString());
    auto* wall = h.GetScene().CreateObject("Wall")->AddComponent<Wall>();
    wall->Init(Stage(c.size, {}));
    const auto& mesh = *wall->GetMesh();
    EXPECT_EQ(mesh.vertices.size(), c.vertices);
    EXPECT_EQ(mesh.triangles.size(), c.triangles * 3);
    // Cells are 0.2 wide and the box is centred on its origin, so half an edge is 0.1 per cell:
    // four cells reach from -0.4 to 0.4.
    glm::vec3 half = glm::vec3(c.size.x, c.size.y, c.size.z) * 0.1f;
    for (size_t t = 0; t < mesh.triangles.size(); t += 3) {
      glm::vec3 a = mesh.vertices[mesh.triangles[t]], b = mesh.vertices[mesh.triangles[t + 1]],
                d = mesh.vertices[mesh.triangles[t + 2]];
      glm::vec3 n = mesh.normals[mesh.triangles[t]];
      // The winding has to agree with the stored normal: the cross product of two edges must point
      // to the same side as the normal of the first corner.
      EXPECT_GT(glm::dot(glm::cross(b - a, d - a), n), 0) << "triangle " << t / 3;
      // Every vertex lies on the box surface.
      glm::vec3 q = glm::abs(a) - half;
      // The largest of the three differences is zero on a face, negative inside the box and
      // positive outside it.
      EXPECT_NEAR(std::max({q.x, q.y, q.z}), 0.0f, 1e-5f);
    }
    h.GetScene().Destroy(&wall->Object());
    h.Step();
  }
}

TEST(WallGoal, SitsOnThePositiveWallOfTheTargetRow) {
  engine::HeadlessBackend h;
  engine::SceneObject* box = h.GetScene().CreateObject("Box");
  auto* wall = h.GetScene().CreateObject("Wall", box)->AddComponent<Wall>();
  // The target lies along x in row y = 1, layer z = 1, so its goal belongs on the +x wall. The
  // other block lies along y and must not affect the choice.
  wall->Init(Stage({4, 3, 2}, {BlockData({{0, 1, 1}, {1, 1, 1}}, true), BlockData({{3, 0, 0}, {3, 1, 0}}, false)}));
  wall->CreateGoal();
  EXPECT_EQ(wall->GoalDir(), Int3(1, 0, 0));
  // The goal's cell is the target's first cell, not the cell next to the wall; only the goal
  // object's position is moved out to the face.
  EXPECT_EQ(wall->GoalPos(), Int3(0, 1, 1));
  ASSERT_NE(wall->GoalObj(), nullptr);
  glm::vec3 p = wall->GoalObj()->GetTransform().LocalPosition();
  EXPECT_NEAR(p.x, 0.4f, 1e-5f);   // the +x face of a box four cells wide
  EXPECT_NEAR(p.y, 0.0f, 1e-5f);   // middle row of three
  EXPECT_NEAR(p.z, 0.1f, 1e-5f);   // back layer of two
  // No target: walls, no goal.
  auto* bare = h.GetScene().CreateObject("Bare", box)->AddComponent<Wall>();
  bare->Init(Stage({2, 2, 2}, {}));
  bare->CreateGoal();
  EXPECT_EQ(bare->GoalObj(), nullptr);
}

TEST(WallRipple, UniformRippleRisesEverywhereFadesAndEnds) {
  engine::HeadlessBackend h;  // 60 frames a second
  auto* wall = h.GetScene().CreateObject("Wall")->AddComponent<Wall>();
  wall->Init(Stage({2, 2, 2}, {}));
  // With the last argument true the origin plays no part: all vertices get the same strength,
  // which lets the loops below compare each colour with a single number.
  wall->createWave(glm::vec3(0), 1, glm::vec4(1), true);
  h.Step();  // first update at age 0: g = 1, alpha = power / 10
  for (const auto& c : wall->GetMesh()->colors) EXPECT_NEAR(c.a, 0.1f, 1e-6f);
  h.Step();
  float t = 1.0f / 60;
  // The second update is one frame later, so the alpha is 0.1 * exp(-13 / 60), about 0.081.
  for (const auto& c : wall->GetMesh()->colors) EXPECT_NEAR(c.a, 0.1f * std::exp(-13 * t), 1e-5f);
  // The first update counted as age 0, so the ripple is now about 1.92 s old and still listed; 0.2
  // s later, at about 2.12 s, it must be gone.
  h.StepSeconds(1.9);
  EXPECT_EQ(wall->Waves().size(), 1u);
  h.StepSeconds(0.2);
  EXPECT_TRUE(wall->Waves().empty());
  // Exactly zero, which the exponential never reaches by itself: the colours have to be written
  // once more when the last ripple ends, or a faint tint would stay on the wall.
  for (const auto& c : wall->GetMesh()->colors) EXPECT_EQ(c.a, 0.0f);
}

TEST(WallRipple, PointRippleIsStrongestNearItsOrigin) {
  engine::HeadlessBackend h;
  auto* wall = h.GetScene().CreateObject("Wall")->AddComponent<Wall>();
  wall->Init(Stage({3, 3, 3}, {}));
  glm::vec3 origin(0.3f, 0, 0);  // middle of the +x face
  wall->createWave(origin, 5.0f / 3, glm::vec4(1), false);
  h.Step();
  const auto& mesh = *wall->GetMesh();
  float nearA = 0, farA = 1;
  // Each starts at the end that fails the check, so if no vertex were near enough, nearA would
  // stay 0 and the comparison below could not pass.
  for (size_t k = 0; k < mesh.vertices.size(); ++k) {
    float d = glm::length(mesh.vertices[k] - origin);
    // Vertices of this box lie at 0.1 and 0.3 either side of the centre, so the four around the
    // middle of the +x face are about 0.14 from the origin and pass this limit.
    if (d < 0.15f) nearA = std::max(nearA, mesh.colors[k].a);
    if (d > 0.5f) farA = std::min(farA, mesh.colors[k].a);
  }
  EXPECT_GT(nearA, farA * 2);
  // The power divided by 10 is the ceiling, as for the uniform ripple: distance can only weaken
  // it.
  EXPECT_LE(nearA, 5.0f / 30 + 1e-6f);
}

TEST(WallContact, TargetAtThePositiveWallFinishesOthersRipple) {
  engine::HeadlessBackend h;
  auto* session = h.GetScene().CreateObject("Session")->AddComponent<FakeSession>();
  session->size = {4, 1, 1};
  engine::SceneObject* box = h.GetScene().CreateObject("Box");
  StageData stage = Stage({4, 1, 1}, {BlockData({{0, 0, 0}, {1, 0, 0}}, true)});
  auto* wall = h.GetScene().CreateObject("Wall", box)->AddComponent<Wall>();
  wall->Init(stage);
  engine::SceneObject* bo = h.GetScene().CreateObject("Block 0", box);
  auto* block = bo->AddComponent<Block>();
  block->Init(0, &stage.blocks[0], nullptr);
  // The block's centre comes to x = -0.2 and its two cells are 0.38 long, so its end stands at
  // -0.39, 0.01 short of the wall at -0.4. That gap is why the first step makes no contact.
  block->ResetTransform(stage.size, 0.2f, 0.05f);
  block->Selected = true;
  h.Step();
  EXPECT_EQ(session->finishes, 0);
  EXPECT_TRUE(wall->Waves().empty());
  // Pushed 0.1 cell into the negative wall: a ripple, no finish.
  bo->GetTransform().SetLocalPosition(block->TrPosition - glm::vec3(0.02f, 0, 0));
  h.Step();
  EXPECT_EQ(session->finishes, 0);
  ASSERT_EQ(wall->Waves().size(), 1u);
  EXPECT_NEAR(wall->Waves()[0].power, 5.0f / 3, 1e-6f);
  // Two cells on and 0.1 further: the goal wall.
  block->Move({2, 0, 0});
  // Asked for after Move, so it gives the centre of cells 2 and 3: (2.5 - 1.5) * 0.2 = 0.2. With
  // the extra 0.02 the front end is at 0.41, past the goal wall at 0.4.
  bo->GetTransform().SetLocalPosition(block->GetWorldPosition(stage.size, 0.2f) + glm::vec3(0.02f, 0, 0));
  h.Step();
  EXPECT_EQ(session->finishes, 1);
}

TEST(BlockPlacement, CentreScaleAndDirection) {
  engine::HeadlessBackend h;
  BlockData data({{2, 0, 0}, {1, 0, 0}}, false);  // listed backwards: the axis is still +x
  auto* block = h.GetScene().CreateObject("Block 0")->AddComponent<Block>();
  block->Init(0, &data, nullptr);
  EXPECT_EQ(block->Direction, Int3(1, 0, 0));
  glm::vec3 p = block->GetWorldPosition({6, 6, 6}, 0.2f);
  // The mean cell less the middle of the box, times the cell size: (1.5 - 2.5) * 0.2 = -0.2. For y
  // and z it is (0 - 2.5) * 0.2 = -0.5.
  EXPECT_NEAR(p.x, -0.2f, 1e-6f);
  EXPECT_NEAR(p.y, -0.5f, 1e-6f);
  EXPECT_NEAR(p.z, -0.5f, 1e-6f);
  block->ResetTransform({6, 6, 6}, 0.2f, 0.05f);
  // The margin is a fraction of a cell: 0.2 * (1 - 0.05) = 0.19. The scale is one block width
  // whatever the block's length.
  EXPECT_NEAR(block->GetTransform().LocalScale().x, 0.19f, 1e-6f);
  EXPECT_TRUE(block->Object().CompareTag("Block"));
  // The test adds no collider; the block makes its own. Its size is in block widths, so the
  // object's scale turns 2 into 0.38 world units.
  auto* collider = block->GetComponent<engine::Collider>();
  ASSERT_NE(collider, nullptr);
  EXPECT_EQ(collider->Size, glm::vec3(2, 1, 1));
}

TEST(BlockGlide, ANewerGlideTakesOverWhereTheBlockIs) {
  engine::HeadlessBackend h;
  BlockData data({{0, 0, 0}, {1, 0, 0}}, false);
  auto* block = h.GetScene().CreateObject("Block 0")->AddComponent<Block>();
  block->Init(0, &data, nullptr);
  block->ResetTransform({6, 1, 1}, 0.2f, 0.05f);
  block->Move({3, 0, 0});
  block->TweenPosition({6, 1, 1}, 0.2f, 0.05f, nullptr, false);
  h.Step(4);
  float midway = block->GetTransform().LocalPosition().x;
  // The glide runs from x = -0.4 to 0.2, which is 0.6 or three cells, so this asks only that the
  // block has left its start.
  EXPECT_GT(midway, block->GetWorldPosition({6, 1, 1}, 0.2f).x - 0.6f);
  block->Move({-3, 0, 0});
  block->TweenPosition({6, 1, 1}, 0.2f, 0.05f, nullptr, false);
  h.Step();
  EXPECT_NEAR(block->GetTransform().LocalPosition().x, midway, 0.05f);  // no jump
  h.StepSeconds(1);
  // Moved back, the block's place is -0.4 again. The first glide must have been given up, as its
  // own end was 0.2.
  EXPECT_NEAR(block->GetTransform().LocalPosition().x, block->GetWorldPosition({6, 1, 1}, 0.2f).x, 1e-6f);
}

TEST(CameraDistance, FirstJumpsLaterGlideInAThirdOfASecond) {
  engine::HeadlessBackend h;
  engine::SceneObject* o = h.GetScene().CreateObject("Main Camera");
  o->SetTag("MainCamera");
  o->AddComponent<engine::Camera>();
  auto* cc = o->AddComponent<CameraController>();
  h.Step();
  cc->SetDistance(3);
  EXPECT_FLOAT_EQ(cc->distFromCenter, 3);
  EXPECT_NEAR(glm::length(o->GetTransform().Position()), 3, 1e-4f);
  cc->SetDistance(6);
  // Nine frames, a little under half of the glide; the wide bounds leave its easing free but rule
  // out both a jump and a standstill.
  h.StepSeconds(0.15);
  EXPECT_GT(cc->distFromCenter, 3.5f);
  EXPECT_LT(cc->distFromCenter, 5.5f);
  h.StepSeconds(0.2);
  // 0.35 s have passed, just over a third of a second. The glide must end on the target itself and
  // not merely come close.
  EXPECT_FLOAT_EQ(cc->distFromCenter, 6);
}

TEST(CameraTurn, TiltStopsAtItsLimitAndTurnsBackAtOnce) {
  engine::HeadlessBackend h;
  auto* session = h.GetScene().CreateObject("Session")->AddComponent<FakeSession>();
  engine::SceneObject* o = h.GetScene().CreateObject("Main Camera");
  o->AddComponent<engine::Camera>();
  auto* cc = o->AddComponent<CameraController>();
  h.Step();
  cc->ResetRotation(false);
  EXPECT_FLOAT_EQ(cc->GamePhi(), -30);
  // The tilt starts at -30, so ten of the calls reach 70 and the other ten push against the limit.
  for (int i = 0; i < 20; ++i) cc->MoveRotation({0, 90});  // 10 degrees each
  EXPECT_FLOAT_EQ(cc->GamePhi(), 70);
  glm::quat atLimit = session->rot;
  cc->MoveRotation({0, 90});
  // The absolute value is needed because a quaternion and its negative are the same rotation.
  EXPECT_NEAR(std::fabs(glm::dot(atLimit, session->rot)), 1, 1e-6f);
  cc->MoveRotation({0, -9});
  // One degree back shows at once. If the drag past the limit were added up, the tilt would first
  // have to work that off and would still read 70.
  EXPECT_FLOAT_EQ(cc->GamePhi(), 69);
  // Locked (the first tutorial stage): nothing turns.
  cc->ResetRotation(true);
  glm::quat before = session->rot;
  // Both directions are dragged at once, and the exact comparison below allows no change at all in
  // the session's rotation.
  cc->MoveRotation({60, 60});
  EXPECT_EQ(session->rot, before);
}

TEST(BackgroundFade, HalfwayIsTheMeanOfTheTwoGradients) {
  engine::HeadlessBackend h;
  auto* bg = h.GetScene().CreateObject("Background")->AddComponent<Background>();
  h.Step();
  bg->ChangeBackground(engine::Texture::VerticalGradient(glm::vec4(1, 0, 0, 1), glm::vec4(1, 0, 0, 1)));
  h.StepSeconds(1.1);
  bg->ChangeBackground(engine::Texture::VerticalGradient(glm::vec4(0, 0, 1, 1), glm::vec4(0, 0, 1, 1)));
  // Half of a fade of about one second: red and blue mix to (0.5, 0, 0.5), with a tolerance of
  // roughly two frames. Both ends of each gradient have the same colour, so the height passed to
  // Evaluate does not matter.
  h.StepSeconds(0.5);
  glm::vec4 c = bg->Evaluate(0.5f);
  EXPECT_NEAR(c.r, 0.5f, 0.03f);
  EXPECT_NEAR(c.b, 0.5f, 0.03f);
  h.StepSeconds(0.6);
  EXPECT_NEAR(bg->Evaluate(0.5f).b, 1.0f, 0.01f);
  EXPECT_EQ(bg->AnimTime(), 0.0f);
}

TEST(BackgroundFade, TheFirstGradientShowsAtOnce) {
  // Before the quad starts and after: either way there is nothing to fade from.
  for (const bool started : {false, true}) {
    engine::HeadlessBackend h;
    auto* bg = h.GetScene().CreateObject("Background")->AddComponent<Background>();
    if (started) h.Step();
    bg->ChangeBackground(engine::Texture::VerticalGradient(glm::vec4(0, 0, 1, 1), glm::vec4(0, 0, 1, 1)));
    h.Step();
    EXPECT_EQ(bg->AnimTime(), 0.0f) << started;
    EXPECT_NEAR(bg->Evaluate(0.5f).b, 1.0f, 0.01f) << started;
    ASSERT_NE(bg->GetMaterial(), nullptr);
    // Evaluate alone would not show what gets drawn, so the material's own blend value and second
    // texture are checked as well.
    EXPECT_EQ(bg->GetMaterial()->GetFloat(engine::Material::GRAD), 0.0f) << started;  // as the renderer reads it
    EXPECT_EQ(bg->GetMaterial()->GetTexture(engine::Material::SUB_TEX), nullptr) << started;
  }
}

TEST(PointerDrag, AxisTowardsTheViewerFollowsFasterUpToTwoAndAHalf) {
  struct Case {
    glm::vec3 axis;  // in camera terms: x right, z towards the camera
    float factor;
  };
  // The factor is one over the part of the axis that lies across the screen: 1 / 0.6 is about
  // 1.67, while 1 / 0.2 would be 5 and is held at 2.5.
  for (Case c : {Case{{1, 0, 0}, 1.0f}, Case{{0.6f, 0, -0.8f}, 1 / 0.6f}, Case{{0.2f, 0, -0.98f}, 2.5f}}) {
    SCOPED_TRACE(c.factor);
    engine::HeadlessBackend h;
    // Static, so it outlasts the scene: 0 selects the mouse controller, and it has to be set
    // before the controller's first step. It goes back to -1 at the end of each case.
    JamgridController::forcePlatformMobile = 0;
    auto* session = h.GetScene().CreateObject("Session")->AddComponent<FakeSession>();
    engine::SceneObject* camObj = h.GetScene().CreateObject("Main Camera");
    camObj->SetTag("MainCamera");
    auto* cam = camObj->AddComponent<engine::Camera>();
    camObj->GetTransform().SetPosition({0, 0, -5});  // looking along +z
    engine::SceneObject* bo = h.GetScene().CreateObject("Block 0");
    BlockData data({{0, 0, 0}, {1, 0, 0}}, false);
    auto* block = bo->AddComponent<Block>();
    block->Init(0, &data, nullptr);
    auto* ctrl = h.GetScene().CreateObject("Controller")->AddComponent<JamgridController_Mouse>();
    h.Step();
    // The camera looks along +z, so towards it is -z in the world and the sign turns: (0.6, 0,
    // -0.8) becomes (0.6, 0, 0.8).
    session->axis = glm::normalize(glm::vec3(c.axis.x, c.axis.y, -c.axis.z));
    glm::vec2 centre = glm::vec2(cam->WorldToScreenPoint(glm::vec3(0)));
    // The block never had ResetTransform, so it still has scale 1 and its face towards the camera
    // is at z = -0.5, the depth used for the second point.
    ctrl->Click(glm::vec3(centre, 0));
    ASSERT_EQ(session->held, block);
    // 0.1 world units to the right on the drag plane, which passes through the grabbed face.
    glm::vec2 right = glm::vec2(cam->WorldToScreenPoint(glm::vec3(0.1f, 0, -0.5f)));
    ctrl->Move(glm::vec3(right, 0));
    ASSERT_EQ(session->moves.size(), 1u);
    EXPECT_NEAR(session->moves[0], 0.1f * c.factor, 2e-3f);
    JamgridController::forcePlatformMobile = -1;
  }
}

TEST(ScreenFit, TallBoxesGetMoreRoomAndARotationRefitsOnce) {
  struct Case {
    Int3 size;
    bool taller;
  };
  for (Case c : {Case{{3, 6, 3}, true}, Case{{6, 6, 3}, false}}) {
    SCOPED_TRACE(c.size.ToString());
    engine::HeadlessBackend h(1080, 1920);
    JamgridController::forcePlatformMobile = 0;
    auto* session = h.GetScene().CreateObject("Session")->AddComponent<FakeSession>();
    session->size = c.size;
    engine::SceneObject* camObj = h.GetScene().CreateObject("Main Camera");
    camObj->SetTag("MainCamera");
    auto* cam = camObj->AddComponent<engine::Camera>();
    cam->FieldOfView = 30;
    auto* cc = camObj->AddComponent<CameraController>();
    h.GetScene().CreateObject("Controller")->AddComponent<JamgridController_Mouse>();
    h.Step(2);
    float fov = cam->FieldOfView * 0.017453292f;
    // Upright, the width is what limits the view, so the estimate takes the floor's diagonal and
    // the screen's height over its width. For 3 x 6 x 3 that is about 0.85 / 0.524 * 1.78 = 2.88,
    // or 3.46 with the extra fifth.
    float floor = std::sqrt(float(c.size.x * c.size.x + c.size.z * c.size.z)) * 0.2f / fov * 1920 / 1080;
    // The estimate, or further back when the box would not show whole at that distance.
    const glm::quat turn = session->GetRotation();
    EXPECT_NEAR(cc->distFromCenter, std::max(floor * (c.taller ? 1.2f : 1.0f), BoxFitDistance(*cam, turn, c.size, 1080.0f / 1920)),
                1e-4f);
    h.GetEngine().GetScreen().Resize(1920, 1080);
    h.Step();
    // On its side, the screen's shape drops out and the diagonal of the whole box counts: for 3 x
    // 6 x 3 about 1.47 / 0.74 / 0.524 = 3.79, before the extra fifth.
    float full = std::sqrt(float(c.size.x * c.size.x + c.size.y * c.size.y + c.size.z * c.size.z)) * 0.2f / 0.74f / fov;
    // The target is read here, not the current distance, because a change after the first one
    // glides and has barely begun after one frame.
    EXPECT_NEAR(cc->targetDist, std::max(full * (c.taller ? 1.2f : 1.0f), BoxFitDistance(*cam, turn, c.size, 1920.0f / 1080)),
                1e-4f);
    JamgridController::forcePlatformMobile = -1;
  }
}

TEST(BlockKnock, PassesOnDownAChainAtAThirdOfThePower) {
  engine::HeadlessBackend h;
  auto* session = h.GetScene().CreateObject("Session")->AddComponent<FakeSession>();
  engine::SceneObject* box = h.GetScene().CreateObject("Box");
  StageData stage = Stage({6, 1, 1}, {BlockData({{0, 0, 0}, {1, 0, 0}}, false), BlockData({{2, 0, 0}, {3, 0, 0}}, false),
                                      BlockData({{4, 0, 0}, {5, 0, 0}}, false)});
  std::vector<Block*> blocks;
  for (int i = 0; i < 3; ++i) {
    auto* b = h.GetScene().CreateObject("Block " + std::to_string(i), box)->AddComponent<Block>();
    b->Init(i, &stage.blocks[i], nullptr);
    b->Session = session;
    b->ResetTransform(stage.size, 0.2f, 0.05f);
    blocks.push_back(b);
  }
  // The last block stands closer than its cells put it, so that the knocked middle one reaches it.
  blocks[2]->TrPosition.x -= 0.015f;
  // Neighbours normally stand 0.02 apart, two lengths of 0.38 at a spacing of 0.4; this leaves
  // 0.005 before the last block. The rest pose moves along with the transform, so the block later
  // settles here and not back on its cells.
  blocks[2]->GetTransform().SetLocalPosition(blocks[2]->TrPosition);
  h.Step();
  for (Block* b : blocks) EXPECT_FALSE(b->TweenNow);  // at rest nothing touches
  session->BlockSpeed = 0.9f;
  blocks[0]->Selected = true;
  // Exactly the gap of 0.02, so the selected block just reaches the middle one.
  blocks[0]->GetTransform().SetLocalPosition(blocks[0]->TrPosition + glm::vec3(0.02f, 0, 0));
  h.Step();
  ASSERT_TRUE(blocks[1]->TweenNow);
  EXPECT_FLOAT_EQ(blocks[1]->hitPower, 0.9f);
  EXPECT_EQ(blocks[1]->hitDir, Int3(1, 0, 0));
  // The struck cell is the middle block's own first cell, the one facing the pusher.
  EXPECT_EQ(blocks[1]->hitPos, Int3(2, 0, 0));
  h.Step(2);  // the knocked block moves out and touches the next
  ASSERT_TRUE(blocks[2]->TweenNow);
  // A third of the 0.9 that the middle block received.
  EXPECT_NEAR(blocks[2]->hitPower, 0.3f, 1e-6f);
  // Each settles back on its rest pose and is ready for the next knock 0.18 s after its own.
  h.StepSeconds(0.3);
  // The first block is left out: it is still selected and held away from its rest pose.
  for (Block* b : {blocks[1], blocks[2]}) {
    EXPECT_FALSE(b->TweenNow);
    // Compared exactly, so the knock has to end by setting the rest pose; a leftover error would
    // add up over many knocks.
    EXPECT_EQ(b->GetTransform().LocalPosition(), b->TrPosition);
  }
  session->BlockSpeed = 0;
}

TEST(MobilePointer, ASecondFingerReanchorsTheDrag) {
  engine::HeadlessBackend h;
  JamgridController::forcePlatformMobile = 1;
  auto* session = h.GetScene().CreateObject("Session")->AddComponent<FakeSession>();
  engine::SceneObject* camObj = h.GetScene().CreateObject("Main Camera");
  camObj->SetTag("MainCamera");
  auto* cam = camObj->AddComponent<engine::Camera>();
  camObj->GetTransform().SetPosition({0, 0, -5});
  BlockData data({{0, 0, 0}, {1, 0, 0}}, false);
  h.GetScene().CreateObject("Block 0")->AddComponent<Block>()->Init(0, &data, nullptr);
  auto* ctrl = h.GetScene().CreateObject("Controller");
  ctrl->AddComponent<JamgridController_Mouse>();  // removes itself on a phone
  ctrl->AddComponent<JamgridController_Mobile>();
  h.Step();
  EXPECT_EQ(ctrl->GetComponent<JamgridController_Mouse>(), nullptr);
  glm::vec2 c = glm::vec2(cam->WorldToScreenPoint(glm::vec3(0)));
  auto& in = h.Input();
  in.PointerDown(c, 0);
  h.Step();
  ASSERT_NE(session->held, nullptr);
  in.PointerMove(c + glm::vec2(20, 0), 0);
  h.Step();
  ASSERT_EQ(session->moves.size(), 1u);
  in.PointerMove(c + glm::vec2(200, 0), 0);
  // In the same frame the first finger has gone 180 px further. That distance must be dropped, and
  // the drag must start afresh from where the finger is now.
  in.PointerDown(c + glm::vec2(-300, 0), 1);
  h.Step();
  EXPECT_EQ(session->moves.size(), 1u);  // the frame a finger is added moves nothing
  in.PointerMove(c + glm::vec2(220, 0), 0);
  h.Step();
  ASSERT_EQ(session->moves.size(), 2u);
  // Measured from the old anchor the finger would have gone 200 px, ten times as much.
  EXPECT_NEAR(session->moves[1], session->moves[0], session->moves[0] * 0.05f);  // 20 px, from the new anchor
  in.PointerUp(c, 0);
  in.PointerUp(c, 1);
  h.Step();
  EXPECT_EQ(session->held, nullptr);
  JamgridController::forcePlatformMobile = -1;
}

TEST(BlockShine, PulsesTheEmissionAndGivesTheMaterialBack) {
  engine::HeadlessBackend h;
  BlockData data({{0, 0, 0}, {1, 0, 0}}, false);
  engine::SceneObject* o = h.GetScene().CreateObject("Block 0");
  engine::SceneObject* model = h.GetScene().CreateObject("Model", o);
  auto shared = std::make_shared<engine::Material>("Lit");
  shared->SetColor(engine::Material::EMISSION, glm::vec4(0.2f, 0, 0, 1));
  auto* r = model->AddComponent<engine::MeshRenderer>(nullptr, shared);
  auto* block = o->AddComponent<Block>();
  block->Init(0, &data, model);
  block->HintShine();
  EXPECT_TRUE(block->IsShining());
  EXPECT_NEAR(block->emissionMax.r, 0.3f, 1e-6f);
  // A value the block would not work out itself, so a second HintShine that computed the colour
  // again would overwrite it and be noticed.
  block->emissionMax = glm::vec4(9);  // a second call must not recompute
  block->HintShine();
  EXPECT_EQ(block->emissionMax, glm::vec4(9));
  // A real colour again, since the pulse runs up to this value and the readings below depend on
  // it.
  block->emissionMax = glm::vec4(0.3f, 0.1f, 0.1f, 1);
  h.Step();  // at the start of the cycle: the brighter colour
  float bright = r->GetMaterial().GetColor(engine::Material::EMISSION).r;
  h.StepSeconds(1.0);  // half a cycle later: the dimmer one
  float dim = r->GetMaterial().GetColor(engine::Material::EMISSION).r;
  EXPECT_GT(bright, dim + 0.03f);
  block->StopShine();
  EXPECT_FALSE(block->IsShining());
  // The pulse must not outlive StopShine in a material of the block's own: the renderer has to be
  // back on the very object it shared before.
  EXPECT_FALSE(r->HasMaterialInstance());
  EXPECT_EQ(r->GetSharedMaterial(), shared);
  block->StopShine();  // without a pulse: nothing
}

TEST(BlockKnock, TiltsWhenHitNearAnEndAndOnlyPushesAtTheMiddle) {
  struct Case {
    int x;  // the pusher's column under the 3-cell block
    bool tilts;
  };
  // Column 1 is under the block's centre; columns 0 and 2 are its two ends, so a tilt that worked
  // on one side only would fail.
  for (Case c : {Case{1, false}, Case{0, true}, Case{2, true}}) {
    SCOPED_TRACE(c.x);
    engine::HeadlessBackend h;
    auto* session = h.GetScene().CreateObject("Session")->AddComponent<FakeSession>();
    engine::SceneObject* box = h.GetScene().CreateObject("Box");
    // A 3-cell block along x at z = 2; the pusher along z in front of one of its cells.
    StageData stage = Stage({3, 1, 3}, {BlockData({{0, 0, 2}, {1, 0, 2}, {2, 0, 2}}, false),
                                        BlockData({{c.x, 0, 0}, {c.x, 0, 1}}, false)});
    std::vector<Block*> blocks;
    for (int i = 0; i < 2; ++i) {
      auto* b = h.GetScene().CreateObject("Block " + std::to_string(i), box)->AddComponent<Block>();
      b->Init(i, &stage.blocks[i], nullptr);
      b->Session = session;
      b->ResetTransform(stage.size, 0.2f, 0.05f);
      blocks.push_back(b);
    }
    h.Step();
    session->BlockSpeed = 1.0f;
    blocks[1]->Selected = true;
    // The pusher's end stands at z = 0.09 and the long block's near face at 0.105, so moving by
    // 0.02 carries it 0.005 past the face.
    blocks[1]->GetTransform().SetLocalPosition(blocks[1]->TrPosition + glm::vec3(0, 0, 0.02f));
    h.Step();
    ASSERT_TRUE(blocks[0]->TweenNow);
    h.Step();  // out towards the full knock
    glm::vec3 euler = blocks[0]->GetTransform().LocalEulerAngles();
    // Angles may come back as 0 to 360, so each is brought to the range -180 to 180 first: 359
    // counts as a tilt of 1 degree, not 359.
    float tilt = std::fabs(std::remainder(euler.x, 360.0f)) + std::fabs(std::remainder(euler.y, 360.0f)) +
                 std::fabs(std::remainder(euler.z, 360.0f));
    if (c.tilts) {
      EXPECT_GT(tilt, 1.0f);
    } else {
      EXPECT_LT(tilt, 1e-3f);
    }
    // Tilted or not, the block has to give way in the direction of the push.
    EXPECT_GT(blocks[0]->GetTransform().LocalPosition().z, blocks[0]->TrPosition.z);
    session->BlockSpeed = 0;
  }
}
