#pragma once
// Pictures of the player's possessions, drawn at start: the three coin symbols the coin texts
// name inline ("coin_symbol_available", "..._unavailable", "..._purchase"), the gift box and its
// ribbon, and one shop icon per skin (the skin's own colours, material and background).
#include <memory>
#include <string>

namespace engine {
class Texture;
}

namespace jamgrid {
struct SkinLook;
}

namespace jamgrid::ui {

// Registers the coin symbols, the gift box art and the icon of every skin of the run's collection
// under its shop icon name. Safe to call more than once.
void RegisterPossessionArt();

// The shop icon of a skin with this look, `size` pixels square.
std::shared_ptr<engine::Texture> DrawSkinIcon(const SkinLook& look, int size = 192);

}  // namespace jamgrid::ui
