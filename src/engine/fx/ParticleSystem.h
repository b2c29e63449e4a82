#pragma once
// A small particle system: an emitter on a scene object that spawns particles at a rate and in
// timed bursts from a shape, moves them under gravity and drag, changes their size and colour over
// their life, and draws them as camera-facing quads (optionally stretched along their motion) in
// the renderer's additive or transparent pass. Each system draws through a MeshRenderer of its
// own on the same object, so nothing in the renderer knows about particles.
//
// Every random choice comes from the system's own generator, seeded from `Seed` (or from the shared
// random source when `Seed` is 0) each time it plays, so a given seed and frame times always give
// the same particles.
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/anim/Curve.h"
#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace engine {

class MeshRenderer;

// A value drawn uniformly between Min and Max for each particle.
struct RandomRange {
  float Min = 0;
  float Max = 0;
  RandomRange() = default;
  RandomRange(float value) : Min(value), Max(value) {}  // NOLINT: a constant reads as a number
  RandomRange(float min, float max) : Min(min), Max(max) {}
};

// Where particles start and which way they go, in the object's local space. The emission axis is +z.
enum class EmitShape {
  Sphere,      // inside a ball of Radius (0: a point), in every direction
  Hemisphere,  // the same, only directions towards +z
  Cone,        // from a disc of Radius across z, within ConeAngle of +z
  Square,      // from a square of side 2·Radius across z, straight along +z
  Ring,        // from a circle of Radius across z, outwards in its plane (a shock ring)
};

enum class ParticleBlend { Additive, Transparent };
// Local: particles move with the object. World: once born they stay where they are in the world.
enum class ParticleSpace { Local, World };
// What happens once a stopped or finished system has no particles left.
enum class StopAction { None, Deactivate, Destroy };

struct ParticleBurst {
  float Time = 0;  // seconds into each cycle
  int Count = 0;
};

struct Particle {
  glm::vec3 Position{0};  // in the simulation space
  glm::vec3 Velocity{0};
  float Age = 0;
  float Lifetime = 1;
  float StartSize = 1;
  float Rotation = 0;         // degrees, about the view axis
  float AngularVelocity = 0;  // degrees per second
  glm::vec4 StartColor{1};
  float Life01() const { return Lifetime > 0 ? Age / Lifetime : 1.0f; }
};

class ParticleSystem : public CloneableComponent<ParticleSystem> {
 public:
  ParticleSystem() = default;
  // A copy takes the settings, not the particles, the mesh or the playing state.
  ParticleSystem(const ParticleSystem& other);

  // Timing.
  float Duration = 1;  // length of one cycle, seconds
  bool Looping = true;
  bool PlayOnAwake = true;
  float StartDelay = 0;

  // Each particle's start.
  RandomRange StartLifetime{1};
  RandomRange StartSpeed{1};
  RandomRange StartSize{0.1f};
  RandomRange StartRotation{0};    // degrees
  RandomRange AngularVelocity{0};  // degrees per second
  // The start colour is drawn between these two.
  glm::vec4 StartColorA{1};
  glm::vec4 StartColorB{1};

  // Motion.
  glm::vec3 Gravity{0};  // world units per second squared, in world space
  float Drag = 0;        // share of the speed lost per second
  int MaxParticles = 100;
  ParticleSpace Space = ParticleSpace::Local;

  // Emission.
  float RateOverTime = 0;  // particles per second while playing
  std::vector<ParticleBurst> Bursts;

  // Shape.
  EmitShape Shape = EmitShape::Sphere;
  float Radius = 0;
  float ConeAngle = 25;  // degrees

  // Over life.
  // Over a particle's life, t from 0 (born) to 1 (gone), straight between keys: a size factor
  // (1 without keys) and a colour factor (white without keys).
  Curve<float> SizeOverLife{{}, CurveInterpolation::Linear};
  Curve<glm::vec4> ColorOverLife{{}, CurveInterpolation::Linear};

  // Drawing.
  ParticleBlend Blend = ParticleBlend::Additive;
  // Above 0, a particle is drawn as a streak as long as the way it covers in this many seconds.
  float VelocityStretch = 0;
  // The sprite; a soft round dot when none is set.
  std::shared_ptr<Texture> Sprite;
  int SortingOrder = 0;

  StopAction OnStop = StopAction::None;
  uint64_t Seed = 0;

  // Starts (or restarts) a cycle from the beginning, keeping particles already alive.
  void Play();
  // Stops emitting; with `clear` the particles alive go too.
  void Stop(bool clear = false);
  void Clear() { particles.clear(); }
  // Spawns `count` particles now (up to MaxParticles), playing or not.
  void Emit(int count);
  // Advances the system by `dt` seconds; Update calls it with the frame time.
  void Simulate(float dt);

  bool IsEmitting() const { return emitting; }
  // Emitting, or particles still alive.
  bool IsAlive() const { return emitting || !particles.empty(); }
  int ParticleCount() const { return int(particles.size()); }
  const std::vector<Particle>& Particles() const { return particles; }
  // Seconds into the current cycle.
  float PlaybackTime() const { return cycleTime; }
  // Particles spawned since the system was made.
  long EmittedTotal() const { return emittedTotal; }

  glm::vec3 WorldPosition(const Particle& p) const;
  // The mesh drawn last frame (camera-facing quads, four vertices per particle).
  const std::shared_ptr<Mesh>& GetMesh() const { return mesh; }
  const std::shared_ptr<Material>& GetParticleMaterial() const { return material; }

  // The shared soft dot: premultiplied (colour fades with coverage, for additive light) or white
  // with coverage in alpha (for blending).
  static std::shared_ptr<Texture> SoftDot(bool premultiplied);

  void Awake() override;
  void Update() override;
  void LateUpdate() override;

 private:
  void Spawn(int count);
  void EmitOver(float seconds);
  void BuildMesh();
  void Finish();
  glm::vec3 GravityInSpace() const;
  float Pick(const RandomRange& r);
  float Uniform01();

  std::vector<Particle> particles;
  std::mt19937_64 rng{1};
  bool emitting = false;
  bool delayed = false;
  float delayLeft = 0;
  float cycleTime = 0;
  float rateCarry = 0;
  long emittedTotal = 0;
  bool finished = false;  // the stop action ran for this play
  std::shared_ptr<Mesh> mesh;
  std::shared_ptr<Material> material;
  MeshRenderer* meshRenderer = nullptr;
};

}  // namespace engine
