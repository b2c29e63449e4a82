#pragma once
// The loaded scene: root objects, object templates, and the deferred destruction list.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"

namespace engine {

class Engine;

class Scene {
 public:
  explicit Scene(Engine& engine) : engine_(engine) {}
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Engine& GetEngine() const { return engine_; }
  const std::string& Name() const { return name_; }

  // A new active object at the origin, under `parent` or at the root.
  SceneObject* CreateObject(const std::string& name, SceneObject* parent = nullptr);
  // A template: an object tree that is never updated and never awoken, only copied by Instantiate.
  SceneObject* CreateTemplate(const std::string& name);
  SceneObject* FindTemplate(const std::string& name) const;

  // Deep copy of `original` (a template or a live object) with its children and every component
  // that can be cloned. The copy keeps the original's local pose and goes under `parent`; its
  // components are awoken at once when the copy is active in the hierarchy.
  SceneObject* Instantiate(const SceneObject& original, SceneObject* parent = nullptr);
  SceneObject* Instantiate(const SceneObject& original, const glm::vec3& worldPosition,
                           const glm::quat& worldRotation, SceneObject* parent = nullptr);

  // Marked now, torn down at the end of the frame (OnDisable, OnDestroy, then freed).
  void Destroy(SceneObject* object);
  void Destroy(Component* component);
  // Destroys after `seconds` of game time.
  void Destroy(SceneObject* object, double seconds);

  // Active object by name, or by path from a root ("Canvas/MainUI").
  SceneObject* Find(const std::string& nameOrPath) const;
  SceneObject* FindIncludingInactive(const std::string& name) const;
  SceneObject* FindWithTag(const std::string& tag) const;
  std::vector<SceneObject*> FindAllWithTag(const std::string& tag) const;

  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (auto& root : roots_) {
      if (root->destroyed_ || (!includeInactive && !root->activeSelf_)) continue;
      if (auto* t = root->GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (auto& root : roots_) {
      if (root->destroyed_ || (!includeInactive && !root->activeSelf_)) continue;
      auto part = root->GetComponentsInChildren<T>(includeInactive);
      out.insert(out.end(), part.begin(), part.end());
    }
    return out;
  }

  size_t RootCount() const { return roots_.size(); }
  SceneObject* Root(size_t index) const { return roots_.at(index).get(); }

 private:
  friend class Engine;
  friend class SceneObject;

  std::unique_ptr<SceneObject> Detach(SceneObject* object);
  void AttachRoot(std::unique_ptr<SceneObject> object, int index = -1);
  SceneObject* CloneTree(const SceneObject& original, SceneObject* parent, CloneMap& map);
  // End of frame: tear down everything marked.
  void FlushDestroyed();
  void TearDown(SceneObject& object);
  // Scene change: destroy every root not kept, then build the next scene.
  void Unload();

  Engine& engine_;
  std::string name_;
  std::vector<std::unique_ptr<SceneObject>> roots_;
  std::vector<std::unique_ptr<SceneObject>> templates_;
  std::vector<SceneObject*> pendingObjects_;
  std::vector<Component*> pendingComponents_;
  struct Timed {
    SceneObject* Object;
    double At;
  };
  std::vector<Timed> timedDestroy_;
};

}  // namespace engine
