/*
 * Turns the arguments of a run into an AppOptions, and builds the help text from the same
 * description of the options. MakeApp declares the options and binds them to the fields of an
 * AppOptions and to a size string, both owned by the caller; parsing then writes straight into
 * them. Checks on a single value run inside the parser, while combinations of options are judged
 * afterwards in ParseAppOptions. A parse error is caught there and comes back as a message with no
 * options.
 */
#include "app/AppOptions.h"

#include <charconv>
#include <memory>

#include "CommandLine.h"
#include "app/PlayScript.h"
#include "app/Settings.h"
#include "app/ParseNumber.h"

namespace jamgrid {

namespace {

// Splits at the first x of either case and leaves the numbers to ParseInt: "720x1280" splits at
// index 3 into "720" and "1280". The range is not judged here; the check on --size does that.
bool ParseSize(const std::string& text, int& w, int& h) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  return ParseInt(text.substr(0, x), w) && ParseInt(text.substr(x + 1), h);
}

// A whole number in [least, most], else `complaint` about the value.
CLI::Validator WholeNumber(int least, int most, std::string complaint) {
  // The lambda copies its captures, as it is called during parsing, after this function has
  // returned. An empty result means the value passes. `&&` binds tighter than `?:`, so a value
  // that fails one of the three tests gets the complaint.
  return cli::Check([=](const std::string& v) {
    int n = 0;
    return ParseInt(v, n) && n >= least && n <= most ? std::string() : "\"" + v + "\" is not " + complaint;
  });
}

// An empty value would otherwise look like an option that was not given, since the text fields of
// AppOptions start out empty.
CLI::Validator NotEmpty(std::string wanted) {
  return cli::Check([=](const std::string& v) { return v.empty() ? "needs " + wanted : std::string(); });
}

// The settings keys, the game-service identifiers (upper case) named as a group.
std::string SettingsKeys() {
  std::string keys;
  for (const std::string& k : Settings::Keys()) {
    // Keys that start with an upper-case letter are left out; the closing words of the list cover
    // them.
    if (!k.empty() && k[0] >= 'A' && k[0] <= 'Z') continue;
    keys += (keys.empty() ? "" : ", ") + k;
  }
  keys = "their keys: " + keys + " and the game-service identifiers (BASIC_CLEAR_BOARD, ACHIEVEMENT_...).";
  // Broken into lines of at most 100 characters, like the rest of the help.
  std::string out, line;
  size_t start = 0;
  while (start < keys.size()) {
    size_t end = keys.find(' ', start);
    if (end == std::string::npos) end = keys.size();
    const std::string word = keys.substr(start, end - start);
    // The 1 counts the joining space: a line of 94 characters takes a word of 5 (exactly 100) but
    // not one of 6. An empty line takes its word whatever the length, so an overlong word stands
    // on a line of its own, uncut.
    if (!line.empty() && line.size() + 1 + word.size() > 100) {
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    // Steps over the space. After the last word this lands past the end and stops the loop with
    // that word still in `line`, which is why the return adds `line` once more.
    start = end + 1;
  }
  return out + line + "\n";
}

// The names of settings and script keys come from Settings::Keys and ScriptKeyNames, so a change
// there shows up here by itself; the rest is fixed text to be kept in step by hand.
std::string Footer(const std::string& program) {
  return "Settings are read from $XDG_CONFIG_HOME/jamgrid/settings.json unless --settings names another file;\n" +
         SettingsKeys() +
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
         "  key NAME [REPEATS]         press and release a key (held: REPEATS repeats, one a frame): " +
             ScriptKeyNames() + "\n"
         "  wheel DY [X Y]             turn the mouse wheel DY notches (negative: towards you, down a list)\n"
         "  screenshot FILE.png        write the last frame drawn (not with --headless)\n"
         "  resize W H                 resize the window\n"
         "The whole script is checked first; a bad line stops the run with FILE:LINE and exit status 2.\n"
         "A window run plays on the record in $XDG_DATA_HOME/jamgrid; point XDG_DATA_HOME at an empty folder\n"
         "to play as a new player.\n"
         "\n"
         "Exit status: 0 when the run ended normally, 1 when it failed, 2 for a command line or script it\n"
         "cannot use.";
}

// The game's command line, writing into `o`. The size is read as text and split after parsing.
std::unique_ptr<CLI::App> MakeApp(const std::string& program, AppOptions& o, std::string& size) {
  // The app keeps references to `o` and `size`, so both must outlive it.
  auto app = std::make_unique<CLI::App>("Jamgrid: turn the box, slide the blocks, free the pink one through the goal.",
                                        program);
  // A repeated option takes its last value, as before the parser was shared.
  app->option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app->add_option("--size", size, "window size in pixels (default 720x1280)")
      ->type_name("WxH")
      ->check(cli::Check([](const std::string& v) {
        int w = 0, h = 0;
        // Both limits are included and hold for each side on its own: 64x16384 passes, 63x1280
        // does not.
        return ParseSize(v, w, h) && w >= 64 && h >= 64 && w <= 16384 && h <= 16384
                   ? std::string()
                   : "\"" + v + "\" is not a size WIDTHxHEIGHT between 64 and 16384, such as 720x1280";
      }));
  app->add_flag("--fullscreen", o.Fullscreen, "fill the screen");
  // The least value is 1, so Frames is 0 only when the option was not given; the test against
  // --script relies on that.
  app->add_option("--frames", o.Frames, "draw N frames, then exit")
      ->type_name("N")
      ->check(WholeNumber(1, 1 << 30, "a whole number of frames of at least 1"));
  app->add_option("--screenshot", o.Screenshot, "after the last frame write the picture to FILE (PNG)")
      ->type_name("FILE")
      ->check(NotEmpty("a file name, such as out.png"));
  app->add_flag("--headless", o.Headless,
                "run without a window or drawing (default " + std::to_string(HEADLESS_DEFAULT_FRAMES) + " frames)");
  app->add_option("--stage", o.StageFile, "play the stage in this stage text file instead of the catalog")
      ->type_name("FILE")
      ->check(NotEmpty("a stage text file"));
  app->add_option("--script", o.Script, "replay the play-test steps in FILE frame by frame, then exit (see below)")
      ->type_name("FILE")
      ->check(NotEmpty("a script file"));
  app->add_option("--msaa", o.Samples, "multisample count of the picture, 0 to 16 (default 4)")
      ->type_name("N")
      ->check(WholeNumber(0, 16, "a sample count from 0 to 16"));
  app->add_option("--settings", o.SettingsFile, "read the settings from FILE (default below)")
      ->type_name("FILE")
      ->check(NotEmpty("a settings file (JSON)"));
  // TakeAll replaces the TakeLast default set above, so that every --set is kept. Without
  // allow_extra_args(false) a list option would also swallow the arguments that follow its value.
  app->add_option("--set", o.Sets, "one setting for this run, over the file's (keys below); may be repeated")
      ->type_name("KEY=VALUE")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->allow_extra_args(false)
      ->check(cli::Check([](const std::string& v) {
        // On an empty value find returns npos, so front() is not reached. "=10" is refused for its
        // missing key, while "key=" passes with an empty value.
        return v.find('=') == std::string::npos || v.front() == '='
                   ? "\"" + v + "\" is not KEY=VALUE, such as --set httpTimeoutSeconds=10"
                   : std::string();
      }));
  app->add_flag("--version", o.Version, "print the version and exit");
  app->footer(Footer(program));
  return app;
}

}  // namespace

std::optional<AppOptions> ParseAppOptions(int argc, const char* const* argv, std::string* error) {
  AppOptions o;
  std::string size;
  auto fail = [&](const std::string& why) -> std::optional<AppOptions> {
    if (error) *error = why;
    return std::nullopt;
  };
  const auto app = MakeApp("jamgrid", o, size);
  try {
    app->parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // CallForHelp derives from ParseError, so it has to be caught first. Returning here also means
    // that the combination tests below are not applied to a call for help.
    o.Help = true;
    return o;
  } catch (const CLI::ParseError& e) {
    return fail(e.what());
  }
  if (!size.empty()) {
    // The check on --size has already run ParseSize on this text, so the result needs no second
    // look. Without --size the default width and height stay.
    ParseSize(size, o.Width, o.Height);
    o.SizeGiven = true;
  }
  // These tests look at the finished options, so the order of the arguments does not matter.
  if (o.Headless && !o.Screenshot.empty())
    return fail("--screenshot needs a window to draw in; drop --headless (under Xvfb: xvfb-run -a jamgrid ...)");
  if (o.Headless && o.Fullscreen) return fail("--fullscreen and --headless cannot go together");
  if (!o.Script.empty() && o.Frames > 0)
    return fail("--frames and --script cannot go together: the script says how many frames to run");
  return o;
}

std::string AppUsage(const std::string& program) {
  // Nothing is parsed here; the two locals only give the options something to bind to, and the
  // temporary app is gone before they are.
  AppOptions o;
  std::string size;
  return MakeApp(program, o, size)->help();
}

}  // namespace jamgrid
