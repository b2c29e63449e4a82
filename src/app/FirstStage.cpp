/*
 * Loads one stage to show, from a named file or from the stage catalog. Both ways pass through
 * ParseStage, which loads the text and accepts it only if it validates and the model logged no
 * error. LoadFirstStage falls back to LoadStageFile on the sample when the catalog gives no sound
 * stage.
 */
#include "app/FirstStage.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "catalog/StageSetFile.h"
#include "engine/platform/AssetsDirectory.h"
#include "engine/platform/Log.h"
#include "model/Log.h"

namespace jamgrid {

namespace {

// Reads stage text; the model reports problems through its log, which we catch here so a bad
// file becomes one clear message.
std::optional<StageData> ParseStage(const std::string& text, const std::string& source, std::string* error) {
  std::string modelError;
  SetModelLogSink([&](LogLevel level, const std::string& line) {
    // Keeps the first error only; later ones are often consequences of it.
    if (level == LogLevel::Error && modelError.empty()) modelError = line;
  });
  StageData data;
  data.Load(text);
  // The sink refers to the local modelError, so it must be removed before this function returns.
  SetModelLogSink(nullptr);
  std::optional<std::string> why = ValidateStage(data);
  // The validator's reason wins; a logged error counts only when validation found nothing.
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
  // The title is the file name without folder and extension: "levels/first.txt" shows as "first".
  return ShownStage{*data, file.stem().string(), file.string()};
}

std::optional<ShownStage> LoadFirstStage(const std::filesystem::path& stagesDir, const std::filesystem::path& samplePath,
                                         std::string* error) {
  // Collects why the catalog was not used. It goes to the log only; *error is left to the sample's
  // own failure.
  std::string why;
  if (auto catalog = StageSetFile::ReadCatalog(stagesDir, &why)) {
    const StageSet* set = nullptr;
    for (const StageSet& s : catalog->stageSets)
      if (!s.stages.empty()) {
        set = &s;
        break;
      }
    if (!set && !catalog->TutorialSet.stages.empty()) set = &catalog->TutorialSet;
    if (set) {
      const StageAsset& asset = set->stages.front();
      // Only the front stage of the chosen set is tried. If it is unsound, the sample follows, not
      // the next stage.
      if (auto data = ParseStage(asset.stage, set->name + "/" + asset.name, &why)) {
        // The best move count is taken from the catalog entry, not from the stage text.
        data->BestMove = asset.move;
        const std::string shown = set->shownName.empty() ? set->key : set->shownName;
        return ShownStage{*data, shown + " 1", (stagesDir / StageSetFile::FileNameForSet(*set)).string()};
      }
    } else {
      why = "the catalog in " + stagesDir.string() + " holds no stage";
    }
  }
  engine::Log::Info("stage catalog not used (" + why + "); showing the sample stage " + samplePath.string());
  auto sample = LoadStageFile(samplePath, error);
  // Replaces the title that LoadStageFile took from the file name.
  if (sample) sample->Title = "Sample stage";
  return sample;
}

}  // namespace jamgrid
