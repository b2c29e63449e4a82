/*
 * Turns the text of a play-test into a checked list of steps, then replays that list by feeding
 * made-up input to the game and running frames. Parsing goes line by line and stops at the first
 * bad one, following the window size through resize steps so that points are judged against the
 * window they will meet. During the replay, RunPlayScript pushes events into the ScriptInput and
 * then asks the host for a frame; PollEvents hands the waiting events over when the engine polls.
 * The frame counts in TotalFrames mirror the replay loop, so a change to one step kind must be
 * made in both.
 */
#include "app/PlayScript.h"
#include "app/ParseNumber.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>

namespace jamgrid {

namespace {

// Bounds a wait, the moves of a drag and the repeats of a key alike.
constexpr int MAX_FRAMES = 1000000;  // about 4.6 hours of play in one step: surely a typo
// Limits for the resize step, both ends allowed. The parser's error text spells out 64 and 16384,
// so change it along with these.
constexpr int MIN_WINDOW = 64, MAX_WINDOW = 16384;
constexpr float MAX_WHEEL = 1000;

struct KeyName {
  const char* Name;
  engine::Key KeyCode;
};
// ScriptKeyNames lists these spellings in this order for messages. The extra spellings that
// KeyFromName takes are not listed.
constexpr KeyName KEY_NAMES[] = {
    {"Escape", engine::Key::Escape}, {"Left", engine::Key::Left},   {"Right", engine::Key::Right},
    {"Up", engine::Key::Up},         {"Down", engine::Key::Down},   {"Enter", engine::Key::Enter},
    {"Space", engine::Key::Space},   {"Backspace", engine::Key::Backspace}, {"Tab", engine::Key::Tab},
    {"Delete", engine::Key::Delete}, {"Home", engine::Key::Home},   {"End", engine::Key::End},
    {"SelectAll", engine::Key::SelectAll}, {"Copy", engine::Key::Copy}, {"Cut", engine::Key::Cut},
    {"Paste", engine::Key::Paste},
};

// The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes of
// UTF-8 text can be where char is signed.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Matches without regard to case by lowering both sides. Unknown is the sign of failure that the
// parser tests for.
engine::Key KeyFromName(const std::string& name) {
  const std::string n = Lower(name);
  for (const KeyName& k : KEY_NAMES)
    if (Lower(k.Name) == n) return k.KeyCode;
  if (n == "esc" || n == "back") return engine::Key::Escape;
  if (n == "return") return engine::Key::Enter;
  return engine::Key::Unknown;
}

// Narrows the half-open range [a, b) from both ends; text of nothing but spaces ends with a == b
// and gives "". It also takes off the '\r' that getline leaves on lines with Windows endings.
std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// Checks the words of one line and keeps the reason for a refusal in Why. Words is a reference, so
// the list must outlive the parser. Frames and Point index it without a bounds check, so Count has
// to succeed first; the callers ensure this by chaining the calls with &&.
struct LineParser {
  const std::vector<std::string>& Words;
  glm::ivec2 Window;
  std::string Why;

