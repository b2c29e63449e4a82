#pragma once
// Headless backend: no window, a fixed frame time, scripted input, the null renderer.
// Tests and whole-game flows build a scene on it and step frames:
//
//   HeadlessBackend h;                     // 1080 x 1920, 60 frames per second
//   h.GetEngine().RegisterScene("Game", BuildGame);
//   h.GetEngine().LoadScene("Game");
//   h.Input().Tap({540, 960});             // pressed on the next frame, released on the one after
//   h.Step(10);
#include <glm/glm.hpp>

#include <deque>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Input.h"

namespace engine {

// Input events handed out at given frame numbers.
class ScriptedInput : public InputSource {
 public:
  explicit ScriptedInput(const TimeState& time) : time_(time) {}

  // Queues an event for frame `frame` (0 or omitted: the next frame to run).
  void At(uint64_t frame, InputEvent e);
  void Push(InputEvent e) { At(0, e); }

  void PointerDown(glm::vec2 p, int finger = MOUSE_FINGER, uint64_t frame = 0);
  void PointerMove(glm::vec2 p, int finger = MOUSE_FINGER, uint64_t frame = 0);
  void PointerUp(glm::vec2 p, int finger = MOUSE_FINGER, uint64_t frame = 0);
  void KeyDown(Key k, uint64_t frame = 0);
  void KeyUp(Key k, uint64_t frame = 0);
  // The platform's auto-repeat of a held key (after KeyDown, before KeyUp).
  void KeyRepeat(Key k, uint64_t frame = 0);
  // Down on the next frame, then `repeats` auto-repeats one a frame, then up.
  void KeyHold(Key k, int repeats);
  // Down on the next frame, up on the frame after.
  void Tap(glm::vec2 p, int finger = MOUSE_FINGER);
  void KeyPress(Key k);
  // Text typed (or pasted) on the next frame, all at once.
  void Type(const std::string& text, uint64_t frame = 0);
  // Down on the next frame, then `steps` moves one frame apart to `to`, then up one frame later.
  void Drag(glm::vec2 from, glm::vec2 to, int steps = 5, int finger = MOUSE_FINGER);
  void Quit();

  size_t Pending() const { return queue_.size(); }
  void PollEvents(std::vector<InputEvent>& out) override;

 private:
  struct Timed {
    uint64_t Frame;
    InputEvent Event;
  };
  uint64_t NextFrameNumber() const { return time_.FrameCount + 1; }
  const TimeState& time_;
  std::deque<Timed> queue_;
};

class HeadlessBackend {
 public:
  explicit HeadlessBackend(int width = 1080, int height = 1920, double frameTime = 1.0 / 60);

  Engine& GetEngine() { return engine_; }
  Scene& GetScene() { return engine_.GetScene(); }
  ScriptedInput& Input() { return input_; }
  NullRenderer& Renderer() { return renderer_; }

  void Step(int frames = 1);
  // Steps until `seconds` of game time have passed.
  void StepSeconds(double seconds);
  // Steps until pred holds (checked after each frame) or maxFrames ran; true when it held.
  template <class P>
  bool StepUntil(P pred, int maxFrames = 10000) {
    for (int i = 0; i < maxFrames; ++i) {
      if (pred()) return true;
      engine_.Step();
    }
    return pred();
  }

 private:
  Engine engine_;
  ScriptedInput input_;
  NullRenderer renderer_;
};

}  // namespace engine
