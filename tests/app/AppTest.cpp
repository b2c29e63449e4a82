#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

#include <atomic>
#include <thread>
#include <vector>

#include <unistd.h>

#include "GlContext.h"
#include "app/AppOptions.h"
#include "app/StageFile.h"
#include "catalog/StageSetFile.h"
#include "engine/core/Camera.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/platform/Log.h"
#include "engine/render/Screenshot.h"
#include "engine/sdl/SdlPlatform.h"

using namespace jamgrid;

namespace {

// The program name goes in first because argv[0] is not an option: Parse({}) passes a count of 1.
// The list is taken by value, so the insertion leaves the caller's table of cases as it was.
std::optional<AppOptions> Parse(std::vector<const char*> args, std::string* error) {
  args.insert(args.begin(), "jamgrid");
  return ParseAppOptions(static_cast<int>(args.size()), args.data(), error);
}

// Owns a folder under the system's temporary one for the length of a test, named by the clock's
// tick count at construction. Whatever a run writes inside it is removed too.
struct TempDir {
  std::filesystem::path Path;
  TempDir() {
    Path = std::filesystem::temp_directory_path() /
           ("jamgrid-app-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(Path);
  }
  ~TempDir() {
    // The error_code form reports a failed removal instead of throwing; an exception leaving a
    // destructor would end the whole test program.
    std::error_code ec;
    std::filesystem::remove_all(Path, ec);
  }
};

// Stand-ins for the desktop's timer and notification tools, first on PATH, so a test run of the
// game leaves no real reminder behind.
const std::string& QuietToolsPath() {
  // The initialiser runs on the first call only, and later calls return the same path. The process
  // id in the name keeps test programs that run side by side out of each other's folder.
  static const std::string quietTools = [] {
    const auto dir = std::filesystem::temp_directory_path() / ("jamgrid-app-tools-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    for (const char* tool : {"systemd-run", "systemctl", "notify-send"}) {
      // The stream is a temporary, so the script is written out and closed at the end of this
      // statement, before it can be run.
      std::ofstream(dir / tool) << "#!/bin/sh\nexit 0\n";
      // Without the execute bit the search along PATH would pass over these files and find the
      // desktop's real tools further on.
      std::filesystem::permissions(dir / tool, std::filesystem::perms::owner_all);
    }
    return dir.string();
  }();
  return quietTools;
}

// Runs of the game here never start the companion server on the default port.
const std::string kNoLocalServer = " --set startLocalServer=false";

std::string RunJamgrid(const std::string& args, int* status, const std::string& env = "") {
  // ctest runs tests side by side: every run gets its own output file.
  static int calls = 0;
  const std::string out = (std::filesystem::temp_directory_path() /
                           ("jamgrid-app-run-" + std::to_string(getpid()) + "-" + std::to_string(++calls) + ".txt"))
                              .string();
  const int rc = std::system(("PATH=" + QuietToolsPath() + ":\"$PATH\" " + env + " " + std::string(JAMGRID_BIN_DIR) +
                              "/jamgrid " + args + kNoLocalServer + " > " + out + " 2>&1")
                                 .c_str());
  *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  std::ifstream in(out);
  std::string text{std::istreambuf_iterator<char>(in), {}};
  std::filesystem::remove(out);
  return text;
}

}  // namespace

TEST(AppOptionsTest, FlagsAndTheirMistakes) {
  std::string error;
  auto o = Parse({"--size", "1080x1920", "--fullscreen", "--frames", "90", "--screenshot", "a.png", "--msaa", "0"}, &error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->Width, 1080);
  EXPECT_EQ(o->Height, 1920);
  EXPECT_TRUE(o->Fullscreen);
  EXPECT_EQ(o->Frames, 90);
  EXPECT_EQ(o->Screenshot, "a.png");
  EXPECT_EQ(o->Samples, 0);
  o = Parse({}, &error);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->Width, 720);
  EXPECT_EQ(o->Height, 1280);
  // The default size is filled in without setting SizeGiven, which lets a caller tell 720x1280 by
  // default from a size that was asked for.
  EXPECT_FALSE(o->SizeGiven);
  // A repeated option keeps its last value; help and version are flags the caller acts on.
  o = Parse({"--frames", "3", "--frames", "4", "--size", "100x200", "--version"}, &error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->Frames, 4);
  EXPECT_EQ(o->Width, 100);
  EXPECT_TRUE(o->SizeGiven);
  EXPECT_TRUE(o->Version);
  o = Parse({"--help", "--frames", "2"}, &error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->Help);

