#include "engine/tween/TweenSystem.h"

#include <algorithm>

namespace engine {

void TweenSystem::Register(Tween* t) {
  if (std::find(tweens_.begin(), tweens_.end(), t) == tweens_.end()) tweens_.push_back(t);
}
void TweenSystem::Unregister(Tween* t) { tweens_.erase(std::remove(tweens_.begin(), tweens_.end(), t), tweens_.end()); }
void TweenSystem::Tick(double) {}

}  // namespace engine
