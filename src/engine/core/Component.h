#pragma once
// Base of every scene component: game behaviour attached to a scene object.
//
// Hook order, as the frame loop calls them:
//   Awake        once, when the object is first active in the hierarchy (at once if it already is)
//   OnEnable     each time the component becomes enabled on an active object (right after Awake)
//   Start        once, before the component's first Update
//   Update       every frame                        (input was read just before)
//   LateUpdate   every frame, after frame tasks, tweens and clips
//   OnTriggerEnter/Exit   after LateUpdate, for every trigger pair that started/stopped touching
//   OnDisable    when disabled, deactivated, or before OnDestroy
//   OnDestroy    once, at the end of the frame in which it or its object was destroyed
//   OnApplicationPause(true/false)  when the app goes to the background and comes back
//   OnApplicationFocus(true/false)  when the window gets the focus back or loses it (a desktop
//                                   window behind another is not paused)
// Deactivating the object stops the component's frame tasks; disabling the component does not.
#include <memory>
#include <unordered_map>

#include "engine/core/Task.h"

namespace engine {

class Collider;
class Engine;
class Scene;
class SceneObject;
class Transform;

// Original object -> its copy, for components that refer to objects of the copied tree.
using CloneMap = std::unordered_map<const SceneObject*, SceneObject*>;

class Component {
 public:
  Component() = default;
  // Copies what a designer set (the enabled flag); the copy belongs to no object yet.
  Component(const Component& other) : enabled_(other.enabled_) {}
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  SceneObject& Object() const { return *owner_; }
  Transform& GetTransform() const;
  Scene& GetScene() const;
  Engine& GetEngine() const;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool IsActiveAndEnabled() const;
  bool IsDestroyed() const { return destroyed_; }

  template <class T>
  T* GetComponent() const;

  // Frame tasks owned by this component. StartTask on an inactive object starts nothing (returns 0).
  TaskId StartTask(Task task);
  void StopTask(TaskId id);
  void StopAllTasks();
  bool IsTaskRunning(TaskId id) const;

  // Copy for Instantiate; a component that returns nullptr is left out of the copy.
  // Derive from CloneableComponent<T> to get this from T's copy constructor.
  virtual std::unique_ptr<Component> Clone() const { return nullptr; }
  // After a whole tree was copied: re-point references to objects inside the copied tree.
  virtual void OnCloned(const CloneMap& /*map*/) {}

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationFocus(bool /*focused*/) {}

 private:
  friend class SceneObject;
  friend class Scene;
  friend class Engine;

  SceneObject* owner_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enableCalled_ = false;  // OnEnable ran and OnDisable has not yet
  bool destroyed_ = false;     // marked; torn down at the end of the frame
};

template <class T>
class CloneableComponent : public Component {
 public:
  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<T>(static_cast<const T&>(*this));
  }
};

}  // namespace engine

// Component::GetComponent needs the whole SceneObject; it is defined there.
#include "engine/core/SceneObject.h"
