/*
 * Reaches the scene and engine through the owning object and keeps the enable hooks paired.
 * SetEnabled stores the flag in any state but fires a hook only on an awoken, undestroyed
 * component of an active object. The task calls pass through to the engine's scheduler.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/platform/Log.h"

namespace engine {

Transform& Component::GetTransform() const { return owner_->GetTransform(); }
Scene& Component::GetScene() const { return owner_->GetScene(); }
Engine& Component::GetEngine() const { return owner_->GetScene().GetEngine(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!owner_ || destroyed_ || !awoken_ || !owner_->ActiveInHierarchy()) return;
  if (enabled && !enableCalled_) {
    // Set before the hook runs, so an OnEnable that disables its own component still gets the
    // matching OnDisable.
    enableCalled_ = true;
    OnEnable();
  } else if (!enabled && enableCalled_) {
    enableCalled_ = false;
    OnDisable();
  }
}

bool Component::IsActiveAndEnabled() const {
  return owner_ && enabled_ && !destroyed_ && !owner_->IsDestroyed() && owner_->ActiveInHierarchy();
}

TaskId Component::StartTask(Task task) {
  // The enabled flag is not tested: a disabled component on an active object may still start
  // tasks.
  if (!owner_ || destroyed_ || owner_->IsDestroyed() || !owner_->ActiveInHierarchy()) {
    Log::Error("frame task not started: object \"" + (owner_ ? owner_->Name() : std::string("?")) +
               "\" is inactive or destroyed");
    return 0;
  }
  return GetEngine().Tasks().Start(std::move(task), this);
}

void Component::StopTask(TaskId id) {
  if (owner_) GetEngine().Tasks().Stop(id);
}

void Component::StopAllTasks() {
  if (owner_) GetEngine().Tasks().StopAll(this);
}

bool Component::IsTaskRunning(TaskId id) const {
  return owner_ && GetEngine().Tasks().IsRunning(id);
}

}  // namespace engine
