#pragma once
// Where the game's data (stages, skins, language table, clips, sounds) lives. Nothing absolute is
// built in, so the same binary runs from the build tree and from any install prefix:
//   1. $JAMGRID_ASSETS_DIR, when set (and then only there);
//   2. ../share/jamgrid beside the executable: the installed layout, and the build tree, whose
//      share/jamgrid links to the source tree's assets.
// A folder counts when it holds stages/catalog.json.
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

struct AssetsSearch {
  std::filesystem::path Found;                 // empty when no place held the data
  std::vector<std::filesystem::path> Tried;    // every place looked at, in order
  std::string FromVariable;                    // the variable's value when it decided the search
};

// Looks now, `exe` standing for the running executable (empty: this process's own).
AssetsSearch SearchAssetsDirectory(const std::filesystem::path& exe = {});

// The folder found by the first call (kept for the run); when nothing was found, the first place
// tried, so readers fail on a path that names where the data was expected.
const std::filesystem::path& AssetsDirectory();
// What AssetsDirectory() searched, for a start-up message.
const AssetsSearch& AssetsDirectorySearch();

// One paragraph for the player: where the data was looked for and how to point at it.
std::string MissingAssetsMessage(const AssetsSearch& search);

// The running executable's path; empty when the platform does not say.
std::filesystem::path ExecutablePath();

}  // namespace engine
