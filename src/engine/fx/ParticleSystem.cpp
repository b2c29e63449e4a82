/*
 * Simulates particles on the CPU and rebuilds one quad mesh from them each frame. Awake sets up
 * the mesh, renderer and material; Play resets the clocks and the generator. Update then runs
 * Simulate, which moves and removes old particles before EmitOver and Spawn add new ones, and
 * LateUpdate runs BuildMesh on the result. The mesh is written in the object's local space, so
 * world-space particles and the camera axes are brought back through the inverse world matrix.
 */
#include "engine/fx/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/platform/Platform.h"
#include "engine/render/MeshRenderer.h"

namespace engine {

namespace {

constexpr float PI = 3.14159265358979f;

}  // namespace

// Lists each setting by hand: a new public setting must be added here, or copies get its default.
// Members left out start fresh, so a copy has no mesh or material until its own Awake.
ParticleSystem::ParticleSystem(const ParticleSystem& other)
    : CloneableComponent<ParticleSystem>(other),
      Duration(other.Duration),
      Looping(other.Looping),
      PlayOnAwake(other.PlayOnAwake),
      StartDelay(other.StartDelay),
      StartLifetime(other.StartLifetime),
      StartSpeed(other.StartSpeed),
      StartSize(other.StartSize),
      StartRotation(other.StartRotation),
      AngularVelocity(other.AngularVelocity),
      StartColorA(other.StartColorA),
      StartColorB(other.StartColorB),
      Gravity(other.Gravity),
      Drag(other.Drag),
      MaxParticles(other.MaxParticles),
      Space(other.Space),
      RateOverTime(other.RateOverTime),
      Bursts(other.Bursts),
      Shape(other.Shape),
      Radius(other.Radius),
      ConeAngle(other.ConeAngle),
      SizeOverLife(other.SizeOverLife),
      ColorOverLife(other.ColorOverLife),
      Blend(other.Blend),
      VelocityStretch(other.VelocityStretch),
      Sprite(other.Sprite),
      SortingOrder(other.SortingOrder),
      OnStop(other.OnStop),
      Seed(other.Seed) {}

std::shared_ptr<Texture> ParticleSystem::SoftDot(bool premultiplied) {
  static std::shared_ptr<Texture> textures[2];
  // Each variant is built on first use and then shared by later callers, so changing the returned
  // texture changes it for every system using it.
  std::shared_ptr<Texture>& slot = textures[premultiplied ? 1 : 0];
  if (slot) return slot;
  const int n = 64;
  std::vector<uint8_t> px(size_t(n) * n * 4);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Maps pixel centres to -1..1: column 0 gives -0.984 and column 63 gives 0.984, so the dot
      // is symmetric.
      float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
      float r = std::sqrt(dx * dx + dy * dy);
      // A bright core with a long soft edge that reaches zero at the rim.
      float f = std::exp(-4.0f * r * r) * std::clamp(1 - r, 0.0f, 1.0f);
      // Halfway out, r = 0.5 gives exp(-1) * 0.5 = 0.184, stored as 47.
      uint8_t a = uint8_t(std::lround(std::clamp(f, 0.0f, 1.0f) * 255));
      uint8_t* p = &px[(size_t(y) * n + x) * 4];
      p[0] = p[1] = p[2] = premultiplied ? a : 255;
      p[3] = a;
    }
  slot = Texture::Create(n, n, TextureFormat::RGBA8, std::move(px), true);
  slot->name = premultiplied ? "ParticleDotAdditive" : "ParticleDot";
  return slot;
}

void ParticleSystem::Awake() {
  mesh = std::make_shared<Mesh>();
  meshRenderer = GetComponent<MeshRenderer>();
  if (!meshRenderer) meshRenderer = Object().AddComponent<MeshRenderer>();
  // A copied object carries the original's renderer; the mesh must be this system's own.
  meshRenderer->SetMesh(mesh);
  // Blend and Sprite reach the material only here, so changing them after Awake does not change
  // its queue or texture.
  if (!material) {
    bool additive = Blend == ParticleBlend::Additive;
    material = std::make_shared<Material>("Unlit", additive ? RenderQueue::Additive : RenderQueue::Transparent);
    material->name = "Particles";
    material->cullBack = false;
    material->SetTexture(Material::MAIN_TEX, Sprite ? Sprite : SoftDot(additive));
  }
  meshRenderer->SetSharedMaterial(material);
  meshRenderer->SortingOrder = SortingOrder;
  // Stays off until BuildMesh has particles to draw.
  meshRenderer->SetEnabled(false);
  if (PlayOnAwake) Play();
}

