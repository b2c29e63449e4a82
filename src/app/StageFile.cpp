/*
 * Turns a stage text file into a checked stage. The whole file is read into one string, parsed by
 * the model and validated, and the caller gets either a complete ShownStage or nothing, with the
 * reason in `error` unless that is null.
 */
#include "app/StageFile.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/platform/AssetsDirectory.h"
#include "engine/platform/Log.h"
#include "model/Log.h"

namespace jamgrid {

namespace {

// Reads stage text; the model reports problems through its log, which we catch here so a bad
// file becomes one clear message.
std::optional<StageData> ParseStage(const std::string& text, const std::string& source, std::string* error) {
  std::string modelError;
  // Only the first error line is kept. The sink refers to locals of this function, so it has to be
  // taken out again before returning.
  SetModelLogSink([&](LogLevel level, const std::string& line) {
    if (level == LogLevel::Error && modelError.empty()) modelError = line;
  });
  StageData data;
  data.Load(text);
  SetModelLogSink(nullptr);
  std::optional<std::string> why = ValidateStage(data);
  // A validation reason wins over a logged one, but a logged error alone still rejects the file.
  if (!modelError.empty() && !why) why = modelError;
  if (why) {
    if (error) *error = source + ": not a sound stage (" + *why + ")";
    return std::nullopt;
  }
  return data;
}

}  // namespace

std::filesystem::path DefaultSamplePath() {
  return engine::AssetsDirectory() / "samples" / "first.txt";
}

std::optional<ShownStage> LoadStageFile(const std::filesystem::path& file, std::string* error) {
  std::ifstream in(file);
  if (!in) {
    if (error) *error = "cannot read stage file " + file.string();
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  auto data = ParseStage(text.str(), file.string(), error);
  if (!data) return std::nullopt;
  return ShownStage{*data, file.stem().string(), file.string()};
}

}  // namespace jamgrid
