/*
 * Builds the see-through shell of the box, ripples its colours where blocks strike it, and ends
 * the stage when the target block reaches the goal side. Init makes the mesh and six trigger
 * slabs; WallCollider turns a block entering a slab into either the session's Finish or a new
 * wave. Update then blends the running waves into the vertex colours. Init has to run before
 * CreateGoal and CreateClearEffect, which use the size and goal direction it stores. HideAnim
 * fades out the wall and goal and switches both off.
 */
#include "scene/Wall.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "scene/Block.h"
#include "scene/BoxSession.h"
#include "scene/SceneAudio.h"
#include "scene/ModelVectors.h"

namespace jamgrid {

namespace {

constexpr float S = BoxSession::BlockScale;


// Takes fractional cells too, so a point on a cell's face can be asked for; whole numbers are cell
// centres.
glm::vec3 CellToPos(Int3 size, glm::vec3 cell) {
  Vec3f p = BlockHelper::blockPosToWorldPos(size, Vec3f{cell.x, cell.y, cell.z}, S);
  return {p.x, p.y, p.z};
}

}  // namespace

void Wave::Update(std::vector<glm::vec4>& colors, float dt, bool first) {
  size_t n = std::min(distList.size(), colors.size());
  float t = elapsedTime;
  for (size_t k = 0; k < n; ++k) {
    float d = distList[k];
    // Brightest where the distance equals vel × t, falling off on both sides of that ring and with
    // time. On the ring at t = 0.1, g is e^-1, about 0.37, so power 5 gives b of about 0.18.
    float g = std::exp(-3 * std::fabs(vel * t - d) - 10 * t);
    float b = g * power / 10;
    glm::vec4& c = colors[k];
    // The first wave overwrites last frame's colours, so brightness does not pile up from frame to
    // frame; the later waves are layered over it.
    if (first) {
      c = glm::vec4(color.r, color.g, color.b, b + Wall::defaultAlpha);
    } else {
      // Layers the opacities: 0.2 already there and b = 0.1 give 1 - 0.9 × 0.8 = 0.28, so
      // overlapping waves never exceed 1.
      float alpha = std::clamp(1 - (1 - b) * (1 - c.a), 0.0f, 1.0f);
      float sum = c.a + alpha;
      // Two transparent layers leave the colour as it was.
      if (sum > 0) {
        glm::vec3 rgb = (c.a * glm::vec3(c) + alpha * glm::vec3(color)) / sum;
        c = glm::vec4(rgb, alpha);
      }
    }
  }
  elapsedTime += dt;
}

void Wall::Init(const StageData& stageData) {
  size = stageData.size;
  goalDir = Int3Zero;
  // With goalDir zero this means no goal; CreateGoal and CreateClearEffect then do nothing.
  goalPos = Int3(-1, -1, -1);
  for (const auto& b : stageData.blocks) {
    // Two cells are needed to tell which way the target slides.
    if (!b.isTarget || b.positions.size() < 2) continue;
    goalDir = b.positions[1] - b.positions[0];
    // Made positive, so the goal always lies on the far side of its axis, as OnTriggerEnter
    // expects.
    if (goalDir.x < 0 || goalDir.y < 0 || goalDir.z < 0) goalDir = -goalDir;
    // Clears the coordinate along the slide and keeps the other two: direction (1,0,0) and cell
    // (2,1,3) give (0,1,3).
    goalPos = (Int3One - goalDir) * b.positions[0];
  }
  BuildMesh();
  BuildCollider();
  waveList.clear();
  auto& t = GetTransform();
  t.SetLocalPosition(glm::vec3(0));
  t.SetLocalRotation(glm::quat(1, 0, 0, 0));
  t.SetLocalScale(glm::vec3(1));
}

void Wall::BuildMesh() {
  const int X = size.x, Y = size.y, Z = size.z;
  glm::vec3 O = glm::vec3(-X / 2.0f, -Y / 2.0f, -Z / 2.0f) * S;
  std::vector<glm::vec3> verts, normals;
  std::vector<glm::vec2> uvs;
  std::vector<uint32_t> tris;
  // Lays a grid of P x Q cells with a vertex at each cell corner, giving the waves points to
  // colour across the face. Faces share no vertices, since each needs its own normal: 2 x 3 cells
  // make 12 vertices and 12 triangles.
  auto plane = [&](glm::vec3 origin, glm::vec3 normal, glm::vec3 a, int P, glm::vec3 b, int Q) {
    uint32_t base = uint32_t(verts.size());
    for (int j = 0; j <= Q; ++j)
      for (int i = 0; i <= P; ++i) {
        verts.push_back(origin + float(i) * a + float(j) * b);
        normals.push_back(normal);
        uvs.push_back({P ? float(i) / P : 0.0f, Q ? float(j) / Q : 0.0f});
      }
    for (int j = 0; j < Q; ++j)
      for (int i = 0; i < P; ++i) {
        uint32_t k = base + uint32_t(j * (P + 1) + i);
        uint32_t P1 = uint32_t(P + 1);
        tris.insert(tris.end(), {k, k + P1, k + 1, k + 1, k + P1, k + P1 + 1});
      }
  };
  // The steps a and b are ordered so that b × a points along the given normal on each face;
  // swapping them would flip the winding of its triangles.
  plane(O, {0, -1, 0}, {0, 0, S}, Z, {S, 0, 0}, X);
  plane(O + glm::vec3(0, Y * S, 0), {0, 1, 0}, {S, 0, 0}, X, {0, 0, S}, Z);
  plane(O, {-1, 0, 0}, {0, S, 0}, Y, {0, 0, S}, Z);
  plane(O + glm::vec3(X * S, 0, 0), {1, 0, 0}, {0, 0, S}, Z, {0, S, 0}, Y);
  plane(O, {0, 0, -1}, {S, 0, 0}, X, {0, S, 0}, Y);
  plane(O + glm::vec3(0, 0, Z * S), {0, 0, 1}, {0, S, 0}, Y, {S, 0, 0}, X);

  // Kept because the mesh takes over verts below. createWave measures distances from this copy,
  // and colorList must stay in the same order.
  vertexList = verts;
  colorList.assign(verts.size(), glm::vec4(0, 0, 0, defaultAlpha));
  mesh = std::make_shared<engine::Mesh>();
  mesh->SetVertices(std::move(verts));
  mesh->SetNormals(std::move(normals));
  mesh->SetUV(std::move(uvs));
  mesh->SetColors(colorList);
  mesh->SetTriangles(std::move(tris));

  auto* r = GetComponent<engine::MeshRenderer>();
  if (!r) r = Object().AddComponent<engine::MeshRenderer>();
  r->SetMesh(mesh);
  if (!material) material = std::make_shared<engine::Material>("Unlit", engine::RenderQueue::Transparent);
  // The wall's own material: the hiding fades its alpha without touching the template's.
  wallMat = material->Clone();
  wallMat->cullBack = false;
  r->SetSharedMaterial(wallMat);
  r->CastShadows = false;
  r->ReceiveShadows = false;
}

void Wall::BuildCollider() {
  engine::SceneObject* old = Object().FindChild("WallCollider");
  if (old) GetScene().Destroy(old);
  engine::SceneObject* o = GetScene().CreateObject("WallCollider", &Object());
  o->SetLayer(GetEngine().GetLayers().NameToLayer("WallCollider"));
  o->SetTag("WallCollider");
  const float X = float(size.x), Y = float(size.y), Z = float(size.z);
  // In cells. A slab's centre is 0.05 outside the face and it is 0.075 thick, so it spans 0.0125
  // to 0.0875 beyond the face and a block flush with the wall does not reach it.
  const float m = 0.05f, t = 1.5f * m;
  struct Slab {
    glm::vec3 c, s;
  };
  const Slab slabs[6] = {
      {{0, Y / 2 + m, 0}, {X, t, Z}},    {{0, -(Y / 2 + m), 0}, {X, t, Z}},
      {{X / 2 + m, 0, 0}, {t, Y, Z}},    {{-(X / 2 + m), 0, 0}, {t, Y, Z}},
      {{0, 0, Z / 2 + m}, {X, Y, t}},    {{0, 0, -(Z / 2 + m)}, {X, Y, t}},
  };
  for (const Slab& s : slabs) {
    auto* c = o->AddComponent<engine::Collider>();
    c->IsTrigger = true;
    c->Center = s.c * S;
    c->Size = s.s * S;
  }
  auto* wc = o->AddComponent<WallCollider>();
  wc->wall = this;
  wc->size = size;
}

glm::vec3 Wall::GoalCenter() const {
  // The middle of the outer face of the goal's last cell. Size 3, direction (1,0,0) and goalPos
  // (0,1,2) give (3,1,2) - (0.5,0,0) = (2.5,1,2).
  glm::vec3 cell = ToVec(goalDir * size + goalPos) - ToVec(goalDir) * 0.5f;
  return CellToPos(size, cell);
}

void Wall::CreateGoal() {
  if (goalDir == Int3Zero) return;
  const float L = 0.8f * S;
  // In each case u × v points along goalDir.
  glm::vec3 u, v;
  if (goalDir.x) {
    u = {0, L, 0};
    v = {0, 0, L};
  } else if (goalDir.y) {
    u = {0, 0, L};
    v = {L, 0, 0};
  } else {
    u = {L, 0, 0};
    v = {0, L, 0};
  }
  auto goalMesh = engine::MeshBuilder::GoalSquare(u, v);
  // A sibling of the wall, not its child, so the wall's shrinking does not scale it; HideTask
  // therefore has to switch it off separately.
  engine::SceneObject* parent = Object().Parent();
  goalObj = GetScene().CreateObject("Goal", parent);
  auto& t = goalObj->GetTransform();
  t.SetLocalPosition(GoalCenter());
  t.SetLocalRotation(glm::quat(1, 0, 0, 0));
  t.SetLocalScale(glm::vec3(1 / 0.6f));
  if (!goalMaterial) goalMaterial = std::make_shared<engine::Material>("Glow", engine::RenderQueue::Additive);
  goalMat = goalMaterial->Clone();
  goalMat->cullBack = false;
  auto* r = goalObj->AddComponent<engine::MeshRenderer>(goalMesh, goalMat);
  r->CastShadows = false;
  r->ReceiveShadows = false;
  if (goalEffectPrefab) {
    engine::SceneObject* fx = GetScene().Instantiate(*goalEffectPrefab, goalObj);
    goalEffect = fx->GetComponentInChildren<GoalEffect>(true);
    // Out of the box, along the target's way.
    if (goalEffect) goalEffect->Aim(ToVec(goalDir));
  }
}

void Wall::createWave(glm::vec3 pos, float power, glm::vec4 color, bool isUniform) {
  Wave w;
  w.distList.resize(vertexList.size(), 0.0f);
  // A uniform wave keeps all distances at 0, so the whole wall lights up and fades together.
  // Otherwise pos must be in the wall's local space, like vertexList.
  if (!isUniform)
    for (size_t k = 0; k < vertexList.size(); ++k) w.distList[k] = glm::length(vertexList[k] - pos);
  w.power = power;
  w.color = color;
  waveList.push_back(std::move(w));
}

void Wall::Update() {
  if (waveList.empty() || !mesh) return;
  float dt = float(GetEngine().GetTime().DeltaTime);
  for (size_t i = 0; i < waveList.size(); ++i) waveList[i].Update(colorList, dt, i == 0);
  // Finished waves go only after blending, and whichever is then first resets the colours next
  // frame.
  waveList.erase(std::remove_if(waveList.begin(), waveList.end(), [](const Wave& w) { return w.IsOver(); }),
                 waveList.end());
  // Restores the plain wall once, because later calls return early while no wave runs.
  if (waveList.empty()) std::fill(colorList.begin(), colorList.end(), glm::vec4(0, 0, 0, defaultAlpha));
  mesh->SetColors(colorList);
}

void Wall::HideAnim() {
  // Done even when the wall is inactive; only the fade needs an active object.
  if (goalEffect) goalEffect->Finish();
  if (Object().ActiveInHierarchy()) StartTask(HideTask());
}

engine::Task Wall::HideTask() {
  float time = 0;
  // Runs until the longer curve ends, so neither is cut short.
  float timeMax = std::max(hideCurveSize.LastKeyTime(), hideCurveAlpha.LastKeyTime());
  while (time <= timeMax) {
    time += float(GetEngine().GetTime().DeltaTime);
    if (!hideCurveSize.Empty()) GetTransform().SetLocalScale(glm::vec3(hideCurveSize.Evaluate(time)));
    if (wallMat && !hideCurveAlpha.Empty()) {
      glm::vec4 c = wallMat->Color();
      c.a = hideCurveAlpha.Evaluate(time);
      wallMat->SetMainColor(c);
    }
    if (goalMat && timeMax > 0) {
      glm::vec4 c = goalMat->Color();
      // The goal fades in a straight line over the same time: a quarter of the way through, its
      // alpha is 0.75.
      c.a = std::max(0.0f, 1 - time / timeMax);
      goalMat->SetMainColor(c);
    }
    co_await engine::NextFrame();
  }
  if (goalObj) goalObj->SetActive(false);
  Object().SetActive(false);
}

void Wall::CreateClearEffect(float scale) {
  if (!clearEffectPrefab || goalDir == Int3Zero) return;
  // Placed beside the wall so that it keeps playing after HideTask deactivates the wall.
  engine::SceneObject* fx = GetScene().Instantiate(*clearEffectPrefab, Object().Parent());
  auto& t = fx->GetTransform();
  t.SetLocalPosition(GoalCenter());
  t.SetLocalRotation(glm::quat(1, 0, 0, 0));
  t.SetLocalScale(clearEffectPrefab->GetTransform().LocalScale() * scale);
  if (auto* burst = fx->GetComponent<ClearEffect>()) burst->Aim(ToVec(goalDir));
}

void WallCollider::Start() {
  if (!game) game = GetScene().FindObjectOfType<BoxSession>();
}

void WallCollider::OnTriggerEnter(engine::Collider& other) {
  if (!game) game = GetScene().FindObjectOfType<BoxSession>();
  if (!game || !game->IsPlay() || !other.Object().CompareTag("Block")) return;
  Block* block = other.Object().GetComponent<Block>();
  if (!block || !wall) return;
  Int3 dir = block->Direction;
  glm::vec3 local = block->GetTransform().LocalPosition();
  // The block's centre in cells (rounded), from its place in the box.
  glm::vec3 cellF = local / S + ToVec(size) * 0.5f - glm::vec3(0.5f);
  Int3 b(Vec3f{cellF.x, cellF.y, cellF.z});
  int c = Int3::Dot(b, dir);
  int L = Int3::Dot(size, dir);
  // The middle cell along the slide decides which end was struck: for length 4 it is 1.5, so a
  // centre at cell 2 counts as the far end.
  float mid = (L - 1) / 2.0f;
  bool positive = mid < float(c);
  // Half a block from its centre towards the struck end: a block of 3 centred on cell 3 touches at
  // 4.5, the outer side of cell 4.
  glm::vec3 contactCell = ToVec(b) + ToVec(dir) * (block->Length() / 2.0f) * (positive ? 1.0f : -1.0f);
  glm::vec3 contact = CellToPos(size, contactCell);
  // A held block strikes with 5, a gliding one with its own hitPower, and any other with 0, which
  // adds no brightness.
  float power = block->Selected ? 5.0f : block->TweenNow ? block->hitPower : 0.0f;
  // The target at the far end finishes the stage at once, with no wave or knock.
  if (positive && block->IsTarget()) {
    game->Finish();
    return;
  }
  wall->createWave(contact, power / 3, glm::vec4(1), false);
  if (block->Selected) {
    engine::Transform* parent = wall->GetTransform().Parent();
    // The wall sits unmoved in its parent after Init, so the contact point can be taken through
    // the parent to world space.
    glm::vec3 world = parent ? parent->TransformPoint(contact) : contact;
    game->Audio().PlayBlockBlockSound(world, std::clamp(game->BlockSpeed, 0.0f, 1.5f));
  }
}

}  // namespace jamgrid
