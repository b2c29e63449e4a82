#pragma once
// The sounds the 3D scene makes. Hooks, so the scene plays through whatever audio manager the game
// installs; an unset hook plays nothing (tests, or before the audio manager exists).
#include <functional>
#include <string>

#include <glm/glm.hpp>

namespace jamgrid {

struct SceneAudio {
  // A block striking a wall or another block, at a world position, volume 0..1.5.
  static inline std::function<void(glm::vec3 position, float volume)> PlayBlockBlockSound;
  // A block landing on its cells at the end of a curved slide.
  static inline std::function<void(glm::vec3 position, float volume)> PlayBlockSound;
  // The box has been built (walls up).
  static inline std::function<void(glm::vec3 position, float volume)> PlayCubeBuild;
  // Forget every hook (tests).
  static void Reset() {
    PlayBlockBlockSound = nullptr;
    PlayBlockSound = nullptr;
    PlayCubeBuild = nullptr;
  }
};

}  // namespace jamgrid
