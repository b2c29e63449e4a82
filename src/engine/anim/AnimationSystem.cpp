#include "engine/anim/AnimationSystem.h"

#include <algorithm>

namespace engine {

void AnimationSystem::Register(Animation* a) {
  if (std::find(animations_.begin(), animations_.end(), a) == animations_.end()) animations_.push_back(a);
}
void AnimationSystem::Unregister(Animation* a) {
  animations_.erase(std::remove(animations_.begin(), animations_.end(), a), animations_.end());
}
void AnimationSystem::Tick(double) {}

}  // namespace engine
