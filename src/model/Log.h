#pragma once
// The puzzle model reports problems through a replaceable sink so it stays free of the engine;
// the game points the sink at the engine's log, tests capture it.
#include <functional>
#include <string>

namespace jamgrid {

enum class LogLevel { Info, Error };

using ModelLogSink = std::function<void(LogLevel, const std::string&)>;

// Replaces the sink; an empty function restores the default (standard error for errors only).
void SetModelLogSink(ModelLogSink sink);
void ModelLog(LogLevel level, const std::string& text);

}  // namespace jamgrid
