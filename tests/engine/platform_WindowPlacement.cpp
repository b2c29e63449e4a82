/*
 * Tests how a window's place survives from one run to the next: a remembered rectangle is fitted
 * on the displays of the day, stored in and read from a JSON file, corrected for the window
 * manager's frame, and written only after a move has settled. The four tests share no state. The
 * fitting and settling tests work on plain values, with the time passed in as a number, so neither
 * a display nor a real wait is needed.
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
  // Centring halves the spare room: (1920 - 720) / 2 = 600 and (1050 - 900) / 2 = 75. The tall
  // window scales by 1050 / 1280, so its width 720 becomes 590.6, cut to 590, and X is (1920 -
  // 590) / 2 = 665. At 1700, 500 the window only slides until its edges fit: 1920 - 720 = 1200 and
  // 1050 - 900 = 150.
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
  // The inner folder does not exist yet, so the first load has no file to find and the save has to
  // make the folder itself.
  const fs::path file = dir / "jamgrid" / "window.json";
  std::string why;
  EXPECT_FALSE(LoadWindowPlacement(file, &why));
  EXPECT_NE(why.find("not there"), std::string::npos) << why;

  // The negative X must survive the round trip: a display left of the primary one has such
  // coordinates.
  const WindowPlacement p{{-1200, 40, 540, 960}, true, false};
  ASSERT_TRUE(SaveWindowPlacement(file, p, &why)) << why;
  EXPECT_FALSE(fs::exists(file.string() + ".new")) << "the temporary file is renamed over";
  auto back = LoadWindowPlacement(file, &why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(*back, p);

  // One text for each stage of the check: cut off before its brace, valid JSON of the wrong kind,
  // a width of the wrong type, and a width of 10 that is below the limit of 64.
  const std::pair<const char*, const char*> bad[] = {
      {"{\"x\": 1, \"y\": 2, \"width\": 300", "not a JSON object"},
      {"[1, 2, 3]", "not a JSON object"},
      {"{\"x\": 1, \"y\": 2, \"width\": \"wide\", \"height\": 300}", "whole numbers"},
      {"{\"x\": 1, \"y\": 2, \"width\": 10, \"height\": 300}", "between 64 and 16384"},
  };
  for (const auto& [text, reason] : bad) {
    std::ofstream(file) << text;
    EXPECT_FALSE(LoadWindowPlacement(file, &why)) << text;
    EXPECT_NE(why.find(reason), std::string::npos) << why;
  }
  fs::remove_all(dir);
}

TEST(WindowPlacementTest, AFramedWindowComesBackWhereItWasLeftRestartAfterRestart) {
  // A window manager puts a window's frame where it is asked and its drawable area one frame
  // further in; SDL reports the drawable area. Each restart asks for what the last run remembered.
  struct Case {
    const char* Name;
    WindowBorders Frame;
  };
  const Case cases[] = {{"a title bar and thin sides", {22, 1, 1, 1}}, {"no window manager", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    WindowRect asked{101, 52, 540, 960};
    for (int run = 0; run < 3; ++run) {
      const WindowRect client{asked.X + c.Frame.Left, asked.Y + c.Frame.Top, asked.Width, asked.Height};
      asked = PlaceWindow(RememberedRect(client, c.Frame), true, {{0, 0, 1920, 1080}});
      // The display is roomy enough not to hide a drift. If the 22 pixels of title bar were not
      // taken off again, Y would go 74, 96, 118, and even then the window would end at 1078,
      // inside the 1080.
      EXPECT_EQ(asked, (WindowRect{101, 52, 540, 960})) << "run " << run;
    }
  }
}

TEST(WindowPlacementTest, AMoveIsWrittenOnceItHasSettled) {
  const WindowPlacement start{{100, 50, 540, 960}, false, false};
  PlacementKeeper keeper(start);
  using V = PlacementKeeper::Verdict;
  EXPECT_EQ(keeper.Poll(start, 0.0), V::Nothing);
  WindowPlacement moved = start;
  // Dragged: every step restarts the wait, so nothing is written mid-drag.
  for (int step = 1; step <= 5; ++step) {
    moved.Normal.X = 100 + step * 10;
    EXPECT_EQ(keeper.Poll(moved, 0.1 * step), V::Wait) << step;
  }
  // The last change came at 0.5, so the wait is counted from there and not from the first step of
  // the drag.
  EXPECT_EQ(keeper.Poll(moved, 0.5 + PlacementKeeper::SETTLE_SECONDS - 0.01), V::Wait);
  EXPECT_EQ(keeper.Poll(moved, 0.5 + PlacementKeeper::SETTLE_SECONDS), V::Write);
  keeper.Written(moved);
  EXPECT_EQ(keeper.Poll(moved, 5.0), V::Nothing) << "written once";
  // Going full screen is a change too; coming back before it settled is none.
  WindowPlacement full = moved;
  full.Fullscreen = true;
  EXPECT_EQ(keeper.Poll(full, 6.0), V::Wait);
  // The state is compared with the one last written, not with the one last polled, so returning to
  // it cancels the pending write.
  EXPECT_EQ(keeper.Poll(moved, 6.1), V::Nothing);
}
