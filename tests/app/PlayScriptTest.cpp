/*
 * Play scripts go through two stages here: text is parsed into steps or refused with a message,
 * and the steps are then run against a headless engine. RunPlayScript pushes events into a
 * ScriptInput and calls the host's Frame(), which steps the engine; the engine polls the host's
 * Spy, which polls that same ScriptInput and keeps what came out. Each entry in Frames is
 * therefore what the game received on one step, and the tests check it by frame index. The
 * bad-line cases need no engine, since parsing alone must reject them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/PlayScript.h"
#include "engine/headless/HeadlessBackend.h"

using namespace jamgrid;
using engine::InputEvent;

namespace {

// Fixes the file name and the 720x1280 window that the expected messages and the flipped Y values
// below are built on. An empty result means the script was refused and error says why.
std::optional<PlayScript> Parse(const std::string& text, std::string* error, bool headless = false) {
  return ParsePlayScript(text, "play.txt", ScriptLimits{{720, 1280}, headless}, error);
}

// Runs a script on the headless engine and notes, frame by frame, the events the game received.
struct RecordingHost : ScriptHost {
  engine::Engine& Eng;
  ScriptInput& In;
  std::vector<std::vector<InputEvent>> Frames;
  // Each entry holds the number of frames drawn when the shot was taken, not a frame index: 1
  // means right after frame 0.
  std::vector<std::pair<long, std::string>> Shots;
  struct Spy : engine::InputSource {
    ScriptInput* Inner = nullptr;
    std::vector<InputEvent> Last;
    void PollEvents(std::vector<InputEvent>& out) override {
      Inner->PollEvents(out);
      // Copied because Frame() reads the events only after Eng.Step() has returned.
      Last = out;
    }
  } SpyInput;
  RecordingHost(engine::Engine& e, ScriptInput& in) : Eng(e), In(in) {
    SpyInput.Inner = &in;
    // The engine is given the address of a member, so the host must stay alive and in place while
    // the engine is stepped.
    Eng.SetInputSource(&SpyInput);
  }
  void Frame() override {
    Eng.Step();
    Frames.push_back(SpyInput.Last);
  }
  bool QuitRequested() override { return Eng.QuitRequested(); }
  glm::ivec2 WindowSize() override { return {Eng.GetScreen().Width, Eng.GetScreen().Height}; }
  // Script points count down from the top and engine positions count up from the bottom. With a
  // height of 1280, y 20 becomes 1260; the height is read on each call, so a resize changes the
  // result.
  glm::vec2 ToScreen(glm::vec2 p) override { return {p.x, float(Eng.GetScreen().Height) - p.y}; }
  bool Screenshot(const std::string& file, std::string* error) override {
    // This one file name plays the part of a failed write, so the error path can be tested without
    // touching the disk.
    if (file == "fails.png") {
      *error = "disk full";
      return false;
    }
    Shots.emplace_back(long(Frames.size()), file);
    return true;
  }
  void Resize(glm::ivec2 size) override {
    InputEvent e;
    e.EventType = InputEvent::Type::ScreenResize;
    e.Width = size.x;
    e.Height = size.y;
    // The new size travels as an event through the script's own input, so the engine takes it up
    // on its next step, and it shows in Frames like any other event.
    In.Push(e);
  }
};

}  // namespace

TEST(PlayScriptTest, EveryStepAndTheFramesItTakes) {
  std::string error;
  const auto script = Parse(
      "\xEF\xBB\xBF# opens the list\n"
      "\n"
      "screenshot first.png\n"
      "wait 3\n"
      "tap 10 20\n"
      "  drag 0 0 100 200 4  \n"
      "key escape\n"
      "KEY Right\n"
      "wheel -2.5\n"
      "wheel 1 30 40\n"
      "resize 400 300\n"
      "tap 399 299\n"
      "screenshot out dir/last shot.PNG\n",
      &error);
  ASSERT_TRUE(script) << error;
  ASSERT_EQ(script->Steps.size(), 11u);
  // In script order: the wait, the tap (down, up), the drag (down, 4 moves, up), two keys (down,
  // up), two wheels, the resize and the last tap, 20 in all. Screenshots add nothing to the total.
  EXPECT_EQ(script->TotalFrames(), 3 + 2 + 6 + 2 + 2 + 1 + 1 + 1 + 2);
  EXPECT_EQ(script->Steps[4].KeyCode, engine::Key::Escape);
  EXPECT_EQ(script->Steps[5].KeyCode, engine::Key::Right);
  EXPECT_EQ(script->Steps[10].File, "out dir/last shot.PNG");

  engine::HeadlessBackend h(720, 1280);
  ScriptInput input;
  RecordingHost host(h.GetEngine(), input);
  std::vector<std::string> said;
  ASSERT_EQ(RunPlayScript(*script, host, input, &error, [&](const std::string& s) { said.push_back(s); }), 0) << error;
  ASSERT_EQ(long(host.Frames.size()), script->TotalFrames() + 1) << "the first screenshot draws a frame to show";
  // A screenshot before anything was drawn draws one frame first; the last one takes the last frame.
  ASSERT_EQ(host.Shots.size(), 2u);
  EXPECT_EQ(host.Shots[0].first, 1);
  EXPECT_EQ(host.Shots[1].first, long(host.Frames.size()));
  EXPECT_EQ(said.front(), "play.txt:3: wrote first.png");

  auto only = [&](size_t frame) -> const InputEvent& {
    EXPECT_EQ(host.Frames.at(frame).size(), 1u) << "frame " << frame;
    // EXPECT_EQ carries on after a failure, so at() is used to throw on an empty frame instead of
    // reading past its end.
    return host.Frames.at(frame).at(0);
  };
  // Frame 0 is the screenshot's, 1-3 the wait.
  for (size_t f = 0; f < 4; ++f) EXPECT_TRUE(host.Frames[f].empty()) << f;
  EXPECT_EQ(only(4).EventType, InputEvent::Type::PointerDown);
  EXPECT_EQ(only(4).Position, glm::vec2(10, 1280 - 20)) << "window pixels count down from the top";
  EXPECT_EQ(only(5).EventType, InputEvent::Type::PointerUp);
  EXPECT_EQ(only(6).EventType, InputEvent::Type::PointerDown);
  EXPECT_EQ(only(7).Position, glm::vec2(25, 1280 - 50)) << "a quarter of the way";
  EXPECT_EQ(only(10).Position, glm::vec2(100, 1280 - 200));
  EXPECT_EQ(only(11).EventType, InputEvent::Type::PointerUp);
  EXPECT_EQ(only(12).KeyCode, engine::Key::Escape);
  EXPECT_EQ(only(13).EventType, InputEvent::Type::KeyUp);
  EXPECT_EQ(only(16).WheelDelta, -2.5f);
  EXPECT_EQ(only(16).Position, glm::vec2(100, 1280 - 200)) << "where the pointer last was";
  EXPECT_EQ(only(17).Position, glm::vec2(30, 1280 - 40));
  EXPECT_EQ(only(18).EventType, InputEvent::Type::ScreenResize);
  EXPECT_EQ(h.GetEngine().GetScreen().Width, 400);
  EXPECT_EQ(only(19).Position, glm::vec2(399, 300 - 299)) << "after a resize points count in the new size";

  const auto failing = Parse("wait 1\nscreenshot fails.png\nwait 5\n", &error);
  ASSERT_TRUE(failing);
  // The run ends with 1 and the message gets the script's name and line put before the host's own
  // text.
  EXPECT_EQ(RunPlayScript(*failing, host, input, &error), 1);
  EXPECT_EQ(error, "play.txt:2: disk full");
}

TEST(PlayScriptTest, AHeldKeyRepeatsOneAFrameAndEditingKeysHaveNames) {
  std::string error;
  const auto script = Parse("key backspace 3\nkey SelectAll\n", &error);
  ASSERT_TRUE(script) << error;
  // A held key takes one down, its 3 repeats and one up, which is 5 frames; the plain key takes 2.
  EXPECT_EQ(script->TotalFrames(), 5 + 2);
  engine::HeadlessBackend h(720, 1280);
  ScriptInput input;
  RecordingHost host(h.GetEngine(), input);
  ASSERT_EQ(RunPlayScript(*script, host, input, &error), 0) << error;
  ASSERT_EQ(host.Frames.size(), 7u);
  for (size_t f = 0; f < 4; ++f) {
    ASSERT_EQ(host.Frames[f].size(), 1u);
    EXPECT_EQ(host.Frames[f][0].EventType, InputEvent::Type::KeyDown);
    EXPECT_EQ(host.Frames[f][0].KeyCode, engine::Key::Backspace);
    // Only the first down is a fresh press. Frames 1 to 3 carry the repeat flag, with no up
    // between them.
    EXPECT_EQ(host.Frames[f][0].Repeat, f > 0) << f;
  }
  EXPECT_EQ(host.Frames[4].at(0).EventType, InputEvent::Type::KeyUp);
  EXPECT_EQ(host.Frames[5].at(0).KeyCode, engine::Key::SelectAll);
}

TEST(PlayScriptTest, ABadLineIsNamedWithWhy) {
  struct Bad {
    const char* text;
    const char* message;
  };
  // Messages are matched as substrings, so only the rows starting with "play.txt:" also check the
  // line number. The limits are exclusive at the far edge: x 720 is refused in a window 720 wide.
  // In the last row x 500 would fit the starting window, but the parser follows the resize and
  // checks against 400x300.
  const Bad bad[] = {
      {"wait 1\njump 3\n", "play.txt:2: unknown step \"jump\""},
      {"wait\n", "play.txt:1: \"wait\" takes one number of frames"},
      {"wait -1\n", "play.txt:1: frame count \"-1\" is not a whole number from 0"},
      {"wait 2x\n", "frame count \"2x\""},
      {"tap 1\n", "\"tap\" takes a point"},
      {"tap 720 10\n", "point 720 10 is outside the 720x1280 window"},
      {"tap -1 10\n", "outside the 720x1280 window"},
      {"tap 1.5 2\n", "is not a point X Y in whole window pixels"},
      {"drag 0 0 10 10 0\n", "frame count \"0\" is not a whole number from 1"},
      {"drag 0 0 10 10\n", "\"drag\" takes two points and a frame count"},
      {"key F13\n", "unknown key \"F13\" (keys: Escape, Left"},
      {"key Left x\n", "repeat count \"x\""},
      {"key Left 1 2\n", "\"key\" takes a key name and, for a held key, its repeats"},
      {"wheel 0\n", "wheel notches \"0\" is not a number other than 0"},
      {"wheel up\n", "wheel notches \"up\""},
      {"wheel 1 5\n", "takes a point as two numbers"},
      {"screenshot\n", "\"screenshot\" takes a file name"},
      {"screenshot a.jpg\n", "must end in .png"},
      {"resize 10 10\n", "is not a window size from 64 to 16384"},
      {"resize 400 300\ntap 500 10\n", "play.txt:2: point 500 10 is outside the 400x300 window"},
  };
  for (const Bad& b : bad) {
    std::string error;
    EXPECT_FALSE(Parse(b.text, &error)) << b.text;
    EXPECT_NE(error.find(b.message), std::string::npos) << b.text << " gave: " << error;
  }
  std::string error;
  EXPECT_FALSE(Parse("wait 1\nscreenshot a.png\n", &error, true));
  EXPECT_NE(error.find("play.txt:2: a screenshot needs a window"), std::string::npos) << error;
  // A script that takes no frames at all is still valid.
  EXPECT_TRUE(Parse("wait 0\n# nothing else\n", &error)) << error;

  EXPECT_FALSE(LoadPlayScript("/nonexistent/play.txt", {}, &error));
  EXPECT_NE(error.find("cannot read script /nonexistent/play.txt"), std::string::npos) << error;
  EXPECT_FALSE(LoadPlayScript("/tmp", {}, &error));
  EXPECT_NE(error.find("/tmp is a directory"), std::string::npos) << error;
}

TEST(PlayScriptTest, TheWindowsOwnQuitAndResizeComeThroughItsMouseDoesNot) {
  engine::HeadlessBackend h;
  engine::ScriptedInput window(h.GetEngine().GetTime());
  ScriptInput input(&window);
  window.Tap({5, 5});
  window.KeyPress(engine::Key::Escape);
  InputEvent resize;
  resize.EventType = InputEvent::Type::ScreenResize;
  window.Push(resize);
  window.Quit();
  InputEvent mine;
  mine.EventType = InputEvent::Type::KeyDown;
  mine.KeyCode = engine::Key::Left;
  input.Push(mine);
  // The input is not set as this engine's source, so the step leaves its events in place for the
  // PollEvents call below.
  h.GetEngine().Step();  // the frame the window's events are due on
  std::vector<InputEvent> out;
  input.PollEvents(out);
  // Five kinds of input went in, but the window's tap and key press are dropped. Its resize and
  // quit come out ahead of the script's own key.
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].EventType, InputEvent::Type::ScreenResize);
  EXPECT_EQ(out[1].EventType, InputEvent::Type::Quit);
  EXPECT_EQ(out[2].KeyCode, engine::Key::Left);
}
