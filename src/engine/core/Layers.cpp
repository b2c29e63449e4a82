/*
 * Turns layer names into numbers by their position in names_, registering unseen names on the way,
 * and folds those numbers into bit masks.
 */
#include "engine/core/Layers.h"

namespace engine {

int Layers::NameToLayer(const std::string& name) {
  for (size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == name) return static_cast<int>(i);
  if (names_.size() >= 32) return -1;
  names_.push_back(name);
  return static_cast<int>(names_.size()) - 1;
}

const std::string& Layers::LayerToName(int layer) const {
  static const std::string none;
  return layer >= 0 && layer < static_cast<int>(names_.size()) ? names_[static_cast<size_t>(layer)] : none;
}

uint32_t Layers::GetMask(std::initializer_list<std::string> names) {
  uint32_t mask = 0;
  for (auto& n : names) {
    const int layer = NameToLayer(n);
    // A name refused because the table is full adds no bit. Layers 0 and 3 give mask 9.
    if (layer >= 0) mask |= 1u << layer;
  }
  return mask;
}

}  // namespace engine