  struct Bad {
    std::vector<const char*> args;
    const char* message;
  };
  // Each message is a part of the expected error, not the whole. The "-3" case also shows that a
  // value starting with a dash is read as the option's value, not as an unknown option.
  const Bad bad[] = {
      {{"--size", "720"}, "--size: \"720\" is not a size WIDTHxHEIGHT"},
      {{"--size", "10x10"}, "between 64 and 16384"},
      {{"--size"}, "--size: 1 required WxH missing"},
      {{"--frames", "0"}, "--frames: \"0\" is not a whole number of frames"},
      {{"--frames", "ten"}, "--frames: \"ten\" is not a whole number of frames"},
      {{"--frames", "-3"}, "--frames: \"-3\" is not a whole number of frames"},
      {{"--msaa", "17"}, "--msaa: \"17\" is not a sample count from 0 to 16"},
      {{"--headless", "--screenshot", "x.png"}, "--screenshot needs a window"},
      {{"--wobble"}, "The following argument was not expected: --wobble"},
      {{"--frames", "9", "extra"}, "The following argument was not expected: extra"},
      {{"--script", "a.txt", "--frames", "9"}, "--frames and --script cannot go together"},
      {{"--script"}, "--script: 1 required FILE missing"},
      {{"--script", ""}, "--script: needs a script file"},
  };
  for (const Bad& b : bad) {
    // Cleared so that the text left by the case before cannot satisfy the search below.
    error.clear();
    EXPECT_FALSE(Parse(b.args, &error)) << b.message;
    EXPECT_NE(error.find(b.message), std::string::npos) << error;
  }
  const std::string usage = AppUsage("jamgrid");
  for (const char* flag : {"--size", "--fullscreen", "--frames", "--screenshot", "--headless", "--help", "--stage",
                           "--script", "wait N", "drag X1 Y1 X2 Y2 FRAMES", "wheel DY", "resize W H"})
    EXPECT_NE(usage.find(flag), std::string::npos) << flag;
}

TEST(StageFileTest, ABadOrMissingFileIsRefusedWithTheReason) {
  TempDir dir;
  std::string error;
  std::ofstream(dir.Path / "bad.txt") << "aaaa";
  EXPECT_FALSE(LoadStageFile(dir.Path / "bad.txt", &error));
  EXPECT_NE(error.find("bad.txt: not a sound stage"), std::string::npos) << error;
  EXPECT_FALSE(LoadStageFile(dir.Path / "missing.txt", &error));
  EXPECT_NE(error.find("cannot read stage file"), std::string::npos) << error;
}

