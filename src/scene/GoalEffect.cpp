/*
 * Builds the goal's two particle effects entirely in code and runs them once they are placed. Each
 * BuildTemplate hangs its particle systems under one pivot object, and Aim turns that pivot, so
 * the emitters swing together while the root keeps its own placement. Cloning repoints the
 * GoalEffect pointers at the copy's systems, which Finish then relies on to swap the steady light
 * for a single flash. ClearEffect holds no pointers: it looks its systems up and removes its whole
 * object once none of them is alive.
 */
#include "scene/GoalEffect.h"

#include <cmath>

#include "engine/core/Scene.h"

namespace jamgrid {

namespace {

using engine::EmitShape;
using engine::ParticleSystem;

// BuildTemplate names the pivot with this and AimPivot finds it by the same name; with no match,
// aiming silently does nothing.
const char* EMITTERS = "Emitters";

// The turn that takes +z onto `axis`.
glm::quat FromForward(glm::vec3 axis) {
  float len = glm::length(axis);
  if (len < 1e-6f) return glm::quat(1, 0, 0, 0);
  glm::vec3 to = axis / len, from(0, 0, 1);
  float c = glm::dot(from, to);
  // Near the opposite direction both 1 + c and the cross product shrink to nothing, and the
  // formula below would have no axis left to normalise.
  if (c < -0.9999f) return glm::quat(0, 0, 1, 0);  // half a turn about y
  glm::vec3 a = glm::cross(from, to);
  // Adding 1 to the cosine halves the angle without trigonometry: for +x, c is 0 and a is (0, 1,
  // 0), giving a quarter turn about y.
  return glm::normalize(glm::quat(1 + c, a.x, a.y, a.z));
}

void AimPivot(engine::SceneObject& owner, glm::vec3 axis) {
  if (engine::SceneObject* pivot = owner.FindChild(EMITTERS)) pivot->GetTransform().SetLocalRotation(FromForward(axis));
}

ParticleSystem* AddSystem(engine::Scene& scene, engine::SceneObject* parent, const std::string& name) {
  engine::SceneObject* o = scene.CreateObject(name, parent);
  return o->AddComponent<ParticleSystem>();
}

// Looks up the copy of the object that carried the original system; null stays null, and an object
// outside the map gives null.
ParticleSystem* Find(const engine::CloneMap& map, const ParticleSystem* original) {
  if (!original) return nullptr;
  auto it = map.find(&original->Object());
  return it == map.end() ? nullptr : it->second->GetComponent<ParticleSystem>();
}

// Warm light, the colour of the goal's glow.
const glm::vec4 GOLD(1.0f, 0.82f, 0.45f, 1);
const glm::vec4 PALE(1.0f, 0.96f, 0.85f, 1);

}  // namespace

void GoalEffect::Finish() {
  // One-way: a second call must not restart the flash.
  if (finished) return;
  finished = true;
  if (DustParticle) DustParticle->Stop();
  if (LightParticle) LightParticle->Object().SetActive(false);
  if (LightHideParticle) {
    engine::SceneObject& o = LightHideParticle->Object();
    // The template leaves this object inactive, so the usual way is the wake-up below; Play covers
    // one that is already active.
    if (o.ActiveSelf()) LightHideParticle->Play();
    else o.SetActive(true);  // plays as it wakes
  }
}

void GoalEffect::Aim(glm::vec3 axis) { AimPivot(Object(), axis); }

// Until this runs the pointers lead to the source's systems, and Finish would switch off the wrong
// light.
void GoalEffect::OnCloned(const engine::CloneMap& map) {
  LightParticle = Find(map, LightParticle);
  LightHideParticle = Find(map, LightHideParticle);
  DustParticle = Find(map, DustParticle);
}

engine::SceneObject* GoalEffect::BuildTemplate(engine::Scene& scene) {
  // Sizes in the goal's own units: a cell is 0.12 of them.
  engine::SceneObject* t = scene.CreateTemplate("GoalEffect");
  auto* fx = t->AddComponent<GoalEffect>();
  engine::SceneObject* pivot = scene.CreateObject(EMITTERS, t);

  // A soft halo breathing over the goal square, a little in front of it.
  ParticleSystem* light = AddSystem(scene, pivot, "Light");
  light->GetTransform().SetLocalPosition({0, 0, 0.01f});
  // Four a second living up to 2 s is about 8 at a time, so the cap of 12 is not reached.
  light->RateOverTime = 4;
  light->StartLifetime = {1.6f, 2.0f};
  light->StartSpeed = 0;
  light->StartSize = {0.2f, 0.26f};
  light->StartRotation = {0, 360};
  light->SizeOverLife.Keys = {{0, 0.8f}, {1, 1.15f}};
  light->StartColorA = GOLD;
  light->StartColorB = PALE;
  light->ColorOverLife.Keys = {{0, {1, 1, 1, 0}}, {0.4f, {1, 1, 1, 0.3f}}, {1, {1, 1, 1, 0}}};
  light->MaxParticles = 12;
  light->Seed = 11;

  // Motes drifting out of the goal: the way out.
  ParticleSystem* dust = AddSystem(scene, pivot, "Dust");
  dust->Shape = EmitShape::Cone;
  dust->Radius = 0.05f;
  dust->ConeAngle = 28;
  dust->RateOverTime = 14;
  dust->StartLifetime = {1.6f, 2.6f};
  dust->StartSpeed = {0.03f, 0.08f};
  dust->StartSize = {0.008f, 0.016f};
  dust->Drag = 0.25f;
  dust->StartColorA = GOLD;
  dust->StartColorB = PALE;
  dust->ColorOverLife.Keys = {{0, {1, 1, 1, 0}}, {0.2f, {1, 1, 1, 0.9f}}, {0.7f, {1, 1, 1, 0.6f}}, {1, {1, 1, 1, 0}}};
  dust->SizeOverLife.Keys = {{0, 0.6f}, {0.3f, 1}, {1, 0.5f}};
  dust->MaxParticles = 60;
  dust->Seed = 12;

  // Shown when the light goes: one flash that swells and fades.
  ParticleSystem* hide = AddSystem(scene, pivot, "LightHide");
  hide->GetTransform().SetLocalPosition({0, 0, 0.01f});
  hide->Looping = false;
  hide->Duration = 0.1f;
  hide->Bursts = {{0, 1}};
  hide->StartLifetime = 0.45f;  // over before the hiding wall takes the goal away
  hide->StartSpeed = 0;
  hide->StartSize = 0.28f;
  hide->SizeOverLife.Keys = {{0, 0.7f}, {1, 2.2f}};
  hide->StartColorA = hide->StartColorB = PALE;
  hide->ColorOverLife.Keys = {{0, {1, 1, 1, 0.9f}}, {1, {1, 1, 1, 0}}};
  hide->MaxParticles = 1;
  // Kept asleep so the flash does not play with the rest; Finish wakes it.
  hide->Object().SetActive(false);

  fx->LightParticle = light;
  fx->DustParticle = dust;
  fx->LightHideParticle = hide;
  return t;
}

void ClearEffect::Aim(glm::vec3 axis) { AimPivot(Object(), axis); }

std::vector<engine::ParticleSystem*> ClearEffect::Systems() const {
  return Object().GetComponentsInChildren<engine::ParticleSystem>(true);
}

// The glitter sets how long this waits: its burst at 0.05 s lives up to 1.7 s, so the object goes
// about 1.75 s after it starts.
void ClearEffect::Update() {
  for (engine::ParticleSystem* s : Systems())
    if (s->IsAlive()) return;
  GetScene().Destroy(&Object());
}

engine::SceneObject* ClearEffect::BuildTemplate(engine::Scene& scene) {
  // Sizes in the box's units: a cell is 0.2 of them.
  engine::SceneObject* t = scene.CreateTemplate("ClearEffect");
  t->AddComponent<ClearEffect>();
  engine::SceneObject* pivot = scene.CreateObject(EMITTERS, t);
  // The count is both burst and cap, so the whole burst fits; the one delay used, 0.05 s, lies
  // inside the 0.2 s duration.
  auto once = [](ParticleSystem* s, int count, float at = 0) {
    s->Looping = false;
    s->Duration = 0.2f;
    s->Bursts = {{at, count}};
    s->MaxParticles = count;
  };

  // The white-hot flash at the goal.
  ParticleSystem* flash = AddSystem(scene, pivot, "Flash");
  once(flash, 2);
  flash->StartLifetime = {0.45f, 0.55f};
  flash->StartSpeed = 0;
  flash->StartSize = {0.5f, 0.6f};
  flash->StartRotation = {0, 360};
  flash->SizeOverLife.Keys = {{0, 0.5f}, {0.25f, 1.0f}, {1, 1.3f}};
  flash->StartColorA = flash->StartColorB = PALE;
  flash->ColorOverLife.Keys = {{0, {1, 1, 1, 1}}, {0.3f, {1, 0.9f, 0.7f, 0.7f}}, {1, {1, 0.7f, 0.4f, 0}}};
  flash->Seed = 21;

  // Sparks thrown out of the goal, falling and cooling as they slow.
  ParticleSystem* sparks = AddSystem(scene, pivot, "Sparks");
  once(sparks, 70);
  sparks->Shape = EmitShape::Hemisphere;
  sparks->Radius = 0.04f;
  sparks->StartLifetime = {0.55f, 1.15f};
  sparks->StartSpeed = {0.9f, 2.6f};
  sparks->StartSize = {0.022f, 0.04f};
  sparks->Drag = 2.4f;
  sparks->Gravity = {0, -2.2f, 0};
  sparks->VelocityStretch = 0.05f;
  sparks->StartColorA = PALE;
  sparks->StartColorB = GOLD;
  sparks->ColorOverLife.Keys = {{0, {1, 1, 1, 1}}, {0.45f, {1, 0.8f, 0.45f, 0.9f}}, {1, {1, 0.45f, 0.15f, 0}}};
  sparks->SizeOverLife.Keys = {{0, 1}, {1, 0.35f}};
  sparks->Seed = 22;

  // A ring racing out across the goal wall.
  ParticleSystem* ring = AddSystem(scene, pivot, "Ring");
  once(ring, 40);
  ring->Shape = EmitShape::Ring;
  ring->Radius = 0.05f;
  ring->StartLifetime = {0.42f, 0.5f};
  // The narrow speed range keeps the particles abreast, so they read as one ring.
  ring->StartSpeed = {1.6f, 1.75f};
  ring->StartSize = 0.05f;
  ring->Drag = 3.2f;
  ring->VelocityStretch = 0.04f;
  ring->StartColorA = ring->StartColorB = PALE;
  ring->ColorOverLife.Keys = {{0, {1, 1, 1, 0.9f}}, {1, {1, 0.75f, 0.4f, 0}}};
  ring->Seed = 23;

  // Slow glitter that lingers after the sparks.
  ParticleSystem* glitter = AddSystem(scene, pivot, "Glitter");
  once(glitter, 28, 0.05f);
  glitter->Shape = EmitShape::Hemisphere;
  glitter->Radius = 0.12f;
  glitter->StartLifetime = {1.0f, 1.7f};
  glitter->StartSpeed = {0.1f, 0.45f};
  glitter->StartSize = {0.012f, 0.024f};
  glitter->Drag = 1.4f;
  glitter->Gravity = {0, -0.25f, 0};
  glitter->StartColorA = GOLD;
  glitter->StartColorB = PALE;
  // Alpha dips to 0.35 and climbs back to 0.9 halfway through, which makes each grain twinkle once
  // more before it fades.
  glitter->ColorOverLife.Keys = {
      {0, {1, 1, 1, 0}}, {0.1f, {1, 1, 1, 1}}, {0.35f, {1, 1, 1, 0.35f}}, {0.5f, {1, 1, 1, 0.9f}}, {1, {1, 1, 1, 0}}};
  glitter->Seed = 24;
  return t;
}

}  // namespace jamgrid
