#pragma once
// The game scene as the game and the whole-game tests build it: the play session, the 3D scene
// (camera, light, background, pointer input, block and wall templates) and the game flow. The
// run's catalog, skin collection and player record are made by the caller beforehand.
#include <memory>

#include <glm/glm.hpp>

#include "engine/core/Scene.h"
#include "scene/SceneAssets.h"
#include "scene/SceneAudio.h"

namespace jamgrid {

class GamePlayer;
class GameManager;

struct GameSceneParts {
  GamePlayer* game = nullptr;
  GameManager* manager = nullptr;
  GameSceneObjects scene3d;
  // The sounds the session's scene plays through; held here for as long as the scene runs.
  std::shared_ptr<SceneAudio> audio;
};

struct GameSceneOptions {
  // The box's starting orientation, Euler degrees.
  glm::vec3 playerRotation{0.0f, 0.0f, 0.0f};
  // Start the game flow (GameManager and its start-up). Off for tests that drive the play alone.
  bool withGameManager = true;
  // Where the scene's sounds go; by default the audio manager of the moment.
  std::shared_ptr<SceneAudio> audio;
};

GameSceneParts BuildGameScene(engine::Scene& scene, const GameSceneOptions& options = {});

}  // namespace jamgrid
