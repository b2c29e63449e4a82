#pragma once
// After a widget tree is copied from its template, its references must point into the copy.
#include "engine/core/Component.h"

namespace jamgrid::ui {

template <class T>
void Remap(T*& p, const engine::CloneMap& map) {
  if (!p) return;
  auto it = map.find(&p->Object());
  if (it != map.end()) p = it->second->template GetComponent<T>();
}

inline void Remap(engine::SceneObject*& o, const engine::CloneMap& map) {
  if (!o) return;
  auto it = map.find(o);
  if (it != map.end()) o = it->second;
}

template <class V>
void RemapAll(V& list, const engine::CloneMap& map) {
  for (auto& p : list) Remap(p, map);
}

}  // namespace jamgrid::ui