void ParticleSystem::Play() {
  uint64_t seed = Seed;
  // A fixed seed restarts the same sequence on each Play; 0 draws a new one.
  if (seed == 0) seed = uint64_t(Random::Shared().Range(1, 0x7fffffff));
  rng.seed(seed);
  emitting = true;
  finished = false;
  cycleTime = 0;
  rateCarry = 0;
  delayLeft = StartDelay;
}

void ParticleSystem::Stop(bool clear) {
  emitting = false;
  // The stop action is not run here; the next Simulate finds the system empty and calls Finish.
  if (clear) particles.clear();
}

void ParticleSystem::Emit(int count) {
  // Rearms the stop action, so it runs again once these particles are gone, even if the system had
  // already finished.
  finished = false;
  Spawn(count);
}

float ParticleSystem::Uniform01() {
  // The top 24 bits: the same numbers from the same seed on every standard library.
  return float(rng() >> 40) * (1.0f / 16777216.0f);
}

// Draws a number even when Min equals Max, so turning a constant into a range does not shift later
// draws for the same seed.
float ParticleSystem::Pick(const RandomRange& r) { return r.Min + (r.Max - r.Min) * Uniform01(); }

glm::vec3 ParticleSystem::GravityInSpace() const {
  if (Space == ParticleSpace::World || Gravity == glm::vec3(0)) return Gravity;
  glm::mat3 m(GetTransform().WorldMatrix());
  // A scale flattened to zero has no inverse, so gravity is dropped. Otherwise an object scaled by
  // 2 turns a gravity of -10 into -5 locally, which its transform shows as -10 in the world.
  if (std::fabs(glm::determinant(m)) < 1e-12f) return glm::vec3(0);
  return glm::inverse(m) * Gravity;
}

void ParticleSystem::Spawn(int count) {
  // Particles over the limit are dropped, not queued. If MaxParticles was lowered below the number
  // alive, the count is negative and the loop does not run. The order of draws below decides what
  // a given seed produces.
  count = std::min(count, MaxParticles - int(particles.size()));
  for (int i = 0; i < count; ++i) {
    glm::vec3 pos(0), dir(0, 0, 1);
    switch (Shape) {
      case EmitShape::Sphere:
      case EmitShape::Hemisphere: {
        // A uniform z with a uniform angle spreads directions evenly over the sphere, without
        // crowding at the poles.
        float z = Uniform01() * 2 - 1, phi = Uniform01() * 2 * PI;
        float s = std::sqrt(std::max(0.0f, 1 - z * z));
        dir = {s * std::cos(phi), s * std::sin(phi), z};
        if (Shape == EmitShape::Hemisphere) dir.z = std::fabs(dir.z);
        // Volume grows with the cube of the radius, so the cube root fills the ball evenly: a draw
        // of 0.125 lands at half the radius.
        pos = dir * (Radius * std::cbrt(Uniform01()));
        break;
      }
      case EmitShape::Cone: {
        // Area grows with the square of the radius, so here a draw of 0.25 lands at half the
        // radius.
        float r = Radius * std::sqrt(Uniform01()), a = Uniform01() * 2 * PI;
        pos = {r * std::cos(a), r * std::sin(a), 0};
        float cosMax = std::cos(ConeAngle * PI / 180);
        // Drawing the cosine evenly between cosMax and 1 covers the cap of directions evenly; 25
        // degrees gives about 0.906 to 1.
        float cz = 1 - Uniform01() * (1 - cosMax), phi = Uniform01() * 2 * PI;
        float s = std::sqrt(std::max(0.0f, 1 - cz * cz));
        dir = {s * std::cos(phi), s * std::sin(phi), cz};
        break;
      }
      case EmitShape::Square:
        pos = {Radius * (Uniform01() * 2 - 1), Radius * (Uniform01() * 2 - 1), 0};
        break;
      case EmitShape::Ring: {
        float a = Uniform01() * 2 * PI;
        dir = {std::cos(a), std::sin(a), 0};
        pos = dir * Radius;
        break;
      }
    }
    Particle p;
    p.Position = pos;
    p.Velocity = dir * Pick(StartSpeed);
    // The floor keeps Life01 at 0 at birth; a zero lifetime would make it 1, the end of the
    // curves.
    p.Lifetime = std::max(1e-3f, Pick(StartLifetime));
    p.StartSize = Pick(StartSize);
    p.Rotation = Pick(StartRotation);
    p.AngularVelocity = Pick(AngularVelocity);
    // One draw serves all four channels, so colours lie on the straight line between A and B.
    p.StartColor = glm::mix(StartColorA, StartColorB, Uniform01());
    if (Space == ParticleSpace::World) {
      const Transform& t = GetTransform();
      p.Position = t.TransformPoint(p.Position);
      // The 3x3 part leaves out translation but keeps scale, so a larger object throws its
      // particles faster.
      p.Velocity = glm::mat3(t.WorldMatrix()) * p.Velocity;
    }
    particles.push_back(p);
    ++emittedTotal;
  }
}

