#pragma once
// The interface's icons, drawn once at start as white shapes on transparent pixels and registered
// as named sprites ("icon_play", "icon_star", …); widgets tint them.
#include <string>
#include <vector>

namespace jamgrid::ui {

void RegisterIcons();
const std::vector<std::string>& IconNames();

}  // namespace jamgrid::ui
