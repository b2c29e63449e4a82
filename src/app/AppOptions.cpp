#include "app/AppOptions.h"

#include <charconv>

#include "app/PlayScript.h"

namespace jamgrid {

namespace {

bool ParseInt(const std::string& text, int& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

bool ParseSize(const std::string& text, int& w, int& h) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  return ParseInt(text.substr(0, x), w) && ParseInt(text.substr(x + 1), h);
}

}  // namespace

std::optional<AppOptions> ParseAppOptions(int argc, const char* const* argv, std::string* error) {
  AppOptions o;
  auto fail = [&](const std::string& why) -> std::optional<AppOptions> {
    if (error) *error = why;
    return std::nullopt;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--help" || arg == "-h") {
      o.Help = true;
    } else if (arg == "--version") {
      o.Version = true;
    } else if (arg == "--fullscreen") {
      o.Fullscreen = true;
    } else if (arg == "--headless") {
      o.Headless = true;
    } else if (arg == "--size") {
      if (!value(v)) return fail("--size needs a value such as 720x1280");
      if (!ParseSize(v, o.Width, o.Height) || o.Width < 64 || o.Height < 64 || o.Width > 16384 || o.Height > 16384)
        return fail("--size \"" + v + "\" is not a size WIDTHxHEIGHT between 64 and 16384, such as 720x1280");
      o.SizeGiven = true;
    } else if (arg == "--frames") {
      if (!value(v) || !ParseInt(v, o.Frames) || o.Frames < 1)
        return fail("--frames needs a whole number of frames of at least 1");
    } else if (arg == "--screenshot") {
      if (!value(o.Screenshot) || o.Screenshot.empty()) return fail("--screenshot needs a file name, such as out.png");
    } else if (arg == "--stage") {
      if (!value(o.StageFile) || o.StageFile.empty()) return fail("--stage needs a stage text file");
    } else if (arg == "--script") {
      if (!value(o.Script) || o.Script.empty()) return fail("--script needs a script file (see --help)");
    } else if (arg == "--msaa") {
      if (!value(v) || !ParseInt(v, o.Samples) || o.Samples < 0 || o.Samples > 16)
        return fail("--msaa needs a sample count from 0 to 16");
    } else if (arg == "--settings") {
      if (!value(o.SettingsFile) || o.SettingsFile.empty()) return fail("--settings needs a settings file (JSON)");
    } else if (arg == "--set") {
      if (!value(v) || v.find('=') == std::string::npos || v.front() == '=')
        return fail("--set needs KEY=VALUE, such as --set httpTimeoutSeconds=10");
      o.Sets.push_back(v);
    } else {
      return fail("unknown argument \"" + arg + "\" (see --help)");
    }
  }
  if (o.Headless && !o.Screenshot.empty())
    return fail("--screenshot needs a window to draw in; drop --headless (under Xvfb: xvfb-run -a jamgrid ...)");
  if (o.Headless && o.Fullscreen) return fail("--fullscreen and --headless cannot go together");
  if (!o.Script.empty() && o.Frames > 0)
    return fail("--frames and --script cannot go together: the script says how many frames to run");
  return o;
}

std::string AppUsage(const std::string& program) {
  return "Usage: " + program + " [options]\n"
         "Jamgrid: turn the box, slide the blocks, free the pink one through the goal.\n"
         "\n"
         "Options:\n"
         "  --size WxH          window size in pixels (default 720x1280)\n"
         "  --fullscreen        fill the screen\n"
         "  --frames N          draw N frames, then exit\n"
         "  --screenshot FILE   after the last frame write the picture to FILE (PNG); use with --frames\n"
         "  --headless          run without a window or drawing (default " +
         std::to_string(HEADLESS_DEFAULT_FRAMES) +
         " frames)\n"
         "  --stage FILE        play the stage in this stage text file instead of the catalog\n"
         "  --script FILE       replay the play-test steps in FILE frame by frame, then exit (see below)\n"
         "  --msaa N            multisample count of the picture, 0 to 16 (default 4)\n"
         "  --settings FILE     read the settings from FILE instead of\n"
         "                      $XDG_CONFIG_HOME/jamgrid/settings.json\n"
         "  --set KEY=VALUE     one setting for this run (timeSourceUrl, appServerUrl, leaderboardApiUrl,\n"
         "                      leaderboardAppKey, httpTimeoutSeconds, caFile); may be repeated\n"
         "  --version           print the version\n"
         "  --help              this text\n"
         "\n"
         "Drag beside the box to turn it, drag a block to slide it; Escape goes back (and asks before quitting).\n"
         "Without a screen, run under Xvfb: xvfb-run -a " + program + " --frames 90 --screenshot out.png\n"
         "With --frames, --script or --headless every frame is 1/60 s of game time however fast the machine is,\n"
         "so the same run gives the same picture everywhere.\n"
         "\n"
         "A script has one step a line (# starts a comment); points are window pixels from the top left:\n"
         "  wait N                     let N frames pass\n"
         "  tap X Y                    press and release (2 frames)\n"
         "  drag X1 Y1 X2 Y2 FRAMES    press, move over FRAMES frames, release\n"
         "  key NAME                   press and release a key: " + ScriptKeyNames() + "\n"
         "  wheel DY [X Y]             turn the mouse wheel DY notches (negative: towards you, down a list)\n"
         "  screenshot FILE.png        write the last frame drawn (not with --headless)\n"
         "  resize W H                 resize the window\n"
         "The whole script is checked first; a bad line stops the run with FILE:LINE and exit status 2.\n"
         "A window run plays on the record in $XDG_DATA_HOME/jamgrid; point XDG_DATA_HOME at an empty folder\n"
         "to play as a new player.\n";
}

}  // namespace jamgrid
