/*
 * Checks the fitting of a remembered window onto a list of displays, then the storing of such a
 * placement in a JSON file. The fitting test runs one calculation over a table and touches no
 * files or real screens. The file test uses one path throughout: it loads before anything exists,
 * saves and reads back, then overwrites the file with bad texts that must each be refused with a
 * fitting reason.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "engine/platform/WindowPlacement.h"

using namespace engine;
namespace fs = std::filesystem;

TEST(WindowPlacementTest, ARememberedWindowIsFittedOnTodaysDisplays) {
  const WindowRect laptop{0, 0, 1920, 1050};        // a panel takes the bottom 30 pixels
  const WindowRect right{1920, 0, 2560, 1440};
  struct Case {
    const char* Name;
    WindowRect Wanted;
    bool HasPosition;
    std::vector<WindowRect> Displays;
    WindowRect Placed;
  };
  // Centring halves the spare room: (1920 - 720) / 2 = 600 and (1050 - 900) / 2 = 75. A 1280 pixel
  // height shrinks to 1050, so the width becomes 720 * 1050 / 1280 = 590, rounded down, and x is
  // (1920 - 590) / 2 = 665.
  const Case cases[] = {
      {"fits where it was", {100, 50, 720, 900}, true, {laptop}, {100, 50, 720, 900}},
      {"no position: centred", {0, 0, 720, 900}, false, {laptop}, {600, 75, 720, 900}},
      {"too tall: shrinks, keeping its shape", {0, 0, 720, 1280}, false, {laptop}, {665, 0, 590, 1050}},
      {"on the second display", {2000, 100, 720, 1280}, true, {laptop, right}, {2000, 100, 720, 1280}},
      {"that display is gone: centred on the primary", {2000, 100, 720, 900}, true, {laptop}, {600, 75, 720, 900}},
      {"half off the edge: pulled back whole", {1700, 500, 720, 900}, true, {laptop}, {1200, 150, 720, 900}},
      {"title bar above the screen: pulled back", {300, -200, 720, 900}, true, {laptop}, {600, 75, 720, 900}},
      {"no displays known: as asked", {5, 6, 720, 900}, true, {}, {5, 6, 720, 900}},
      {"absurd sizes are clamped", {0, 0, 10, 99999}, false, {}, {0, 0, 64, 16384}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(PlaceWindow(c.Wanted, c.HasPosition, c.Displays), c.Placed);
  }
}

TEST(WindowPlacementTest, KeptWholeAndABadFileIsRefusedWithItsReason) {
  const fs::path dir = fs::temp_directory_path() /
                       ("jamgrid-window-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  // Neither directory exists yet, so the save further down has to create both.
  const fs::path file = dir / "jamgrid" / "window.json";
  std::string why;
  EXPECT_FALSE(LoadWindowPlacement(file, &why));
  EXPECT_NE(why.find("not there"), std::string::npos) << why;

  // A negative x is valid and must survive the round trip.
  const WindowPlacement p{{-1200, 40, 540, 960}, true, false};
  ASSERT_TRUE(SaveWindowPlacement(file, p, &why)) << why;
  EXPECT_FALSE(fs::exists(file.string() + ".new")) << "the temporary file is renamed over";
  auto back = LoadWindowPlacement(file, &why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(*back, p);

  const std::pair<const char*, const char*> bad[] = {
      {"{\"x\": 1, \"y\": 2, \"width\": 300", "not a JSON object"},
      {"[1, 2, 3]", "not a JSON object"},
      {"{\"x\": 1, \"y\": 2, \"width\": \"wide\", \"height\": 300}", "whole numbers"},
      {"{\"x\": 1, \"y\": 2, \"width\": 10, \"height\": 300}", "between 64 and 16384"},
  };
  for (const auto& [text, reason] : bad) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // load.
    std::ofstream(file) << text;
    EXPECT_FALSE(LoadWindowPlacement(file, &why)) << text;
    EXPECT_NE(why.find(reason), std::string::npos) << why;
  }
  fs::remove_all(dir);
}
