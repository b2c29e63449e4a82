#pragma once
// Advances every playing animation once per frame, after tweens and before LateUpdate.
#include <vector>

namespace engine {

class Animation;

class AnimationSystem {
 public:
  void Register(Animation* a);
  void Unregister(Animation* a);
  void Tick(double deltaTime);

 private:
  std::vector<Animation*> animations_;
  std::vector<Animation*> running_;
};

}  // namespace engine