void ParticleSystem::Simulate(float dt) {
  if (dt < 0) dt = 0;
  // The living first, so a particle born this step starts where it was made.
  const glm::vec3 g = GravityInSpace();
  // Exponential decay makes two half steps slow a particle as much as one full step.
  const float keep = Drag > 0 ? std::exp(-Drag * dt) : 1.0f;
  for (Particle& p : particles) {
    p.Age += dt;
    p.Velocity = (p.Velocity + g * dt) * keep;
    p.Position += p.Velocity * dt;
    p.Rotation += p.AngularVelocity * dt;
  }
  // Survivors keep their order, which BuildMesh uses to settle equal depths.
  particles.erase(std::remove_if(particles.begin(), particles.end(), [](const Particle& p) { return p.Age >= p.Lifetime; }),
                  particles.end());

  if (emitting) {
    float left = dt;
    if (delayLeft > 0) {
      // Time left after the delay still emits: a delay of 0.3 in a step of 0.5 leaves 0.2.
      float used = std::min(delayLeft, left);
      delayLeft -= used;
      left -= used;
    }
    if (delayLeft <= 0 && left > 0) EmitOver(left);
  }
  // Checked after emission, so particles born this step keep the system going.
  if (!IsAlive() && !finished) Finish();
}

void ParticleSystem::EmitOver(float left) {
  // Without a cycle length, every burst fires once whatever its Time, the rate is ignored, and
  // emission ends even when Looping.
  if (Duration <= 0) {
    for (const ParticleBurst& b : Bursts) Spawn(b.Count);
    emitting = false;
    return;
  }
  // One pass per cycle the step reaches into; a burst fires when the cycle clock passes its time.
  for (int cycles = 0; emitting && left > 0 && cycles < 1000; ++cycles) {
    // Stops at the cycle's end: with Duration 1, a clock at 0.9 and 0.3 left, this pass takes 0.1
    // and the next 0.2.
    float step = std::min(left, Duration - cycleTime);
    float end = cycleTime + step;
    bool cycleEnds = end >= Duration;
    // The start is included and the end is not, so a burst on a step boundary fires once. Times at
    // or past Duration fire as the cycle ends.
    for (const ParticleBurst& b : Bursts)
      if (b.Time >= cycleTime && (b.Time < end || (cycleEnds && b.Time >= Duration))) Spawn(b.Count);
    // Fractions carry over between steps: at 10 per second and steps of 0.016, the seventh step
    // reaches 1.12, spawns one and keeps 0.12.
    rateCarry += RateOverTime * step;
    int n = int(rateCarry);
    rateCarry -= float(n);
    Spawn(n);
    left -= step;
    cycleTime = end;
    if (cycleEnds) {
      if (Looping) cycleTime = 0;
      else emitting = false;
    }
  }
}

void ParticleSystem::Finish() {
  finished = true;
  switch (OnStop) {
    case StopAction::None: break;
    case StopAction::Deactivate: Object().SetActive(false); break;
    case StopAction::Destroy: GetScene().Destroy(&Object()); break;
  }
}

void ParticleSystem::Update() { Simulate(float(GetEngine().GetTime().DeltaTime)); }

// Simulate does not touch the mesh, so particles moved by a direct call show up here.
void ParticleSystem::LateUpdate() { BuildMesh(); }

glm::vec3 ParticleSystem::WorldPosition(const Particle& p) const {
  return Space == ParticleSpace::World ? p.Position : GetTransform().TransformPoint(p.Position);
}

