#include "session/GameScene.h"

#include "session/GameManager.h"
#include "session/GamePlayer.h"

namespace jamgrid {

GameSceneParts BuildGameScene(engine::Scene& scene, const GameSceneOptions& options) {
  GameSceneParts parts;
  // The session first: the camera and the pointer input look for it when they are made.
  engine::SceneObject* session = scene.CreateObject("GamePlayer");
  parts.game = session->AddComponent<GamePlayer>();
  parts.game->playerRotation = options.playerRotation;
  parts.scene3d = BuildGameScene3D(scene);
  if (options.withGameManager) {
    engine::SceneObject* flow = scene.CreateObject("GameManager");
    parts.manager = flow->AddComponent<GameManager>();
  }
  return parts;
}

}  // namespace jamgrid