TEST(AppBinaryTest, HelpHeadlessAndBadArguments) {
  int status = 0;
  std::string out = RunJamgrid("--help", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("--screenshot FILE"), std::string::npos) << out;
  out = RunJamgrid("--headless --frames 5", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("headless: 5 frames"), std::string::npos) << out;
  // A command line it cannot use: the wrong part named, a pointer to --help, status 2.
  for (const char* args : {"--size big", "--wobble", "--frames"}) {
    out = RunJamgrid(args, &status);
    EXPECT_EQ(status, 2) << args;
    // rfind with position 0 can match only at the very start, so this checks that the output
    // begins with the program's name.
    EXPECT_EQ(out.rfind("jamgrid: ", 0), 0u) << out;
    EXPECT_NE(out.find("Run with --help"), std::string::npos) << out;
  }
  out = RunJamgrid("--size big", &status);
  EXPECT_NE(out.find("jamgrid: --size: \"big\" is not a size"), std::string::npos) << out;
  // A stage that cannot be loaded ends with status 1, unlike the status 2 of an unusable command
  // line.
  out = RunJamgrid("--headless --stage /nonexistent/stage.txt", &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("cannot read stage file /nonexistent/stage.txt"), std::string::npos) << out;
  // Without its data the game says where it looked, and opens nothing.
  out = RunJamgrid("--headless --frames 5", &status, "JAMGRID_ASSETS_DIR=/nonexistent/assets");
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("not found; looked in /nonexistent/assets"), std::string::npos) << out;
  EXPECT_EQ(out.find("headless:"), std::string::npos) << out;
}

TEST(AppBinaryTest, ScreenshotAfterNinetyFramesShowsThePinkTarget) {
  REQUIRE_GL();
  TempDir dir;
  const std::string png = (dir.Path / "out.png").string();
  int status = 0;
  // --stage plays that stage in the game.
  const std::string out = RunJamgrid("--stage " + DefaultSamplePath().string() + " --frames 90 --screenshot " + png, &status);
  ASSERT_EQ(status, 0) << out;
  engine::Picture p;
  ASSERT_TRUE(engine::ReadPng(png, p));
  EXPECT_EQ(p.width, 720);
  EXPECT_EQ(p.height, 1280);
  // Every second pixel in both directions is tested: 360 x 640 = 230400 samples of a 720x1280
  // picture, so the limit of 1000 is under half a percent of them. ShadeOf accepts a range of
  // brightness, so lit and shaded parts of the target both count.
  int pink = 0;
  for (int y = 0; y < p.height; y += 2)
    for (int x = 0; x < p.width; x += 2) pink += jamgrid_test::ShadeOf(p.At(x, y), {0xc5, 0x6f, 0x82});
  // The camera stands back far enough to show the whole box with room for the goal's glow.
  EXPECT_GT(pink, 1000) << "a quarter-sampled count of target-coloured pixels";
}

TEST(AppBinaryTest, AScriptIsCheckedWholeThenReplayed) {
  TempDir dir;
  // Returns the file's full path, which the tests put on the command line and expect at the start
  // of the error message.
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir.Path / name) << text;
    return (dir.Path / name).string();
  };
  int status = 0;
  // A bad last line stops the run before the first frame.
  const std::string bad = write("bad.txt", "wait 5\ntap 100 100\nkey Hyper\n");
  std::string out = RunJamgrid("--headless --script " + bad, &status);
  EXPECT_EQ(status, 2) << out;
  EXPECT_NE(out.find(bad + ":3: unknown key \"Hyper\""), std::string::npos) << out;
  EXPECT_EQ(out.find("headless:"), std::string::npos) << "nothing ran: " << out;
  // A script that cannot be read counts as a bad command line, status 2, where a missing stage
  // file gives 1.
  out = RunJamgrid("--headless --script " + (dir.Path / "missing.txt").string(), &status);
  EXPECT_EQ(status, 2) << out;
  EXPECT_NE(out.find("cannot read script"), std::string::npos) << out;

  // The frames add up to 38: 30 for the first wait, 2 for the tap, 1 for the wheel, 2 for the key
  // and 3 for the last wait.
  const std::string good = write("good.txt", "wait 30\ntap 360 900\nwheel -1\nkey Escape\nwait 3\n");
  out = RunJamgrid("--headless --script " + good, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("headless: 38 frames of the game"), std::string::npos) << out;
}

