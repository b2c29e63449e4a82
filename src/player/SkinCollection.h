#pragma once
// The skins of the collection as authored in assets/skins/skins.json: for each skin its record
// (name, price, templates, sounds, icon) and its look (block colours and material, background).
#include <optional>
#include <string>
#include <vector>

#include "catalog/StageSkin.h"
#include "model/Block.h"

namespace jamgrid {

struct SkinLook {
  Color backgroundTopColor;
  Color backgroundBottomColor;
  std::string blockMaterial;  // one of SkinMaterials()
  std::vector<Color> blockColors;
  Color targetColor;
};

struct SkinCollection {
  std::vector<StageSkin> skins;  // display order
  std::vector<SkinLook> looks;   // looks[i] belongs to skins[i]
  int defaultSkin = 0;
};

// The block materials the renderer knows.
const std::vector<std::string>& SkinMaterials();

// Reads a collection from JSON text; `source` names it in the error. On a problem gives none and
// says what is wrong in `error`.
std::optional<SkinCollection> ParseSkinCollection(const std::string& text, const std::string& source,
                                                  std::string* error);
// Reads the file at `path` the same way (a missing file is an error naming it).
std::optional<SkinCollection> LoadSkinCollection(const std::string& path, std::string* error);
// skins/skins.json in the assets folder (engine::AssetsDirectory).
std::string DefaultSkinCollectionPath();

}  // namespace jamgrid
