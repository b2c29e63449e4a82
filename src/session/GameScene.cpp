#include "session/GameScene.h"

#include "session/GameManager.h"
#include "session/GamePlayer.h"
#include "services/AudioManager.h"

namespace jamgrid {

namespace {

// The scene's sounds go to the audio manager of the moment, if there is one.
class ManagerSceneAudio : public SceneAudio {
 public:
  void PlayBlockBlockSound(glm::vec3 p, float v) override {
    if (AudioManager* a = AudioManager::Instance()) a->PlayBlockBlockSound(p, v);
  }
  void PlayBlockSound(glm::vec3 p, float v) override {
    if (AudioManager* a = AudioManager::Instance()) a->PlayBlockBlockSound(p, v);
  }
  void PlayCubeBuild(glm::vec3 p, float) override {
    if (AudioManager* a = AudioManager::Instance()) a->PlayCubeMakeSound(p, AudioManager::SEVolume);
  }
};

}  // namespace

GameSceneParts BuildGameScene(engine::Scene& scene, const GameSceneOptions& options) {
  GameSceneParts parts;
  // The session first: the camera and the pointer input look for it when they are made.
  engine::SceneObject* session = scene.CreateObject("GamePlayer");
  parts.game = session->AddComponent<GamePlayer>();
  parts.game->playerRotation = options.playerRotation;
  parts.audio = options.audio ? options.audio : std::make_shared<ManagerSceneAudio>();
  parts.game->SetAudio(parts.audio.get());
  parts.scene3d = BuildGameScene3D(scene);
  if (options.withGameManager) {
    engine::SceneObject* flow = scene.CreateObject("GameManager");
    parts.manager = flow->AddComponent<GameManager>();
  }
  return parts;
}

}  // namespace jamgrid
