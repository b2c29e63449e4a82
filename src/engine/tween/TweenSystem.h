#pragma once
// Runs the tweens of all objects once per frame, after frame tasks and before LateUpdate.
#include <cstddef>
#include <vector>

namespace engine {

class Tween;

class TweenSystem {
 public:
  void Register(Tween* t);
  void Unregister(Tween* t);
  void Tick(double deltaTime, double unscaledDeltaTime);
  size_t Count() const { return tweens_.size(); }
  // Whether a tween still runs (or waits out its delay) on an active object.
  bool Busy() const;

 private:
  std::vector<Tween*> tweens_;
  std::vector<Tween*> running_;
};

}  // namespace engine
