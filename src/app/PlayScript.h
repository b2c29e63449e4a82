#pragma once
// A play-test written down: a plain text file of steps, one a line, replayed frame by frame on the
// real game (`jamgrid --script FILE`), so a bug report can come with the steps that show it.
//
//   # a comment; blank lines are skipped
//   wait 90                    let 90 frames pass
//   tap 360 640                press and release at a window pixel (x right, y down from the top left)
//   drag 100 900 600 900 20    press at the first point, move to the second over 20 frames, release
//   key Escape                 press and release a key (Escape, Left, Right, Up, Down, Enter, Space,
//                              Backspace, Tab, Delete, Home, End)
//   type ABCD 2345             type the rest of the line as text (what a keyboard or a paste gives)
//   wheel -3 [X Y]             turn the mouse wheel 3 notches towards the player (positive: away), at
//                              X Y or where the pointer last was
//   screenshot list.png        write the last frame drawn as a PNG (not in headless runs)
//   resize 480 800             resize the window, then let one frame pass
//
// The whole file is checked before the first step runs; a bad line is named as file:line with why.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Input.h"

namespace jamgrid {

struct ScriptStep {
  enum class Kind { Wait, Tap, Drag, Key, Wheel, Screenshot, Resize, Type };
  Kind StepKind = Kind::Wait;
  int Line = 0;
  int Frames = 0;                // Wait, Drag; Key: its repeats
  glm::vec2 From{0.0f};          // Tap, Drag, Wheel (window pixels)
  glm::vec2 To{0.0f};            // Drag
  bool HasPosition = false;      // Wheel given X Y
  float WheelDelta = 0;          // Wheel, notches; positive away from the player
  engine::Key KeyCode = engine::Key::Unknown;
  std::string File;              // Screenshot
  std::string Text;              // Type
  glm::ivec2 Size{0};            // Resize
};

struct PlayScript {
  std::string Source;  // file name used in messages
  std::vector<ScriptStep> Steps;
  // Frames the whole script lasts.
  long TotalFrames() const;
};

struct ScriptLimits {
  glm::ivec2 WindowSize{720, 1280};  // coordinates are checked against the size at each step
  bool Headless = false;             // screenshots need a window
};

// Parses and checks a whole script; nothing, with "file:line: why" in *error, on the first bad line.
std::optional<PlayScript> ParsePlayScript(const std::string& text, const std::string& source,
                                          const ScriptLimits& limits, std::string* error);
std::optional<PlayScript> LoadPlayScript(const std::filesystem::path& path, const ScriptLimits& limits,
                                         std::string* error);

// The names `key` takes, for messages and help.
std::string ScriptKeyNames();

// What a script drives: the game's frame loop and its window (or the headless screen).
class ScriptHost {
 public:
  virtual ~ScriptHost() = default;
  // Runs one frame of the game (and shows it).
  virtual void Frame() = 0;
  virtual bool QuitRequested() = 0;
  // Window size in the script's pixels, for turning them into the engine's screen pixels.
  virtual glm::ivec2 WindowSize() = 0;
  // Window pixel (y down) to the engine's screen pixel (y up).
  virtual glm::vec2 ToScreen(glm::vec2 windowPixel) = 0;
  virtual bool Screenshot(const std::string& file, std::string* error) = 0;
  virtual void Resize(glm::ivec2 size) = 0;
};

// The engine's input while a script runs: the script's events, plus the window's own quit,
// resize and pause events (a stray mouse or key in the window does not disturb the replay).
class ScriptInput : public engine::InputSource {
 public:
  explicit ScriptInput(engine::InputSource* window = nullptr) : window_(window) {}
  void Push(const engine::InputEvent& e) { pending_.push_back(e); }
  void PollEvents(std::vector<engine::InputEvent>& out) override;

 private:
  engine::InputSource* window_;
  std::vector<engine::InputEvent> pending_;
};

// Replays the script on `host`, feeding `input`. Returns 0 at the end of the file, 1 with *error
// when a step fails (a screenshot that cannot be written), or 0 early when the window is closed.
int RunPlayScript(const PlayScript& script, ScriptHost& host, ScriptInput& input, std::string* error,
                  const std::function<void(const std::string&)>& progress = {});

}  // namespace jamgrid
