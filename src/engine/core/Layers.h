#pragma once
// Named layers (up to 32) for ray casts and contacts. Layer 0 is "Default"; other names get the
// next free number the first time they are asked for, so scenes need no separate layer table.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class Layers {
 public:
  Layers() { names_.push_back("Default"); }
  // Number of the layer, created when new; -1 when all 32 are taken.
  int NameToLayer(const std::string& name);
  const std::string& LayerToName(int layer) const;
  // Mask with the named layers' bits set.
  uint32_t GetMask(std::initializer_list<std::string> names);

 private:
  std::vector<std::string> names_;
};

constexpr uint32_t ALL_LAYERS = 0xffffffffu;

}  // namespace engine
