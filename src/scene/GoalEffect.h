#pragma once
// The particle effects of the goal: the steady light and rising dust on the goal square while a
// stage is played, the flash that replaces the light when the stage is cleared, and the clear
// burst (flash, sparks, a shock ring and slow glitter) shown at the goal on the finish.
// Both effects emit along their local +z; Aim turns that onto the goal's axis.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/fx/ParticleSystem.h"

namespace jamgrid {

class GoalEffect : public engine::CloneableComponent<GoalEffect> {
 public:
  engine::ParticleSystem* LightParticle = nullptr;
  engine::ParticleSystem* LightHideParticle = nullptr;
  engine::ParticleSystem* DustParticle = nullptr;

  // The dust stops rising (what is up fades out), the steady light goes, the hiding flash plays.
  void Finish();
  bool Finished() const { return finished; }
  // Turns the emitters so that they point along `axis` (box-local, unit).
  void Aim(glm::vec3 axis);

  void OnCloned(const engine::CloneMap& map) override;

  // The template the wall places on its goal.
  static engine::SceneObject* BuildTemplate(engine::Scene& scene);

 private:
  bool finished = false;
};

// The burst at the goal when a stage is cleared; goes away once its last particle has.
class ClearEffect : public engine::CloneableComponent<ClearEffect> {
 public:
  void Aim(glm::vec3 axis);
  void Update() override;
  // Every particle system of the burst.
  std::vector<engine::ParticleSystem*> Systems() const;

  static engine::SceneObject* BuildTemplate(engine::Scene& scene);
};

}  // namespace jamgrid