namespace {

// Keeps every core busy while it lives, as a machine building in the background would.
struct CpuHog {
  // Declared before the threads, so it is initialised before any of them reads it.
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  CpuHog() {
    // hardware_concurrency may return 0 when the count is unknown, so at least two threads are
    // started.
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
      threads.emplace_back([this] {
        // volatile makes each addition a real memory access, so the loop stays busy work. Relaxed
        // loads are enough because the flag guards no other data.
        volatile uint64_t x = 0;
        while (!stop.load(std::memory_order_relaxed)) x = x + 1;
      });
  }
  // The flag must be set before the joins, as a thread that still spins would never finish. The
  // joins cannot be left out either: destroying a joinable std::thread ends the program.
  ~CpuHog() {
    stop = true;
    for (auto& t : threads) t.join();
  }
};

}  // namespace

// A store the game cannot use: the player is told on screen, the run goes on in memory, and the
// file is left byte for byte as it was found.
TEST(AppBinaryTest, AnUnusableStoreIsSaidOnScreenAndLeftAsItWas) {
  REQUIRE_GL();
  TempDir dir;
  const std::filesystem::path store = dir.Path / "damaged" / "jamgrid" / "preferences.sqlite3";
  std::filesystem::create_directories(store.parent_path());
  std::string junk(6000, '\0');
  uint32_t seed = 7;
  for (char& c : junk) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
  std::ofstream(store, std::ios::binary) << junk;
  std::ofstream(dir.Path / "look.txt") << "wait 240\nscreenshot " << (dir.Path / "look.png").string() << "\n";
  // The message box's light panel across the middle of the window.
  auto panel = [&] {
    engine::Picture p;
    EXPECT_TRUE(engine::ReadPng((dir.Path / "look.png").string(), p));
    return p.CountNear({244, 245, 251}, 24, 80, 430, 640, 780);
  };
  int status = 0;
  std::string out = RunJamgrid("--script " + (dir.Path / "look.txt").string(), &status,
                               "XDG_DATA_HOME=" + (dir.Path / "damaged").string() + " SDL_AUDIODRIVER=dummy");
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("file is not a database"), std::string::npos) << out;
  EXPECT_GT(panel(), 560 * 350 / 2) << "the message is up";
  std::ifstream in(store, std::ios::binary);
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == junk) << "the file is as it was";

  out = RunJamgrid("--script " + (dir.Path / "look.txt").string(), &status,
                   "XDG_DATA_HOME=" + (dir.Path / "fresh").string() + " SDL_AUDIODRIVER=dummy");
  ASSERT_EQ(status, 0) << out;
  EXPECT_LT(panel(), 560 * 350 / 10) << "a store that works says nothing";
}

TEST(AppBinaryTest, AFixedLengthRunShowsTheSamePictureOnABusyMachine) {
  REQUIRE_GL();
  TempDir dir;
  // The script's picture is taken after 40 + 2 + 20 = 62 frames.
  std::ofstream(dir.Path / "play.txt") << "wait 40\ntap 360 900\nwait 20\nscreenshot " << (dir.Path / "s.png").string()
                                        << "\n";
  // Each run starts as a new player in a folder of its own.
  auto run = [&](const std::string& name, const std::string& args) {
    // With a shared data folder, whatever one run saved could change the picture of the next.
    const std::filesystem::path data = dir.Path / name;
    int status = 0;
    const std::string out = RunJamgrid(args, &status, "XDG_DATA_HOME=" + data.string());
    EXPECT_EQ(status, 0) << out;
  };
  auto picture = [&](const std::string& file) {
    engine::Picture p;
    EXPECT_TRUE(engine::ReadPng((dir.Path / file).string(), p)) << file;
    return p;
  };
  const std::string frames = "--frames 90 --screenshot " + (dir.Path / "f.png").string();
  const std::string script = "--script " + (dir.Path / "play.txt").string();
  run("idle-frames", frames);
  // The busy run writes to the same path. Moving the idle picture away keeps it from being
  // overwritten, and a busy run that wrote nothing is noticed instead of being compared with the
  // idle picture.
  std::filesystem::rename(dir.Path / "f.png", dir.Path / "idle-f.png");
  run("idle-script", script);
  std::filesystem::rename(dir.Path / "s.png", dir.Path / "idle-s.png");
  {
    // The load lasts for this block only; its threads have been joined before the pictures are
    // read and compared.
    CpuHog hog;
    run("busy-frames", frames);
    run("busy-script", script);
  }
  const engine::Picture idleFrames = picture("idle-f.png"), busyFrames = picture("f.png");
  const engine::Picture idleScript = picture("idle-s.png"), busyScript = picture("s.png");
  // Two pictures with nothing in them would count as equal, so the size is checked before the
  // comparison.
  ASSERT_EQ(idleFrames.width, 720);
  // The pixels must match exactly. EXPECT_TRUE on the comparison keeps a failure from printing
  // both pixel arrays.
  EXPECT_TRUE(idleFrames.rgba == busyFrames.rgba) << "--frames 90 gave another picture under load";
  EXPECT_TRUE(idleScript.rgba == busyScript.rgba) << "the script gave another picture under load";
  EXPECT_FALSE(idleFrames.rgba == idleScript.rgba) << "the tap changed the screen";
}

