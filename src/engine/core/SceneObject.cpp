/*
 * Implements a node's active state, component attachment, sibling order and reparenting. SetActive
 * and SetParent compare ActiveInHierarchy before and after the change and walk the subtree with
 * Activate or Deactivate only when it differs. The awoken_ and enableCalled_ flags on components
 * record which hooks have run, so repeated walks do not repeat Awake and keep OnEnable and
 * OnDisable paired.
 */
#include "engine/core/SceneObject.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/platform/Log.h"

namespace engine {

SceneObject::SceneObject(Scene& scene, std::string name)
    : scene_(scene), name_(std::move(name)), transform_(*this) {}

SceneObject::~SceneObject() = default;

bool SceneObject::isTemplate() const {
  const SceneObject* o = this;
  while (o->parent_) o = o->parent_;
  return o->templateRoot_;
}

bool SceneObject::ActiveInHierarchy() const {
  for (const SceneObject* o = this; o; o = o->parent_) {
    if (!o->activeSelf_ || o->templateRoot_) return false;
  }
  return true;
}

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  const bool was = ActiveInHierarchy();
  activeSelf_ = active;
  const bool now = ActiveInHierarchy();
  // Under an inactive parent both values are false and no hook runs; the parent's own activation
  // reaches this object later.
  if (was && !now) Deactivate();
  if (!was && now) Activate();
}

void SceneObject::Activate() {
  // Index loops: a hook may add components or children while we walk.
  for (size_t i = 0; i < components_.size(); ++i) {
    if (!ActiveInHierarchy()) return;  // a hook switched us off again
    Component* c = components_[i].get();
    if (c->destroyed_) continue;
    if (!c->awoken_) {
      // Set before the call, so a nested walk started from Awake does not awaken the component
      // again.
      c->awoken_ = true;
      c->Awake();
    }
    // Awake may have disabled or destroyed the component, switched the object off, or caused a
    // nested walk that already enabled it, so everything is tested again.
    if (c->enabled_ && !c->enableCalled_ && !c->destroyed_ && ActiveInHierarchy()) {
      c->enableCalled_ = true;
      c->OnEnable();
    }
  }
  for (size_t i = 0; i < children_.size(); ++i) {
    if (!ActiveInHierarchy()) return;
    SceneObject* child = children_[i].get();
    if (child->activeSelf_ && !child->destroyed_) child->Activate();
  }
}

void SceneObject::Deactivate() {
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->enableCalled_) {
      c->enableCalled_ = false;
      c->OnDisable();
    }
    c->StopAllTasks();
  }
  for (size_t i = 0; i < children_.size(); ++i) {
    SceneObject* child = children_[i].get();
    // A child that is off by its own flag was already inactive, so nothing changes for it.
    if (child->activeSelf_) child->Deactivate();
  }
}

Component* SceneObject::Attach(std::unique_ptr<Component> component) {
  Component* c = component.get();
  c->owner_ = this;
  components_.push_back(std::move(component));
  // On an inactive object or in a template the component is only stored; Activate awakens it later
  // if the object becomes active.
  if (!destroyed_ && ActiveInHierarchy()) {
    c->awoken_ = true;
    c->Awake();
    if (c->enabled_ && !c->enableCalled_ && !c->destroyed_ && ActiveInHierarchy()) {
      c->enableCalled_ = true;
      c->OnEnable();
    }
  }
  return c;
}

void SceneObject::SetLayerRecursively(int layer) {
  layer_ = layer;
  for (auto& child : children_) child->SetLayerRecursively(layer);
}

int SceneObject::SiblingIndex() const {
  auto& list = parent_ ? parent_->children_ : scene_.roots_;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return -1;
}

void SceneObject::SetSiblingIndex(int index) {
  auto& list = parent_ ? parent_->children_ : scene_.roots_;
  const int from = SiblingIndex();
  if (from < 0) return;
  index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
  auto owned = std::move(list[from]);
  list.erase(list.begin() + from);
  // The index is the final position: moving A to 2 in A, B, C, D leaves B, C, D after the erase
  // and gives B, C, A, D.
  list.insert(list.begin() + index, std::move(owned));
}

SceneObject* SceneObject::FindChild(const std::string& path) const {
  const size_t slash = path.find('/');
  // Without a slash the length is npos, and substr returns the whole path.
  const std::string head = path.substr(0, slash);
  for (auto& child : children_) {
    if (child->destroyed_ || child->name_ != head) continue;
    if (slash == std::string::npos) return child.get();
    // Siblings may share a name, so a failed search under one goes on to the next.
    if (SceneObject* found = child->FindChild(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

bool SceneObject::IsDescendantOf(const SceneObject* ancestor) const {
  for (const SceneObject* o = parent_; o; o = o->parent_)
    if (o == ancestor) return true;
  return false;
}

void SceneObject::SetParent(SceneObject* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  // A node placed under itself or a descendant would form a cycle that no root owns.
  if (parent == this || (parent && parent->IsDescendantOf(this))) {
    Log::Error("cannot put object \"" + name_ + "\" under its own descendant");
    return;
  }
  const bool was = ActiveInHierarchy();
  // World values depend on the parent chain, so they are read before Detach changes it.
  const glm::vec3 position = transform_.Position();
  const glm::quat rotation = transform_.Rotation();
  const glm::vec3 scale = transform_.LossyScale();

  std::unique_ptr<SceneObject> owned = scene_.Detach(this);
  if (parent) {
    parent_ = parent;
    parent->children_.push_back(std::move(owned));
  } else {
    scene_.AttachRoot(std::move(owned));
  }

  if (worldPositionStays) {
    transform_.SetPosition(position);
    transform_.SetRotation(rotation);
    glm::vec3 parentScale = parent ? parent->transform_.LossyScale() : glm::vec3(1.0f);
    // An axis with parent scale 0 is divided by 1 to avoid dividing by zero. Otherwise world scale
    // 6 under parent scale 2 becomes local scale 3.
    for (int i = 0; i < 3; ++i) parentScale[i] = parentScale[i] == 0 ? 1.0f : parentScale[i];
    transform_.SetLocalScale(scale / parentScale);
  }
  // Hooks run only after the pose is settled, so they see the object in its new place.
  const bool now = ActiveInHierarchy();
  if (was && !now) Deactivate();
  if (!was && now) Activate();
}

}  // namespace engine
