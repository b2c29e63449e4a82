#pragma once
// The sounds the 3D scene makes, through whatever audio the game passes in (BoxSession::SetAudio);
// the default plays nothing (tests, or before the audio manager exists).
#include <glm/glm.hpp>

namespace jamgrid {

class SceneAudio {
 public:
  virtual ~SceneAudio() = default;
  // A block striking a wall or another block, at a world position, volume 0..1.5.
  virtual void PlayBlockBlockSound(glm::vec3 /*position*/, float /*volume*/) {}
  // A block landing on its cells at the end of a curved slide.
  virtual void PlayBlockSound(glm::vec3 /*position*/, float /*volume*/) {}
  // The box has been built (walls up).
  virtual void PlayCubeBuild(glm::vec3 /*position*/, float /*volume*/) {}
};

}  // namespace jamgrid
