/*
 * Converts between GameMode values and their fixed names; parsing compares against GameModeName,
 * so each spelling is written once.
 */
#include "catalog/GameMode.h"

namespace jamgrid {

const char* GameModeName(GameMode mode) {
  switch (mode) {
    case GameMode::Tutorial: return "Tutorial";
    case GameMode::Basic: return "Basic";
    case GameMode::Challenge: return "Challenge";
    case GameMode::Daily: return "Daily";
  }
  return "";
}

std::optional<GameMode> GameModeFromName(const std::string& name) {
  // A mode missing from this list would never parse back.
  for (GameMode m : {GameMode::Tutorial, GameMode::Basic, GameMode::Challenge, GameMode::Daily}) {
    if (name == GameModeName(m)) return m;
  }
  return std::nullopt;
}

}  // namespace jamgrid
