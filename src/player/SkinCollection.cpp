/*
 * Loads the skin list from JSON and accepts it whole or not at all. LoadSkinCollection reads the
 * file and passes its text to ParseSkinCollection, whose helpers throw on the first problem; one
 * catch turns that into nullopt and a message naming the source and, where known, the skin. The
 * result holds skins and looks as parallel lists, with defaultSkin as an index into both.
 */
#include "player/SkinCollection.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <stdexcept>

#include "engine/platform/AssetsDirectory.h"

namespace jamgrid {

namespace {

using nlohmann::json;

[[noreturn]] void ThrowSkinError(const std::string& why) { throw std::runtime_error(why); }

// With required false, only a missing member gives ""; one that is present but not a string, null
// included, still fails.
std::string Text(const json& o, const char* name, bool required = true) {
  auto it = o.find(name);
  if (it == o.end()) {
    if (required) ThrowSkinError(std::string("missing \"") + name + "\"");
    return "";
  }
  if (!it->is_string()) ThrowSkinError(std::string("\"") + name + "\" is not a text");
  return it->get<std::string>();
}

Color ColorOf(const json& value, const char* what) {
  Color c;
  if (!value.is_string() || !ParseHtmlColor(value.get<std::string>(), c)) {
    ThrowSkinError(std::string("\"") + what + "\" is not a colour like \"#rrggbb\"");
  }
  return c;
}

std::vector<std::string> Texts(const json& o, const char* name) {
  auto it = o.find(name);
  if (it == o.end() || !it->is_array()) ThrowSkinError(std::string("\"") + name + "\" is not a list");
  std::vector<std::string> out;
  for (const auto& v : *it) {
    if (!v.is_string() || v.get<std::string>().empty()) {
      ThrowSkinError(std::string("\"") + name + "\" holds an empty or non-text item");
    }
    out.push_back(v.get<std::string>());
  }
  return out;
}

}  // namespace

// Names are compared exactly, case included, and one skin with another material makes the whole
// collection fail to parse.
const std::vector<std::string>& SkinMaterials() {
  static const std::vector<std::string> materials = {"glossy", "matte", "metal", "glass",
                                                     "emissive"};
  return materials;
}

std::optional<SkinCollection> ParseSkinCollection(const std::string& text, const std::string& source,
                                                  std::string* error) {
  SkinCollection out;
  // Prefix for error messages: it starts as "skin 3: ", switches to the skin's name once that is
  // known, and is empty for errors about the document as a whole.
  std::string where;
  try {
    const json doc = json::parse(text);
    if (!doc.is_object()) ThrowSkinError("not a JSON object");
    const std::string defaultName = Text(doc, "defaultSkin");
    auto list = doc.find("skins");
    if (list == doc.end() || !list->is_array() || list->empty()) ThrowSkinError("\"skins\" is not a list of skins");
    std::set<std::string> names;
    for (size_t i = 0; i < list->size(); ++i) {
      const json& s = (*list)[i];
      where = "skin " + std::to_string(i) + ": ";
      if (!s.is_object()) ThrowSkinError("not an object");
      StageSkin skin;
      SkinLook look;
      skin.name = Text(s, "name");
      if (skin.name.empty()) ThrowSkinError("empty name");
      where = "skin \"" + skin.name + "\": ";
      // Unique names leave at most one match for the defaultSkin lookup below.
      if (!names.insert(skin.name).second) ThrowSkinError("name used twice");
      auto price = s.find("price");
      // The 1000000000 cap keeps the price inside int32. An unsigned value too big for int64 reads
      // as negative, so the lower bound catches it.
      if (price == s.end() || !price->is_number_integer() || price->get<int64_t>() < 0 ||
          price->get<int64_t>() > 1000000000) {
        ThrowSkinError("\"price\" is not a whole number of coins");
      }
      skin.Price = price->get<int32_t>();
      skin.ShopIcon = Text(s, "shopIcon");
      skin.backgroundTexture = Text(s, "backgroundTexture", false);
      skin.Block2 = Text(s, "block2");
      skin.Block3 = Text(s, "block3");
      skin.BlockSounds = Texts(s, "blockSounds");
      if (skin.BlockSounds.empty()) ThrowSkinError("\"blockSounds\" is empty");
      auto bg = s.find("backgroundColors");
      if (bg == s.end() || !bg->is_array() || bg->size() != 2) {
        ThrowSkinError("\"backgroundColors\" is not a pair of colours (top, bottom)");
      }
      look.backgroundTopColor = ColorOf((*bg)[0], "backgroundColors");
      look.backgroundBottomColor = ColorOf((*bg)[1], "backgroundColors");
      look.blockMaterial = Text(s, "blockMaterial");
      bool known = false;
      for (const auto& m : SkinMaterials()) known = known || m == look.blockMaterial;
      if (!known) ThrowSkinError("unknown \"blockMaterial\" \"" + look.blockMaterial + "\"");
      auto colors = s.find("blockColors");
      if (colors == s.end() || !colors->is_array() || colors->empty()) {
        ThrowSkinError("\"blockColors\" is not a list of colours");
      }
      for (const auto& c : *colors) look.blockColors.push_back(ColorOf(c, "blockColors"));
      // [] on a const object needs the key to exist, so its presence is tested first.
      if (!s.contains("targetColor")) ThrowSkinError("missing \"targetColor\"");
      look.targetColor = ColorOf(s["targetColor"], "targetColor");
      // The two lists grow together, so skins[i] and looks[i] describe the same skin; adding to or
      // reordering one alone would mix them up.
      out.skins.push_back(std::move(skin));
      out.looks.push_back(std::move(look));
    }
    where.clear();
    out.defaultSkin = -1;
    for (size_t i = 0; i < out.skins.size(); ++i) {
      if (out.skins[i].name == defaultName) out.defaultSkin = static_cast<int>(i);
    }
    if (out.defaultSkin < 0) ThrowSkinError("\"defaultSkin\" \"" + defaultName + "\" names no skin");
  } catch (const std::exception& e) {
    // Syntax errors from json::parse and the helpers' own errors both end up here; the partly
    // filled collection is discarded.
    if (error) *error = source + ": " + where + e.what();
    return std::nullopt;
  }
  return out;
}

std::optional<SkinCollection> LoadSkinCollection(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path + ": cannot open the skin collection";
    return std::nullopt;
  }
  // An empty file opens without trouble but fails in the parser, so it too ends as nullopt with an
  // error.
  std::ostringstream text;
  text << in.rdbuf();
  return ParseSkinCollection(text.str(), path, error);
}

std::string DefaultSkinCollectionPath() {
  return (engine::AssetsDirectory() / "skins" / "skins.json").string();
}

}  // namespace jamgrid
