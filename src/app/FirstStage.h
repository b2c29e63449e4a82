#pragma once
// Stage text files read for the command line: a file given with --stage, the first stage of the
// shipped catalog, or the bundled sample when the catalog is missing or unreadable.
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

// The first stage of the catalog in `stagesDir` (the first set of the main list, else the
// tutorial); the sample `samplePath` when the catalog does not load. Nothing, with a reason in
// *error, when neither gives a sound stage.
std::optional<ShownStage> LoadFirstStage(const std::filesystem::path& stagesDir, const std::filesystem::path& samplePath,
                                         std::string* error);
// A stage text file given on the command line.
std::optional<ShownStage> LoadStageFile(const std::filesystem::path& file, std::string* error);

std::filesystem::path DefaultSamplePath();

}  // namespace jamgrid
