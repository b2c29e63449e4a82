#pragma once
// Advances every playing clip once per frame, after tweens and before LateUpdate, then lets the
// state machines react to triggers and to clips that ended.
#include <vector>

namespace engine {

class Animation;
class Animator;

class AnimationSystem {
 public:
  void Register(Animation* a);
  void Unregister(Animation* a);
  void Register(Animator* a);
  void Unregister(Animator* a);
  void Tick(double deltaTime);
  // Whether a clip plays on an active object or a state machine has a trigger to act on.
  bool Busy() const;

 private:
  std::vector<Animation*> animations_;
  std::vector<Animator*> animators_;
  std::vector<Animation*> running_;
  std::vector<Animator*> runningAnimators_;
};

}  // namespace engine
