#pragma once
// One visual skin a stage can wear. The collection that owns the skins lives above the catalog; the
// catalog only hands out references to them.
#include <cstdint>
#include <string>
#include <vector>

namespace jamgrid {

struct StageSkin {
  std::string name;               // the skin's identity: progress and purchases store this name
  std::string backgroundTexture;  // background picture
  std::string Block2;             // template of the two-cell block object
  std::string Block3;             // template of the three-cell block object
  std::vector<std::string> BlockSounds;
  std::string ShopIcon;
  int32_t Price = 0;
};

}  // namespace jamgrid
