#pragma once
// A stage text file given on the command line (--stage), read and checked.
#include <filesystem>
#include <optional>
#include <string>

#include "model/StageData.h"

namespace jamgrid {

struct ShownStage {
  StageData Stage;
  std::string Title;   // the file's name, the stage's title in the game
  std::string Source;  // where it came from, for the log
};

// A stage text file given on the command line.
std::optional<ShownStage> LoadStageFile(const std::filesystem::path& file, std::string* error);

// The bundled sample stage (assets/samples/first.txt).
std::filesystem::path DefaultSamplePath();

}  // namespace jamgrid