TEST(AppBinaryTest, TheWindowTakesTheDisplaysDensity) {
  REQUIRE_GL();
  // What this display reports, the way the game reads it.
  const float dpi = engine::SdlDisplayDpi(jamgrid_test::GlContext::Shared().Window->Handle());
  int status = 0;
  const std::string out = RunJamgrid("--stage " + DefaultSamplePath().string() + " --frames 2", &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("display density " + std::to_string(static_cast<int>(dpi + 0.5f)) + " dpi"), std::string::npos)
      << out;
}

TEST(AppBinaryTest, TheWindowComesBackWhereItWasLeftAndClosingItSaves) {
  REQUIRE_GL();
  TempDir dir;
  const std::string env = "PATH=" + QuietToolsPath() + ":\"$PATH\" XDG_CONFIG_HOME=" + (dir.Path / "config").string() +
                          " XDG_DATA_HOME=" + (dir.Path / "data").string() + " SDL_AUDIODRIVER=dummy";
  // Played (no --frames): the game runs until the window is closed. SIGTERM reaches it as the
  // desktop's close request; it is sent once the frame loop runs, however long a busy machine takes
  // to get there (a game that stops first is waited for and its status checked; one that hangs is
  // ended by the test's own timeout). Each run logs to a file of its own: the wait must never see
  // the line of the run before, which would close the new game before it can take the request.
  int runs = 0;
  auto playThenClose = [&](const std::string& args) {
    const std::string log = (dir.Path / ("run-" + std::to_string(++runs) + ".log")).string();
    const std::string run = env + " " + std::string(JAMGRID_BIN_DIR) + "/jamgrid " + args + kNoLocalServer + " > " + log +
                            " 2>&1 & pid=$!; while kill -0 $pid 2>/dev/null && ! grep -q \"frames at\" " + log +
                            "; do sleep 0.05; done; kill -TERM $pid 2>/dev/null; wait $pid";
    const int rc = std::system(run.c_str());
    std::ifstream in(log);
    return std::make_pair(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, std::string{std::istreambuf_iterator<char>(in), {}});
  };
  auto [status, out] = playThenClose("--size 400x700");
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("window 400x700"), std::string::npos) << out;
  EXPECT_EQ(out.find("no window icon"), std::string::npos) << out;
  const std::filesystem::path kept = dir.Path / "config" / "jamgrid" / "window.json";
  ASSERT_TRUE(std::filesystem::exists(kept)) << out;
  std::ifstream in(kept);
  const std::string json{std::istreambuf_iterator<char>(in), {}};
  EXPECT_NE(json.find("\"width\": 400"), std::string::npos) << json;
  EXPECT_NE(json.find("\"height\": 700"), std::string::npos) << json;

  std::tie(status, out) = playThenClose("");
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("window 400x700"), std::string::npos) << "the size it was left at\n" << out;
}
