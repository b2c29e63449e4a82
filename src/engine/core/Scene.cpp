/*
 * Owns the object tree and carries out creation, deep copying, lookup and delayed destruction.
 * Destroy marks objects or components and queues them; FlushDestroyed later runs their hooks and
 * frees them, so pointers to them stay valid until then. Instantiate copies the whole tree first,
 * then lets the components react to the copy, and activates it last. Templates sit in a list of
 * their own, out of reach of the searches, which start from roots_.
 */
#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/platform/Log.h"

namespace engine {

Scene::~Scene() {
  // Engine shutdown: free without hooks; the hooks of a dying engine could reach freed systems.
  for (auto& root : roots_) root->components_.clear();
  roots_.clear();
  templates_.clear();
}

SceneObject* Scene::CreateObject(const std::string& name, SceneObject* parent) {
  auto owned = std::make_unique<SceneObject>(*this, name);
  SceneObject* raw = owned.get();
  if (parent) {
    raw->parent_ = parent;
    parent->children_.push_back(std::move(owned));
  } else {
    roots_.push_back(std::move(owned));
  }
  return raw;
}

SceneObject* Scene::CreateTemplate(const std::string& name) {
  auto owned = std::make_unique<SceneObject>(*this, name);
  // The flag on the root makes ActiveInHierarchy false for the whole tree, so Attach does not
  // awaken components added to it.
  owned->templateRoot_ = true;
  templates_.push_back(std::move(owned));
  return templates_.back().get();
}

SceneObject* Scene::FindTemplate(const std::string& name) const {
  for (auto& t : templates_)
    if (t->name_ == name) return t.get();
  return nullptr;
}

// Copies parent before children and records each original with its copy in the map for OnCloned.
// templateRoot_ is not carried over, which is what lets a copy of a template become active.
SceneObject* Scene::CloneTree(const SceneObject& original, SceneObject* parent, CloneMap& map) {
  SceneObject* copy = CreateObject(original.name_, parent);
  copy->activeSelf_ = original.activeSelf_;
  copy->layer_ = original.layer_;
  copy->tag_ = original.tag_;
  copy->transform_.CopyLocalFrom(original.transform_);
  map[&original] = copy;
  for (auto& c : original.components_) {
    if (c->destroyed_) continue;
    std::unique_ptr<Component> clone = c->Clone();
    // A component whose Clone returns null is left out of the copy.
    if (!clone) continue;
    clone->owner_ = copy;
    // Pushed directly instead of through Attach, which could run Awake while the tree is still
    // half built.
    copy->components_.push_back(std::move(clone));
  }
  for (auto& child : original.children_)
    if (!child->destroyed_) CloneTree(*child, copy, map);
  return copy;
}

SceneObject* Scene::Instantiate(const SceneObject& original, SceneObject* parent) {
  CloneMap map;
  SceneObject* copy = CloneTree(original, parent, map);
  // A second pass, because only now does the map hold every copied object, including ones cloned
  // after the component that refers to them.
  for (auto& [from, to] : map)
    for (auto& c : to->components_) c->OnCloned(map);
  if (copy->ActiveInHierarchy()) copy->Activate();
  return copy;
}

SceneObject* Scene::Instantiate(const SceneObject& original, const glm::vec3& worldPosition,
                                const glm::quat& worldRotation, SceneObject* parent) {
  CloneMap map;
  SceneObject* copy = CloneTree(original, parent, map);
  // The pose is set before Activate so that Awake and OnEnable already see the final position.
  copy->transform_.SetPosition(worldPosition);
  copy->transform_.SetRotation(worldRotation);
  for (auto& [from, to] : map)
    for (auto& c : to->components_) c->OnCloned(map);
  if (copy->ActiveInHierarchy()) copy->Activate();
  return copy;
}

void Scene::Destroy(SceneObject* object) {
  if (!object || object->destroyed_) return;
  // The whole subtree counts as gone from now on: no more updates, not found by Find.
  std::vector<SceneObject*> stack{object};
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    o->destroyed_ = true;
    for (auto& child : o->children_) stack.push_back(child.get());
  }
  // Only the top of the subtree is queued, since its descendants are torn down and freed with it.
  pendingObjects_.push_back(object);
}