  bool Count(size_t least, size_t most, const char* usage) {
    // The verb is not an argument. Words holds at least the verb, since blank lines are skipped
    // before, so the subtraction cannot wrap.
    const size_t args = Words.size() - 1;
    if (args >= least && args <= most) return true;
    Why = std::string("\"") + Words[0] + "\" takes " + usage;
    return false;
  }
  bool Frames(size_t i, int least, int& out, const char* what) {
    // ParseInt may already have written to `out` when this refuses, which does no harm because the
    // whole step is then dropped.
    if (!ParseInt(Words[i], out) || out < least || out > MAX_FRAMES) {
      Why = std::string(what) + " \"" + Words[i] + "\" is not a whole number from " + std::to_string(least) + " to " +
            std::to_string(MAX_FRAMES);
      return false;
    }
    return true;
  }
  bool Point(size_t i, glm::vec2& out) {
    int x = 0, y = 0;
    if (!ParseInt(Words[i], x) || !ParseInt(Words[i + 1], y)) {
      Why = "\"" + Words[i] + " " + Words[i + 1] + "\" is not a point X Y in whole window pixels";
      return false;
    }
    // Pixels count from 0, so in a 720x1280 window the last valid point is 719 1279.
    if (x < 0 || y < 0 || x >= Window.x || y >= Window.y) {
      Why = "point " + std::to_string(x) + " " + std::to_string(y) + " is outside the " + std::to_string(Window.x) +
            "x" + std::to_string(Window.y) + " window";
      return false;
    }
    out = {float(x), float(y)};
    return true;
  }
};

}  // namespace

std::string ScriptKeyNames() {
  std::string s;
  for (const KeyName& k : KEY_NAMES) s += (s.empty() ? "" : ", ") + std::string(k.Name);
  return s;
}

// A key with 3 repeats counts 5 frames: press, three repeats, release. A drag over 20 frames
// counts 22, for the press and the release around the moves. A tap leaves Frames at 0 and so
// counts 2.
long PlayScript::TotalFrames() const {
  long n = 0;
  for (const ScriptStep& s : Steps) {
    switch (s.StepKind) {
      case ScriptStep::Kind::Wait: n += s.Frames; break;
      case ScriptStep::Kind::Tap:
      case ScriptStep::Kind::Key: n += 2 + s.Frames; break;
      case ScriptStep::Kind::Type: n += 1; break;
      case ScriptStep::Kind::Drag: n += s.Frames + 2; break;
      case ScriptStep::Kind::Wheel:
      case ScriptStep::Kind::Resize: n += 1; break;
      case ScriptStep::Kind::Screenshot: break;
    }
  }
  return n;
}

std::optional<PlayScript> ParsePlayScript(const std::string& text, const std::string& source,
                                          const ScriptLimits& limits, std::string* error) {
  PlayScript script;
  script.Source = source;
  // The size the window will have at the current line, not its size now: after "resize 480 800",
  // "tap 500 100" is refused.
  glm::ivec2 window = limits.WindowSize;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  // Captures lineNo by reference, so the message names the line being read at the moment of
  // failure.
  auto fail = [&](const std::string& why) -> std::optional<PlayScript> {
    if (error) *error = source + ":" + std::to_string(lineNo) + ": " + why;
    return std::nullopt;
  };
  while (std::getline(in, raw)) {
    ++lineNo;
    // Some editors put a UTF-8 byte order mark at the start. Left in place, it would stick to the
    // first verb or hide a leading '#'.
    if (lineNo == 1 && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);
    const std::string line = Trim(raw);
    // A '#' starts a comment at the beginning of a line only; in "wait 5 # x" the extra words make
    // Count refuse the line.
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> words;
    {
      std::istringstream ws(line);
      for (std::string w; ws >> w;) words.push_back(w);
    }
    ScriptStep step;
    step.Line = lineNo;
    LineParser p{words, window, {}};
    const std::string verb = Lower(words[0]);
    bool ok = true;
    if (verb == "wait") {
      step.StepKind = ScriptStep::Kind::Wait;
      ok = p.Count(1, 1, "one number of frames: wait N") && p.Frames(1, 0, step.Frames, "frame count");
    } else if (verb == "tap") {
      step.StepKind = ScriptStep::Kind::Tap;
      ok = p.Count(2, 2, "a point: tap X Y") && p.Point(1, step.From);
    } else if (verb == "drag") {
      step.StepKind = ScriptStep::Kind::Drag;
      // At least one frame is required here because the replay divides by the frame count.
      ok = p.Count(5, 5, "two points and a frame count: drag X1 Y1 X2 Y2 FRAMES") && p.Point(1, step.From) &&
           p.Point(3, step.To) && p.Frames(5, 1, step.Frames, "frame count");
    } else if (verb == "key") {
      step.StepKind = ScriptStep::Kind::Key;
      // Held keys repeat as the platform repeats them: one a frame after the press.
      ok = p.Count(1, 2, "a key name and, for a held key, its repeats: key NAME [REPEATS]") &&
           (words.size() < 3 || p.Frames(2, 0, step.Frames, "repeat count"));
      if (ok) {
        step.KeyCode = KeyFromName(words[1]);
        if (step.KeyCode == engine::Key::Unknown) {
          ok = false;
          p.Why = "unknown key \"" + words[1] + "\" (keys: " + ScriptKeyNames() + ")";
        }
      }
    } else if (verb == "type") {
      step.StepKind = ScriptStep::Kind::Type;
      // The rest of the line as it stands, spaces inside it included.
      const size_t at = line.find_first_of(" \t");
      // Cut from the line and not joined from the words, so "type AB  CD" keeps both inner spaces.
      // The case of the text is kept too.
      step.Text = at == std::string::npos ? "" : Trim(line.substr(at));
      if (step.Text.empty()) {
        ok = false;
        p.Why = "\"type\" needs the text to type: type TEXT";
      }
    } else if (verb == "wheel") {
      step.StepKind = ScriptStep::Kind::Wheel;
      // Count lets one to three arguments through, but two would be an X without its Y. The lambda
      // refuses that case and supplies the reason within the same condition.
      ok = p.Count(1, 3, "notches and an optional point: wheel DY [X Y]") && (words.size() != 3 || [&] {
             p.Why = "\"wheel\" takes a point as two numbers X Y after the notches";
             return false;
           }());
      if (ok && (!ParseFloat(words[1], step.WheelDelta) || step.WheelDelta == 0 ||
                 std::abs(step.WheelDelta) > MAX_WHEEL)) {
        ok = false;
        p.Why = "wheel notches \"" + words[1] + "\" is not a number other than 0, at most 1000 either way";
      }
      if (ok && words.size() == 4) {
        // Without this flag the replay turns the wheel where the pointer last was.
        step.HasPosition = true;
        ok = p.Point(2, step.From);
      }
    } else if (verb == "screenshot") {
      step.StepKind = ScriptStep::Kind::Screenshot;
      // The file is the rest of the line, so a name may hold spaces.
      step.File = words.size() > 1 ? Trim(line.substr(words[0].size())) : "";
      if (step.File.empty()) {
        ok = false;
        p.Why = "\"screenshot\" takes a file name: screenshot FILE.png";
      } else if (Lower(std::filesystem::path(step.File).extension().string()) != ".png") {
        // The extension is compared in lower case, so "list.PNG" passes as well.
        ok = false;
        p.Why = "screenshot file \"" + step.File + "\" must end in .png";
      } else if (limits.Headless) {
        // Refused while parsing, so a headless run fails before its first frame and not midway.
        ok = false;
        p.Why = "a screenshot needs a window to draw in; drop --headless (under Xvfb: xvfb-run -a jamgrid ...)";
      }
    } else if (verb == "resize") {
      step.StepKind = ScriptStep::Kind::Resize;
      ok = p.Count(2, 2, "a size: resize W H");
      if (ok && (!ParseInt(words[1], step.Size.x) || !ParseInt(words[2], step.Size.y) || step.Size.x < MIN_WINDOW ||
                 step.Size.y < MIN_WINDOW || step.Size.x > MAX_WINDOW || step.Size.y > MAX_WINDOW)) {
        ok = false;
        p.Why = "\"" + words[1] + " " + words[2] + "\" is not a window size from 64 to 16384 pixels each way";
      }
      // From here on, points are checked against the new size.
      if (ok) window = step.Size;
    } else {
      ok = false;
      p.Why = "unknown step \"" + words[0] + "\" (steps: wait, tap, drag, key, wheel, screenshot, resize)";
    }
    if (!ok) return fail(p.Why);
    script.Steps.push_back(std::move(step));
  }
  // A script of blank lines and comments alone is valid and has no steps.
  return script;
}

std::optional<PlayScript> LoadPlayScript(const std::filesystem::path& path, const ScriptLimits& limits,
                                         std::string* error) {
  std::error_code ec;
  // Opening a directory as a stream can succeed on some systems and then read nothing, which would
  // pass for an empty script. With `ec` a failed check gives false instead of throwing, and the
  // open below reports the problem.
  if (std::filesystem::is_directory(path, ec)) {
    if (error) *error = path.string() + " is a directory, not a script";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read script " + path.string();
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ParsePlayScript(text.str(), path.string(), limits, error);
}

// The window is polled even though its mouse and key events are dropped. Its own events go out
// ahead of the script's. Without a window, only the script's events are delivered.
void ScriptInput::PollEvents(std::vector<engine::InputEvent>& out) {
  if (window_) {
    std::vector<engine::InputEvent> own;
    window_->PollEvents(own);
    for (const engine::InputEvent& e : own) {
      using T = engine::InputEvent::Type;
      if (e.EventType == T::Quit || e.EventType == T::ScreenResize || e.EventType == T::AppPause ||
          e.EventType == T::AppResume || e.EventType == T::FocusGained || e.EventType == T::FocusLost)
        out.push_back(e);
    }
  }
  out.insert(out.end(), pending_.begin(), pending_.end());
  // Clearing makes a pushed event arrive once; otherwise the next poll would repeat it.
  pending_.clear();
}

// Events are pushed before the frame that is to see them, and a press and its release get separate
// frames. When a frame reports that quitting was asked for, the replay returns 0 at once, leaving
// any held key or pointer unreleased.
int RunPlayScript(const PlayScript& script, ScriptHost& host, ScriptInput& input, std::string* error,
                  const std::function<void(const std::string&)>& progress) {
  using T = engine::InputEvent::Type;
  bool drawn = false;
  // A wheel step without a point, before any other pointer step, turns at the middle of the
  // window: 360 640 in a 720x1280 one.
  glm::vec2 pointer = glm::vec2(host.WindowSize()) * 0.5f;
  auto frame = [&] {
    host.Frame();
    drawn = true;
    return !host.QuitRequested();
  };
  auto pointerEvent = [&](T type, glm::vec2 at) {
    engine::InputEvent e;
    e.EventType = type;
    e.Position = host.ToScreen(at);
    e.FingerId = engine::MOUSE_FINGER;
    input.Push(e);
    // Kept in window pixels, so that a later wheel step converts it again with the host's mapping
    // at that time, which a resize may have changed.
    pointer = at;
  };
  auto keyEvent = [&](T type, engine::Key k, bool repeat = false) {
    engine::InputEvent e;
    e.EventType = type;
    e.KeyCode = k;
    e.Repeat = repeat;
    input.Push(e);
  };
  for (const ScriptStep& s : script.Steps) {
    const std::string where = script.Source + ":" + std::to_string(s.Line);
    switch (s.StepKind) {
      case ScriptStep::Kind::Wait:
        for (int i = 0; i < s.Frames; ++i)
          if (!frame()) return 0;
        break;
      case ScriptStep::Kind::Tap:
        pointerEvent(T::PointerDown, s.From);
        if (!frame()) return 0;
        pointerEvent(T::PointerUp, s.From);
        if (!frame()) return 0;
        break;
      case ScriptStep::Kind::Drag:
        pointerEvent(T::PointerDown, s.From);
        if (!frame()) return 0;
        for (int i = 1; i <= s.Frames; ++i) {
          // Starts at i = 1 because the press already stands at the first point. From x 100 to 600
          // over 20 frames, the first move lands on 125 and the last on 600, where the release
          // follows.
          pointerEvent(T::PointerMove, s.From + (s.To - s.From) * (float(i) / float(s.Frames)));
          if (!frame()) return 0;
        }
        pointerEvent(T::PointerUp, s.To);
        if (!frame()) return 0;
        break;
      case ScriptStep::Kind::Key:
        keyEvent(T::KeyDown, s.KeyCode);
        if (!frame()) return 0;
        for (int i = 0; i < s.Frames; ++i) {
          keyEvent(T::KeyDown, s.KeyCode, true);
          if (!frame()) return 0;
        }
        keyEvent(T::KeyUp, s.KeyCode);
        if (!frame()) return 0;
        break;
      case ScriptStep::Kind::Type: {
        engine::InputEvent e;
        e.EventType = T::TextInput;
        e.Text = s.Text;
        // The whole text travels in one event and takes one frame, however long it is.
        input.Push(e);
        if (!frame()) return 0;
        break;
      }
      case ScriptStep::Kind::Wheel: {
        if (s.HasPosition) pointer = s.From;
        engine::InputEvent e;
        e.EventType = T::Wheel;
        e.Position = host.ToScreen(pointer);
        e.FingerId = engine::MOUSE_FINGER;
        e.WheelDelta = s.WheelDelta;
        input.Push(e);
        if (!frame()) return 0;
        break;
      }
      case ScriptStep::Kind::Screenshot: {
        // A screenshot shows the last frame drawn, so when it comes before any frame has run, one
        // is run first.
        if (!drawn && !frame()) return 0;
        std::string why;
        if (!host.Screenshot(s.File, &why)) {
          if (error) *error = where + ": " + why;
          // Ends the replay here; the steps after a failed screenshot are not run.
          return 1;
        }
        if (progress) progress(where + ": wrote " + s.File);
        break;
      }
      case ScriptStep::Kind::Resize:
        host.Resize(s.Size);
        if (!frame()) return 0;
        break;
    }
  }
  return 0;
}

}  // namespace jamgrid
