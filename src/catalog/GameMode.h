#pragma once
// The four ways a stage is played; the values are stored and reported, so they never move.
#include <optional>
#include <string>

namespace jamgrid {

enum class GameMode { Tutorial = 0, Basic = 1, Challenge = 2, Daily = 3 };

// "Tutorial", "Basic", "Challenge", "Daily".
const char* GameModeName(GameMode mode);
// Exact, case-sensitive; none for any other text.
std::optional<GameMode> GameModeFromName(const std::string& name);

}  // namespace jamgrid