void Scene::Destroy(Component* component) {
  if (!component || component->destroyed_) return;
  component->destroyed_ = true;
  pendingComponents_.push_back(component);
}

void Scene::Destroy(SceneObject* object, double seconds) {
  if (!object || object->destroyed_) return;
  // The due time is absolute: at game time 10 a delay of 2.5 is stored as 12.5. Until then the
  // object is not marked and behaves as usual.
  timedDestroy_.push_back({object, engine_.GetTime().Time + seconds});
}

// Takes ownership out of the list that parent_ selects. The object must be in that list, because
// the search result is used unchecked.
std::unique_ptr<SceneObject> Scene::Detach(SceneObject* object) {
  auto& list = object->parent_ ? object->parent_->children_ : roots_;
  auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == object; });
  std::unique_ptr<SceneObject> owned = std::move(*it);
  list.erase(it);
  object->parent_ = nullptr;
  return owned;
}

void Scene::AttachRoot(std::unique_ptr<SceneObject> object, int index) {
  object->parent_ = nullptr;
  // With three roots, index 1 inserts as the second root, while -1 or 3 appends.
  if (index < 0 || index >= static_cast<int>(roots_.size())) {
    roots_.push_back(std::move(object));
  } else {
    roots_.insert(roots_.begin() + index, std::move(object));
  }
}

// Runs the hooks of a subtree, parent before children, and frees nothing. OnDisable goes only to
// components whose OnEnable ran, and OnDestroy only to those already awoken.
void Scene::TearDown(SceneObject& object) {
  // Indexing with a fresh size check keeps the walk valid when a hook adds a component and the
  // vector reallocates.
  for (size_t i = 0; i < object.components_.size(); ++i) {
    Component* c = object.components_[i].get();
    // Destroy on an object marks only objects, so its components are marked here; GetComponent
    // skips them from now on.
    c->destroyed_ = true;
    if (c->enableCalled_) {
      c->enableCalled_ = false;
      c->OnDisable();
    }
    c->StopAllTasks();
    if (c->awoken_) c->OnDestroy();
    c->StopAllTasks();  // OnDestroy may have started one
  }
  for (size_t i = 0; i < object.children_.size(); ++i) TearDown(*object.children_[i]);
}

void Scene::FlushDestroyed() {
  const double now = engine_.GetTime().Time;
  for (size_t i = 0; i < timedDestroy_.size();) {
    if (timedDestroy_[i].At <= now) {
      SceneObject* o = timedDestroy_[i].Object;
      // The next entry moves into slot i, so i advances only when nothing was erased.
      timedDestroy_.erase(timedDestroy_.begin() + static_cast<long>(i));
      Destroy(o);
    } else {
      ++i;
    }
  }

  // Hooks run here may destroy more; loop until nothing is left.
  while (!pendingComponents_.empty() || !pendingObjects_.empty()) {
    // Swapped out first, because hooks may queue more components during the walk; those wait for
    // the next round of the outer loop.
    std::vector<Component*> components;
    components.swap(pendingComponents_);
    for (Component* c : components) {
      SceneObject* owner = c->owner_;
      if (owner->destroyed_) continue;  // goes with its object below
      if (c->enableCalled_) {
        c->enableCalled_ = false;
        c->OnDisable();
      }
      c->StopAllTasks();
      if (c->awoken_) c->OnDestroy();
      c->StopAllTasks();
      auto& list = owner->components_;
      // Erasing the owning pointer frees the component, so this comes after its last hook.
      list.erase(std::remove_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; }),
                 list.end());
    }

    std::vector<SceneObject*> objects;
    objects.swap(pendingObjects_);
    // Keep only the topmost of each marked subtree; the rest goes with it.
    std::vector<SceneObject*> tops;
    for (SceneObject* o : objects) {
      bool underAnother = false;
      // If child B and then its parent A are destroyed in one frame, both are queued. Only A is
      // kept, because freeing A also frees B.
      for (SceneObject* other : objects)
        if (other != o && o->IsDescendantOf(other)) underAnother = true;
      if (!underAnother && std::find(tops.begin(), tops.end(), o) == tops.end()) tops.push_back(o);
    }
    // Every hook of this batch runs before the first of its objects is freed, so a hook in one
    // tree can still reach another tree.
    for (SceneObject* o : tops) TearDown(*o);
    for (SceneObject* o : tops) {
      // Timers aimed at the subtree must go while its objects still exist, or they would later
      // fire on freed memory.
      timedDestroy_.erase(std::remove_if(timedDestroy_.begin(), timedDestroy_.end(),
                                         [&](const Timed& t) { return t.Object == o || t.Object->IsDescendantOf(o); }),
                          timedDestroy_.end());
      std::unique_ptr<SceneObject> owned = Detach(o);
      owned.reset();
    }
  }
}

