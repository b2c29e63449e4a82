/*
 * Slides, knocks and pulses a block through coroutines that write the object's local transform,
 * while the logical cells are simply the data plus Moved. Init must run first, then
 * ResetTransform, which stores the rest position in TrPosition; the knock wobble swings around
 * that point and glides update it. Two guards keep the coroutines apart: tweenIdx retires an older
 * glide when a newer one starts, and TweenNow blocks a second knock while one is running.
 * Neighbours read TweenNow, hitPos, hitDir and hitPower to pass a knock along.
 */
#include "scene/Block.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Log.h"
#include "engine/platform/Platform.h"
#include "engine/render/MeshRenderer.h"
#include "scene/BoxSession.h"
#include "scene/SceneAudio.h"
#include "scene/ModelVectors.h"

namespace jamgrid {

namespace {


glm::vec3 CellCentre(Int3 size, Int3 cell, float scale) {
  Vec3f p = BlockHelper::blockPosToWorldPos(size, cell, scale);
  return {p.x, p.y, p.z};
}

// Rotation that turns `from` onto `to` (both unit).
glm::quat FromToRotation(glm::vec3 from, glm::vec3 to) {
  float d = glm::dot(from, to);
  // The cross product of nearly parallel vectors is close to zero and cannot be normalised, so
  // equal and opposite directions are handled before it.
  if (d > 0.99999f) return glm::quat(1, 0, 0, 0);
  if (d < -0.99999f) {
    glm::vec3 axis = glm::cross(glm::vec3(1, 0, 0), from);
    // Opposite vectors can turn about any perpendicular axis; the second cross product covers
    // `from` lying along x, where the first one vanishes.
    if (glm::length(axis) < 1e-4f) axis = glm::cross(glm::vec3(0, 1, 0), from);
    return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
  }
  glm::vec3 axis = glm::normalize(glm::cross(from, to));
  return glm::angleAxis(std::acos(std::clamp(d, -1.0f, 1.0f)), axis);
}

}  // namespace

void Block::Init(int index, const BlockData* blockData, engine::SceneObject* model) {
  meshObj = model;
  data = blockData;
  Index = index;
  Moved = Int3Zero;
  Direction = Int3Zero;
  if (data && data->positions.size() >= 2) {
    Direction = data->positions[1] - data->positions[0];
    // The sign is dropped so that Direction names an axis: cells running along (0,0,-1) give
    // (0,0,1). A one-cell block keeps zero.
    if (Direction.x < 0 || Direction.y < 0 || Direction.z < 0) Direction = -Direction;
  }
  auto* collider = GetComponent<engine::Collider>();
  if (!collider) collider = Object().AddComponent<engine::Collider>();
  collider->IsTrigger = true;
  collider->Center = glm::vec3(0);
  // Measured in cells, because ResetTransform scales the object to the cell size. Three cells
  // along z give (1,1,3).
  collider->Size = glm::vec3(1) + ToVec(Direction) * float(Length() - 1);
  int layer = GetEngine().GetLayers().NameToLayer("Block");
  Object().SetTag("Block");
  Object().SetLayer(layer);
  if (meshObj) {
    meshObj->SetTag("Block");
    meshObj->SetLayer(layer);
  }
  Selected = false;
  TweenNow = false;
}

std::vector<Int3> Block::GetPositions() const {
  std::vector<Int3> out;
  if (!data) return out;
  out.reserve(data->positions.size());
  for (Int3 p : data->positions) out.push_back(p + Moved);
  return out;
}

glm::vec3 Block::GetWorldPosition(Int3 stageSize, float blockScale) const {
  if (!data || data->positions.empty()) return glm::vec3(0);
  glm::vec3 a = CellCentre(stageSize, data->positions.front() + Moved, blockScale);
  glm::vec3 b = CellCentre(stageSize, data->positions.back() + Moved, blockScale);
  return (a + b) * 0.5f;
}

void Block::ResetTransform(Int3 stageSize, float blockScale, float margin) {
  if (meshObj && data && !data->positions.empty()) {
    auto& mt = meshObj->GetTransform();
    Int3 d = Int3::Abs(data->positions.back() - data->positions.front());
    glm::vec3 a = glm::length(ToVec(d)) > 0 ? glm::normalize(ToVec(d)) : glm::vec3(0, 0, 1);
    // The model's length is taken to lie along z, and a one-cell block falls back to that axis.
    // Rotation and scale build on the model's current values, so a second call on the same model
    // would enlarge it by blockModelScaleFactor again.
    glm::quat rot = FromToRotation(glm::vec3(0, 0, 1), a) * mt.LocalRotation();
    if (!IsTarget()) {
      // Equal models should not all look the same: turn each about its axis and maybe flip it.
      auto& rnd = engine::Random::Shared();
      int k = rnd.Range(0, 4);
      int j = rnd.Range(0, 2);
      // Shifting the components yields a perpendicular axis for an axis-aligned `a`: (0,0,1)
      // becomes (1,0,0). Half turns about it swap the ends and keep the block in its cells.
      glm::vec3 cross(a.z, a.x, a.y);
      rot = glm::angleAxis(glm::radians(180.0f * j), cross) * glm::angleAxis(glm::radians(90.0f * k), a) * rot;
    }
    mt.SetLocalPosition(glm::vec3(0));
    mt.SetLocalRotation(rot);
    mt.SetLocalScale(mt.LocalScale() * blockModelScaleFactor);
  }
  TrPosition = GetWorldPosition(stageSize, blockScale);
  auto& t = GetTransform();
  t.SetLocalPosition(TrPosition);
  t.SetLocalRotation(glm::quat(1, 0, 0, 0));
  t.SetLocalScale(glm::vec3((1 - margin) * blockScale));
}

void Block::TweenPosition(Int3 stageSize, float blockScale, float /*margin*/, const engine::Curve<float>* curve,
                          bool playSound) {
  glm::vec3 target = GetWorldPosition(stageSize, blockScale);
  TrPosition = target;
  glm::vec3 start = GetTransform().LocalPosition();
  // Raised before the inactive check, so a glide started earlier ends even when no new one
  // follows.
  int idx = ++tweenIdx;
  if (!Object().ActiveInHierarchy()) {
    // An inactive block cannot run frame tasks; it simply is where it belongs.
    GetTransform().SetLocalPosition(target);
    return;
  }
  if (curve && !curve->Empty()) {
    StartTask(Tween2(start, target, *curve, playSound, idx));
  } else {
    StartTask(Tween(target, idx));
  }
}

// The direction is fixed at the start and only the remaining length is tracked. With 1 unit left
// and a frame of 0.1 s the step is 0.3, then 0.24 for the remaining 0.7; the constant part makes
// the glide arrive instead of creeping forever.
engine::Task Block::Tween(glm::vec3 target, int idx) {
  glm::vec3 delta = target - GetTransform().LocalPosition();
  float remain = glm::length(delta);
  glm::vec3 dir = remain > 0 ? delta / remain : glm::vec3(0);
  co_await engine::NextFrame();
  while (true) {
    if (idx != tweenIdx) co_return;
    float step = float(GetEngine().GetTime().DeltaTime) * (2 * remain + 1);
    if (remain <= step) {
      GetTransform().SetLocalPosition(target);
      co_return;
    }
    GetTransform().SetLocalPosition(GetTransform().LocalPosition() + dir * step);
    remain -= step;
    co_await engine::NextFrame();
  }
}

// The curve is taken by value because the coroutine outlives the call that started it. Curve value
// 0 is the start and 1 the target.
engine::Task Block::Tween2(glm::vec3 start, glm::vec3 target, engine::Curve<float> curve, bool playSound, int idx) {
  float time = 0;
  float timeMax = curve.LastKeyTime();
  while (time < timeMax) {
    if (idx != tweenIdx) co_return;
    time += float(GetEngine().GetTime().DeltaTime);
    if (time <= timeMax) {
      float c = curve.Evaluate(time);
      GetTransform().SetLocalPosition(c * target + (1 - c) * start);
      co_await engine::NextFrame();
    }
  }
  // A frame landing exactly on timeMax leaves the loop after its wait without the check inside, so
  // a replaced glide is caught here before it plays the sound or moves the block.
  if (idx != tweenIdx) co_return;
  if (playSound && Session) {
    engine::Transform* parent = GetTransform().Parent();
    Session->Audio().PlayBlockSound(parent ? parent->Position() : glm::vec3(0), 0.4f);
  }
  GetTransform().SetLocalPosition(target);
}

void Block::OnTriggerEnter(engine::Collider& other) {
  if (Selected) return;
  Block* o = other.Object().GetComponent<Block>();
  if (!o) return;
  Int3 d, p;
  if (o->Selected) {
    d = o->Direction;
    auto cells = o->GetPositions();
    if (cells.empty()) return;
    p = cells.front();
  } else if (o->TweenNow) {
    d = Int3::Abs(o->hitDir);
    p = o->hitPos;
  } else {
    // A neighbour that is neither held nor wobbling passes nothing on, so resting blocks that
    // touch do not set each other off.
    return;
  }
  // The line of the knock: cells agreeing with p across d.
  Int3 across = Int3One - d;
  auto cells = GetPositions();
  int i = -1;
  // With d = (1,0,0), x is masked out: for p = (0,2,1) the cell (3,2,1) matches and (3,1,1) does
  // not. The first match wins, so a block lying along d reports index 0.
  for (int k = 0; k < int(cells.size()); ++k) {
    if (cells[k] * across == p * across) {
      i = k;
      break;
    }
  }
  if (i < 0) {
    engine::Log::Info("can't find collide idx");
    return;
  }
  // Stops a knock from echoing back to a block that is still wobbling, and keeps two wobbles from
  // writing the same transform.
  if (TweenNow) return;
  Int3 h;
  if (o->TweenNow && !o->Selected) {
    h = o->hitDir;
  } else {
    h = d;
    // The push points away from the held block's first cell: along x, a cell at 0 against p at 2
    // gives -d. A knock that is passed on keeps its sign instead, so the chain travels one way.
    if (Int3::Dot(cells[i], d) < Int3::Dot(p, d)) h = -d;
  }
  // Each hand-over keeps a third of the strength: a drag at the 1.5 cap gives 1.5, then 0.5, then
  // about 0.17.
  float w = o->Selected ? std::clamp(o->Session ? o->Session->BlockSpeed : 0.0f, 0.0f, 1.5f) : o->hitPower / 3;
  glm::vec3 hv = ToVec(h);
  glm::vec3 dp = hv * 0.2f * 0.06f * w;
  // The lever arm is the distance in cells from the block's middle to the struck cell: for length
  // 3, indices 0, 1 and 2 give 1, 0 and -1. A hit in the middle, or along the block's own axis,
  // causes no turn.
  glm::vec3 dr = glm::cross(hv, ToVec(Direction)) * ((Length() * 0.5f - 0.5f - float(i)) * 5.0f) * w;
  TweenNow = true;
  hitPos = cells[i];
  hitPower = w;
  hitDir = h;
  if (o->Selected && Session) Session->Audio().PlayBlockBlockSound(GetTransform().Position(), w);
  StartTask(HitByBlock(dp, dr));
}

// Swings out to the full offset in 0.02 s and back in 0.1 s, with the factor capped so a long
// frame cannot overshoot. TweenNow stays set for another 0.06 s after the block is at rest, which
// delays the next knock.
engine::Task Block::HitByBlock(glm::vec3 dp, glm::vec3 dr) {
  auto pose = [this](float f, glm::vec3 dp, glm::vec3 dr) {
    GetTransform().SetLocalPosition(TrPosition + dp * f);
    GetTransform().SetLocalEulerAngles(dr * f);
  };
  float t = 0;
  while (t < 0.02f) {
    t += float(GetEngine().GetTime().DeltaTime);
    pose(std::min(t / 0.02f, 1.0f), dp, dr);
    co_await engine::NextFrame();
  }
  t = 0;
  while (t < 0.1f) {
    t += float(GetEngine().GetTime().DeltaTime);
    pose(1 - std::min(t / 0.1f, 1.0f), dp, dr);
    co_await engine::NextFrame();
  }
  GetTransform().SetLocalPosition(TrPosition);
  GetTransform().SetLocalRotation(glm::quat(1, 0, 0, 0));
  co_await engine::Seconds(0.06);
  TweenNow = false;
}

void Block::HintShine() {
  if (shine) return;
  engine::MeshRenderer* r = meshObj ? meshObj->GetComponent<engine::MeshRenderer>() : nullptr;
  if (!r && meshObj) r = meshObj->GetComponentInChildren<engine::MeshRenderer>(true);
  if (!r) return;
  shineRenderer = r;
  // Kept so that StopShine can put it back and Update can read the untinted base colour from it.
  // The early return while shining protects this stored value from being overwritten.
  sharedMaterial = r->GetSharedMaterial();
  glm::vec4 e = r->GetMaterial().GetColor(engine::Material::EMISSION, glm::vec4(0, 0, 0, 1));
  emissionMin = e + glm::vec4(0.05f, 0.05f, 0.05f, 1);
  emissionMax = e + glm::vec4(0.1f, 0.1f, 0.1f, 1);
  if (IsTarget()) {
    shineColor = true;
    shineColorMin = glm::vec4(0.5f, 0.5f, 0.5f, 1);
    shineColorMax = glm::vec4(1);
  } else {
    shineColor = false;
  }
  shineTime = 0;
  shine = true;
}

void Block::StopShine() {
  if (!shine) return;
  if (shineRenderer) shineRenderer->SetSharedMaterial(sharedMaterial);
  shineRenderer = nullptr;
  shine = false;
}

void Block::Update() {
  if (!shine || !shineRenderer) return;
  float T = shinePeriod;
  // A triangle wave: with T = 1, time 0.25 gives 0.25 and time 1.5 gives 0.5. Zero selects the Max
  // colour, so the pulse starts at its brightest.
  float f = shineTime < T ? shineTime / T : 1 - (shineTime - T) / T;
  auto& m = shineRenderer->GetMaterial();
  if (shineColor) {
    // The pulse tints the target's own colour, which the skin set on the shared material.
    glm::vec4 base = sharedMaterial ? sharedMaterial->Color() : glm::vec4(1);
    m.SetMainColor(base * (shineColorMax * (1 - f) + shineColorMin * f));
  } else {
    m.SetColor(engine::Material::EMISSION, emissionMax * (1 - f) + emissionMin * f);
  }
  shineTime += float(GetEngine().GetTime().DeltaTime);
  // Subtracting the full cycle rather than resetting to zero carries the excess over, so the
  // rhythm does not drift with the frame rate.
  if (shineTime >= 2 * T) shineTime -= 2 * T;
}

}  // namespace jamgrid
