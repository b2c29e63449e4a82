/*
 * Drives an engine by hand with scripted input. The ScriptedInput helpers turn gestures into
 * events stamped with frame numbers and pass them through At, which keeps one queue sorted by
 * frame. PollEvents then hands over the events that are due by the engine's own frame counter. An
 * event has to be queued before the step that should see it.
 */
#include "engine/headless/HeadlessBackend.h"

#include <algorithm>

namespace engine {

void ScriptedInput::At(uint64_t frame, InputEvent e) {
  // Zero means "next frame": with FrameCount at 7 the event is stamped 8.
  if (frame == 0) frame = NextFrameNumber();
  // Keep the queue ordered by frame; events of one frame keep their order.
  auto it = std::upper_bound(queue_.begin(), queue_.end(), frame,
                             [](uint64_t f, const Timed& t) { return f < t.Frame; });
  queue_.insert(it, Timed{frame, e});
}

namespace {
InputEvent Pointer(InputEvent::Type type, glm::vec2 p, int finger) {
  InputEvent e;
  e.EventType = type;
  e.Position = p;
  e.FingerId = finger;
  return e;
}
InputEvent KeyEvent(InputEvent::Type type, Key k) {
  InputEvent e;
  e.EventType = type;
  e.KeyCode = k;
  return e;
}
}  // namespace

void ScriptedInput::PointerDown(glm::vec2 p, int finger, uint64_t frame) {
  At(frame, Pointer(InputEvent::Type::PointerDown, p, finger));
}
void ScriptedInput::PointerMove(glm::vec2 p, int finger, uint64_t frame) {
  At(frame, Pointer(InputEvent::Type::PointerMove, p, finger));
}
void ScriptedInput::PointerUp(glm::vec2 p, int finger, uint64_t frame) {
  At(frame, Pointer(InputEvent::Type::PointerUp, p, finger));
}
void ScriptedInput::KeyDown(Key k, uint64_t frame) { At(frame, KeyEvent(InputEvent::Type::KeyDown, k)); }
void ScriptedInput::KeyUp(Key k, uint64_t frame) { At(frame, KeyEvent(InputEvent::Type::KeyUp, k)); }

void ScriptedInput::KeyRepeat(Key k, uint64_t frame) {
  InputEvent e = KeyEvent(InputEvent::Type::KeyDown, k);
  // A repeat is a KeyDown like the first press; only this flag tells them apart.
  e.Repeat = true;
  At(frame, e);
}

void ScriptedInput::KeyHold(Key k, int repeats) {
  const uint64_t f = NextFrameNumber();
  KeyDown(k, f);
  // With FrameCount 10 and three repeats: down on 11, repeats on 12 to 14, up on 15.
  for (int i = 1; i <= repeats; ++i) KeyRepeat(k, f + static_cast<uint64_t>(i));
  KeyUp(k, f + static_cast<uint64_t>(repeats) + 1);
}

void ScriptedInput::Tap(glm::vec2 p, int finger) {
  const uint64_t f = NextFrameNumber();
  PointerDown(p, finger, f);
  PointerUp(p, finger, f + 1);
}

void ScriptedInput::KeyPress(Key k) {
  const uint64_t f = NextFrameNumber();
  KeyDown(k, f);
  KeyUp(k, f + 1);
}

void ScriptedInput::Type(const std::string& text, uint64_t frame) {
  InputEvent e;
  e.EventType = InputEvent::Type::TextInput;
  e.Text = text;
  At(frame, e);
}

void ScriptedInput::Drag(glm::vec2 from, glm::vec2 to, int steps, int finger) {
  const uint64_t f = NextFrameNumber();
  // At least one move is needed, or the division below would be by zero.
  steps = std::max(1, steps);
  PointerDown(from, finger, f);
  for (int i = 1; i <= steps; ++i) {
    // Runs from 1/steps to 1, so the last move is already at `to` before the release. Five steps
    // give 0.2, 0.4, 0.6, 0.8 and 1.
    const float t = float(i) / float(steps);
    PointerMove(from + (to - from) * t, finger, f + uint64_t(i));
  }
  PointerUp(to, finger, f + uint64_t(steps) + 1);
}

void ScriptedInput::Quit() {
  InputEvent e;
  e.EventType = InputEvent::Type::Quit;
  Push(e);
}

void ScriptedInput::PollEvents(std::vector<InputEvent>& out) {
  const uint64_t frame = time_.FrameCount;  // the engine has already begun this frame
  // Less-or-equal also delivers events stamped for a frame that has already passed.
  while (!queue_.empty() && queue_.front().Frame <= frame) {
    out.push_back(queue_.front().Event);
    queue_.pop_front();
  }
}

// input_ keeps a reference to the engine's time, so engine_ must stay declared before it.
HeadlessBackend::HeadlessBackend(int width, int height, double frameTime)
    : engine_(EngineConfig{frameTime, width, height}), input_(engine_.GetTime()) {
  engine_.SetInputSource(&input_);
  engine_.SetRenderer(&renderer_);
}

void HeadlessBackend::Step(int frames) {
  for (int i = 0; i < frames; ++i) engine_.Step();
}

void HeadlessBackend::StepSeconds(double seconds) {
  // The small slack absorbs rounding in the summed time, which could otherwise cost one extra
  // step.
  const double end = engine_.GetTime().Time + seconds - 1e-9;
  while (engine_.GetTime().Time < end) engine_.Step();
}

}  // namespace engine