void Scene::Unload() {
  // Destroy only marks and queues, so roots_ does not change during this loop; the flush does the
  // removal.
  for (auto& root : roots_)
    if (!root->dontDestroyOnLoad_) Destroy(root.get());
  FlushDestroyed();
  templates_.erase(std::remove_if(templates_.begin(), templates_.end(),
                                  [](auto& t) { return !t->dontDestroyOnLoad_; }),
                   templates_.end());
}

namespace {
SceneObject* FindByName(const std::vector<std::unique_ptr<SceneObject>>& list, const std::string& name,
                        bool includeInactive) {
  for (auto& o : list) {
    if (o->IsDestroyed() || (!includeInactive && !o->ActiveSelf())) continue;
    if (o->Name() == name) return o.get();
  }
  return nullptr;
}

template <class F>
SceneObject* Search(SceneObject& o, bool includeInactive, const F& match) {
  // Rejecting an object here skips its whole subtree. Starting from a root, testing each own flag
  // on the way down gives the same answer as ActiveInHierarchy.
  if (o.IsDestroyed() || (!includeInactive && !o.ActiveSelf())) return nullptr;
  if (match(o)) return &o;
  for (size_t i = 0; i < o.ChildCount(); ++i)
    if (SceneObject* found = Search(*o.Child(i), includeInactive, match)) return found;
  return nullptr;
}
}  // namespace

SceneObject* Scene::Find(const std::string& nameOrPath) const {
  const size_t slash = nameOrPath.find('/');
  if (slash != std::string::npos) {
    // "Canvas/MainUI" looks for the root "Canvas" and then passes "MainUI" to FindChild. Only the
    // first active root of that name is tried.
    SceneObject* root = FindByName(roots_, nameOrPath.substr(0, slash), false);
    SceneObject* found = root ? root->FindChild(nameOrPath.substr(slash + 1)) : nullptr;
    // FindChild ignores active flags, so the result is checked here.
    return found && found->ActiveInHierarchy() ? found : nullptr;
  }
  for (auto& root : roots_)
    if (SceneObject* f = Search(*root, false, [&](SceneObject& o) { return o.Name() == nameOrPath; })) return f;
  return nullptr;
}

SceneObject* Scene::FindIncludingInactive(const std::string& name) const {
  for (auto& root : roots_)
    if (SceneObject* f = Search(*root, true, [&](SceneObject& o) { return o.Name() == name; })) return f;
  return nullptr;
}

SceneObject* Scene::FindWithTag(const std::string& tag) const {
  for (auto& root : roots_)
    if (SceneObject* f = Search(*root, false, [&](SceneObject& o) { return o.Tag() == tag; })) return f;
  return nullptr;
}

std::vector<SceneObject*> Scene::FindAllWithTag(const std::string& tag) const {
  std::vector<SceneObject*> out;
  std::vector<SceneObject*> stack;
  // The stack pops the last entry first, so roots and children are pushed in reverse. Children A,
  // B, C go in as C, B, A and are visited as A, B, C, which keeps the result in tree order.
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    if (o->IsDestroyed() || !o->ActiveSelf()) continue;
    if (o->Tag() == tag) out.push_back(o);
    for (size_t i = o->ChildCount(); i-- > 0;) stack.push_back(o->Child(i));
  }
  return out;
}

}  // namespace engine
