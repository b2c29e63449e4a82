#pragma once
// How the player record's entries are written, shared by a change, the load and the cloud merge.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

namespace jamgrid::record {

inline std::string ZeroPadded(int value, int width) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%0*d", width, value);
  return buf;
}

inline constexpr const char* CantFindLegacyText = "can't find new stage for legacy stage : ";

// Puts a Challenge move count into the map. A key already held keeps the smaller real clear:
// entries of 0 (or less) are not clears and never replace one.
inline void PutMove(std::map<std::string, int32_t>& moves, const std::string& key, int32_t move) {
  auto it = moves.find(key);
  if (it == moves.end()) {
    moves.emplace(key, move);
  } else if (move > 0 && (it->second <= 0 || move < it->second)) {
    it->second = move;
  }
}

inline void DropNonClears(std::map<std::string, int32_t>& moves) {
  std::erase_if(moves, [](const auto& entry) { return entry.second <= 0; });
}

}  // namespace jamgrid::record
