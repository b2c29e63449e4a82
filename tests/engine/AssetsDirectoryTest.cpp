/*
 * Tests how the data folder is found: from JAMGRID_ASSETS_DIR when that is set and not empty,
 * otherwise from share/jamgrid next to the executable's bin folder. Each test builds a throwaway
 * tree in TempDir, marks folders as data with MakeAssets and passes a made-up executable path to
 * SearchAssetsDirectory. AssetsVariable changes the environment of the whole process, so its
 * scopes decide which rule is being tested.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "engine/platform/AssetsDirectory.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

struct TempDir {
  fs::path Path;
  TempDir() {
    Path = fs::temp_directory_path() /
           ("jamgrid-assets-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(Path);
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(Path, ec);
  }
};

void MakeAssets(const fs::path& dir) {
  fs::create_directories(dir / "stages");
  std::ofstream(dir / "stages" / "catalog.json") << "{}";
}

// Sets or clears JAMGRID_ASSETS_DIR for one scope.
struct AssetsVariable {
  // No value here means the variable was unset, which differs from being set to an empty string
  // and is restored by unsetting it.
  std::optional<std::string> saved;
  explicit AssetsVariable(const char* value) {
    if (const char* old = std::getenv("JAMGRID_ASSETS_DIR")) saved = old;
    if (value)
      setenv("JAMGRID_ASSETS_DIR", value, 1);
    else
      unsetenv("JAMGRID_ASSETS_DIR");
  }
  ~AssetsVariable() {
    if (saved)
      setenv("JAMGRID_ASSETS_DIR", saved->c_str(), 1);
    else
      unsetenv("JAMGRID_ASSETS_DIR");
  }
};

}  // namespace

TEST(AssetsDirectoryTest, ShareBesideTheExecutableWhetherInstalledOrInTheBuildTree) {
  // Clears a value set outside the test, which would otherwise decide the search.
  AssetsVariable unset(nullptr);
  TempDir prefix;
  const fs::path exe = prefix.Path / "bin" / "jamgrid";
  AssetsSearch none = SearchAssetsDirectory(exe);
  EXPECT_TRUE(none.Found.empty());
  ASSERT_EQ(none.Tried.size(), 1u);
  EXPECT_EQ(none.Tried[0], prefix.Path / "share" / "jamgrid") << "the path is normal, without bin/..";
  const std::string message = MissingAssetsMessage(none);
  EXPECT_NE(message.find((prefix.Path / "share" / "jamgrid").string()), std::string::npos) << message;
  EXPECT_NE(message.find("JAMGRID_ASSETS_DIR"), std::string::npos) << message;

  // An empty folder is not the data.
  fs::create_directories(prefix.Path / "share" / "jamgrid");
  EXPECT_TRUE(SearchAssetsDirectory(exe).Found.empty());
  MakeAssets(prefix.Path / "share" / "jamgrid");
  EXPECT_EQ(SearchAssetsDirectory(exe).Found, prefix.Path / "share" / "jamgrid");

  // The running test program finds the build tree's data the same way.
  EXPECT_FALSE(SearchAssetsDirectory().Found.empty());
  EXPECT_TRUE(fs::exists(AssetsDirectory() / "i18n" / "language.json"));
}

TEST(AssetsDirectoryTest, TheVariableDecidesAndAWrongOneIsNamed) {
  TempDir prefix;
  MakeAssets(prefix.Path / "share" / "jamgrid");
  MakeAssets(prefix.Path / "mine");
  const fs::path exe = prefix.Path / "bin" / "jamgrid";
  {
    // The inner scope puts the variable back before the next case sets its own.
    AssetsVariable set((prefix.Path / "mine").c_str());
    EXPECT_EQ(SearchAssetsDirectory(exe).Found, prefix.Path / "mine");
  }
  {
    const std::string wrong = (prefix.Path / "nowhere").string();
    AssetsVariable set(wrong.c_str());
    AssetsSearch s = SearchAssetsDirectory(exe);
    EXPECT_TRUE(s.Found.empty()) << "not replaced by the folder beside the executable";
    // A single entry shows that the search ended at the folder the variable names.
    ASSERT_EQ(s.Tried.size(), 1u);
    const std::string message = MissingAssetsMessage(s);
    EXPECT_NE(message.find(wrong), std::string::npos) << message;
    EXPECT_NE(message.find("JAMGRID_ASSETS_DIR names that folder"), std::string::npos) << message;
  }
  {
    AssetsVariable empty("");
    EXPECT_EQ(SearchAssetsDirectory(exe).Found, prefix.Path / "share" / "jamgrid") << "an empty variable is unset";
  }
}
