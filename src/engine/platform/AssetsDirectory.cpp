/*
 * Finds the folder with the game's data and words the message for when it is missing.
 * SearchAssetsDirectory does the looking and records each place it tried; AssetsDirectorySearch
 * runs it once and keeps the result, from which AssetsDirectory picks a path. Later changes to the
 * environment variable therefore have no effect on those two.
 */
#include "engine/platform/AssetsDirectory.h"

#include <cstdlib>
#include <system_error>

namespace engine {

namespace {

constexpr const char* ASSETS_VARIABLE = "JAMGRID_ASSETS_DIR";

bool HoldsAssets(const std::filesystem::path& dir) {
  std::error_code ec;
  // With the error code, a missing or unreadable folder counts as "no" instead of throwing.
  return std::filesystem::is_regular_file(dir / "stages" / "catalog.json", ec);
}

}  // namespace

std::filesystem::path ExecutablePath() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe;
}

AssetsSearch SearchAssetsDirectory(const std::filesystem::path& exe) {
  AssetsSearch search;
  // An explicit folder is a decision: a wrong one is reported, not silently replaced.
  if (const char* env = std::getenv(ASSETS_VARIABLE); env && *env) {
    search.FromVariable = env;
    search.Tried.push_back(env);
    if (HoldsAssets(env)) search.Found = env;
    return search;
  }
  const std::filesystem::path self = exe.empty() ? ExecutablePath() : exe;
  if (!self.empty()) {
    // /usr/local/bin/game leads to /usr/local/share/jamgrid. The ".." is removed in the text
    // alone, without resolving links on disk.
    const std::filesystem::path shared = (self.parent_path() / ".." / "share" / "jamgrid").lexically_normal();
    search.Tried.push_back(shared);
    if (HoldsAssets(shared)) search.Found = shared;
  }
  return search;
}

const AssetsSearch& AssetsDirectorySearch() {
  static const AssetsSearch search = SearchAssetsDirectory();
  return search;
}

const std::filesystem::path& AssetsDirectory() {
  static const std::filesystem::path dir = [] {
    const AssetsSearch& s = AssetsDirectorySearch();
    if (!s.Found.empty()) return s.Found;
    if (!s.Tried.empty()) return s.Tried.front();
    // Reached only when the executable's path is unknown and nothing was tried; it is relative to
    // the working directory.
    return std::filesystem::path("share/jamgrid");
  }();
  return dir;
}

std::string MissingAssetsMessage(const AssetsSearch& search) {
  std::string places;
  for (const auto& p : search.Tried) places += (places.empty() ? "" : ", ") + p.string();
  if (places.empty()) places = "nowhere (the executable's own path is unknown)";
  std::string text = "the game's data (stages/catalog.json and the rest) was not found; looked in " + places + ".";
  if (!search.FromVariable.empty())
    text += " JAMGRID_ASSETS_DIR names that folder; unset it or point it at the assets folder.";
  else
    text += " Install the game (cmake --install) or set JAMGRID_ASSETS_DIR to the assets folder.";
  return text;
}

}  // namespace engine
