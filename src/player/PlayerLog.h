#pragma once
// The player data's log lines, at information or error level.
#include <string>

#include "model/Log.h"

namespace jamgrid {

inline void PlayerLog(LogLevel level, const std::string& text) { ModelLog(level, text); }

}  // namespace jamgrid