void ParticleSystem::BuildMesh() {
  if (!mesh || !meshRenderer) return;
  if (particles.empty()) {
    meshRenderer->SetEnabled(false);
    return;
  }
  meshRenderer->SetEnabled(true);
  const Transform& t = GetTransform();
  const glm::mat4 world = t.WorldMatrix();
  const glm::mat4 toLocal = glm::inverse(world);
  const glm::mat3 dirToLocal(toLocal);
  // The view assumed when there is no main camera.
  glm::vec3 right(1, 0, 0), up(0, 1, 0), forward(0, 0, 1), camPos(0, 0, -10);
  if (Camera* cam = Camera::Main(GetScene())) {
    const Transform& ct = cam->Object().GetTransform();
    right = ct.Right();
    up = ct.Up();
    forward = ct.Forward();
    camPos = ct.Position();
  }
  auto unit = [](glm::vec3 v, glm::vec3 fallback) {
    float l = glm::length(v);
    return l > 1e-9f ? v / l : fallback;
  };
  // The inverse matrix also undoes scale, so the axes are made unit length again; sizes are then
  // in local units and grow with the object.
  const glm::vec3 r = unit(dirToLocal * right, {1, 0, 0});
  const glm::vec3 u = unit(dirToLocal * up, {0, 1, 0});
  const glm::vec3 f = unit(dirToLocal * forward, {0, 0, 1});
  const glm::vec3 camLocal = glm::vec3(toLocal * glm::vec4(camPos, 1));
  const bool worldSpace = Space == ParticleSpace::World;
  const bool additive = Blend == ParticleBlend::Additive;

  // Indices are sorted instead of particles, so the stored order stays as it was.
  std::vector<size_t> order(particles.size());
  std::iota(order.begin(), order.end(), size_t(0));
  auto localPos = [&](const Particle& p) {
    return worldSpace ? glm::vec3(toLocal * glm::vec4(p.Position, 1)) : p.Position;
  };
  if (!additive) {
    // Blended quads back to front; light adds up in any order.
    std::vector<float> depth(particles.size());
    // Depth is measured along the view axis, not as distance to the camera.
    for (size_t i = 0; i < particles.size(); ++i) depth[i] = glm::dot(localPos(particles[i]) - camLocal, f);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return depth[a] > depth[b]; });
  }

  const size_t n = particles.size();
  mesh->vertices.resize(n * 4);
  mesh->uv.resize(n * 4);
  mesh->colors.resize(n * 4);
  mesh->normals.assign(n * 4, -f);
  mesh->triangles.resize(n * 6);
  for (size_t k = 0; k < n; ++k) {
    const Particle& p = particles[order[k]];
    const float life = p.Life01();
    const float size = p.StartSize * SizeOverLife.Evaluate(life, 1.0f);
    glm::vec4 c = p.StartColor * ColorOverLife.Evaluate(life, glm::vec4(1));
    // Additive light has to fade through its colour: (1, 0.5, 0) at alpha 0.5 becomes (0.5, 0.25,
    // 0).
    if (additive) c = glm::vec4(glm::vec3(c) * c.a, c.a);
    const glm::vec3 pos = localPos(p);
    const float h = size * 0.5f;
    glm::vec3 corner[4];
    bool streak = false;
    if (VelocityStretch > 0) {
      glm::vec3 v = worldSpace ? dirToLocal * p.Velocity : p.Velocity;
      // Only motion across the view makes a streak. A particle flying straight at the camera has
      // almost none and is drawn as a plain quad.
      glm::vec3 across = v - glm::dot(v, f) * f;
      float speed = glm::length(across);
      if (speed > 1e-6f) {
        glm::vec3 a = across / speed;
        glm::vec3 b = unit(glm::cross(f, a), u);
        // With size 0.2, speed 3 and stretch 0.1, the head is 0.1 ahead and the tail 0.4 behind.
        glm::vec3 head = pos + a * h, tail = pos - a * (h + speed * VelocityStretch);
        corner[0] = tail - b * h;
        corner[1] = head - b * h;
        corner[2] = head + b * h;
        corner[3] = tail + b * h;
        streak = true;
      }
    }
    if (!streak) {
      float angle = p.Rotation * PI / 180;
      // Turns the camera's right and up together, keeping the quad square and facing the view.
      glm::vec3 rr = r * std::cos(angle) + u * std::sin(angle);
      glm::vec3 uu = u * std::cos(angle) - r * std::sin(angle);
      corner[0] = pos - rr * h - uu * h;
      corner[1] = pos + rr * h - uu * h;
      corner[2] = pos + rr * h + uu * h;
      corner[3] = pos - rr * h + uu * h;
    }
    static const glm::vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
      mesh->vertices[k * 4 + i] = corner[i];
      mesh->uv[k * 4 + i] = uvs[i];
      mesh->colors[k * 4 + i] = c;
    }
    // Two triangles share the diagonal from corner 0 to corner 2; the second quad uses 4, 5, 6 and
    // 4, 6, 7.
    uint32_t base = uint32_t(k * 4);
    uint32_t* tri = &mesh->triangles[k * 6];
    tri[0] = base;
    tri[1] = base + 1;
    tri[2] = base + 2;
    tri[3] = base;
    tri[4] = base + 2;
    tri[5] = base + 3;
  }
  // The arrays were written directly, so the mesh is told once they are complete.
  mesh->MarkChanged();
  mesh->MarkColorsChanged();
}

}  // namespace engine
