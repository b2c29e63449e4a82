#include "engine/tween/TweenSystem.h"

#include <algorithm>

#include "engine/tween/Tween.h"

namespace engine {

void TweenSystem::Register(Tween* t) {
  if (std::find(tweens_.begin(), tweens_.end(), t) == tweens_.end()) tweens_.push_back(t);
}
void TweenSystem::Unregister(Tween* t) { tweens_.erase(std::remove(tweens_.begin(), tweens_.end(), t), tweens_.end()); }

bool TweenSystem::Busy() const {
  for (const Tween* t : tweens_)
    if (t->IsActiveAndEnabled() && !t->IsFinished()) return true;
  return false;
}

void TweenSystem::Tick(double deltaTime, double unscaledDeltaTime) {
  // Callbacks may start, stop or destroy tweens: advance the ones present at the start that are
  // still registered when their turn comes.
  running_ = tweens_;
  for (Tween* t : running_)
    if (std::find(tweens_.begin(), tweens_.end(), t) != tweens_.end() && t->IsActiveAndEnabled())
      t->Advance(deltaTime, unscaledDeltaTime);
}

}  // namespace engine
