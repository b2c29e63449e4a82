/*
 * Advances the enabled clip players and then the state machines once per Tick, so an Animator sees
 * its clip end in the same frame. Components add and remove themselves as they are switched on and
 * off, and the lists do not own them.
 */
#include "engine/anim/AnimationSystem.h"

#include <algorithm>

#include "engine/anim/Animation.h"

namespace engine {

namespace {
template <class T>
void Add(std::vector<T*>& list, T* item) {
  // Registering twice must not advance a component twice a frame.
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}
template <class T>
void Remove(std::vector<T*>& list, T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}
template <class T>
bool Contains(const std::vector<T*>& list, T* item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}
}  // namespace

void AnimationSystem::Register(Animation* a) { Add(animations_, a); }
void AnimationSystem::Unregister(Animation* a) { Remove(animations_, a); }
void AnimationSystem::Register(Animator* a) { Add(animators_, a); }
void AnimationSystem::Unregister(Animator* a) { Remove(animators_, a); }

bool AnimationSystem::Busy() const {
  for (const Animation* a : animations_)
    if (a->IsPlaying() && a->IsActiveAndEnabled()) return true;
  for (const Animator* a : animators_)
    if (a->HasPendingTransition() && a->IsActiveAndEnabled()) return true;
  return false;
}

void AnimationSystem::Tick(double deltaTime) {
  // Walks a copy because advancing can switch objects on or off and so change the list. The
  // Contains check comes before the pointer is used, so a component removed midway is skipped; one
  // added midway waits for the next Tick.
  running_ = animations_;
  for (Animation* a : running_)
    if (Contains(animations_, a) && a->IsActiveAndEnabled()) a->Advance(static_cast<float>(deltaTime));
  runningAnimators_ = animators_;
  for (Animator* a : runningAnimators_)
    if (Contains(animators_, a) && a->IsActiveAndEnabled()) a->Advance();
}

}  // namespace engine
