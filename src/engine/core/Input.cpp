/*
 * Turns one frame's events into state that game code can read until the next call. What lasts a
 * single frame is cleared first, then known touches are aged, then the events are applied in
 * order, each building on the state left by the one before. Held keys, the held mouse button and
 * resting fingers carry over between frames. The mouse is kept apart from the touch list.
 */
#include "engine/core/Input.h"

#include <algorithm>

namespace engine {

void Input::BeginFrame(const std::vector<InputEvent>& events) {
  mouseDown_ = mouseUp_ = false;
  wheel_ = 0;
  text_.clear();
  std::fill(std::begin(keyDown_), std::end(keyDown_), false);
  std::fill(std::begin(keyUp_), std::end(keyUp_), false);
  std::fill(std::begin(keyPresses_), std::end(keyPresses_), 0);
  // Fingers lifted last frame are gone; the rest stand still until an event says otherwise.
  touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                [](const Touch& t) { return t.Phase == TouchPhase::Ended; }),
                 touches_.end());
  for (Touch& t : touches_) {
    t.Phase = TouchPhase::Stationary;
    t.DeltaPosition = glm::vec2(0.0f);
  }
  // Must follow the loop above, which would turn Ended back into Stationary.
  for (int finger : endNextFrame_)
    for (Touch& t : touches_)
      if (t.FingerId == finger) t.Phase = TouchPhase::Ended;
  endNextFrame_.clear();

  for (const InputEvent& e : events) {
    using T = InputEvent::Type;
    switch (e.EventType) {
      case T::PointerDown:
      case T::PointerMove:
      case T::PointerUp: {
        lastPointer_ = e.Position;
        if (e.FingerId == MOUSE_FINGER) {
          mousePosition_ = e.Position;
          // Only a change of state counts, so a second press without a release sets nothing. A
          // click that starts and finishes within one frame leaves both the down and up flags set
          // and the button not held.
          if (e.EventType == T::PointerDown && !mouseHeld_) {
            mouseHeld_ = true;
            mouseDown_ = true;
          } else if (e.EventType == T::PointerUp && mouseHeld_) {
            mouseHeld_ = false;
            mouseUp_ = true;
          }
          break;
        }
        auto it = std::find_if(touches_.begin(), touches_.end(),
                               [&](const Touch& t) { return t.FingerId == e.FingerId; });
        if (e.EventType == T::PointerDown) {
          if (it == touches_.end()) {
            touches_.push_back(Touch{e.FingerId, e.Position, glm::vec2(0.0f), TouchPhase::Began});
          } else {
            // A repeated press of a finger already listed only moves it; no second touch is added.
            it->Position = e.Position;
          }
        } else if (it != touches_.end()) {
          // Sums over the frame: moves from x 10 to 14 and then to 20 give a delta of 10.
          it->DeltaPosition += e.Position - it->Position;
          it->Position = e.Position;
          if (e.EventType == T::PointerUp) {
            if (it->Phase == TouchPhase::Began)
              endNextFrame_.push_back(it->FingerId);
            else
              it->Phase = TouchPhase::Ended;
          } else if (it->Phase != TouchPhase::Began) {
            // A finger that landed this frame stays Began even if it moved, so readers do not miss
            // its start.
            it->Phase = TouchPhase::Moved;
          }
        }
        break;
      }
      case T::TextInput:
        text_ += e.Text;
        break;
      case T::KeyDown: {
        const int k = static_cast<int>(e.KeyCode);
        // Unknown is 0 and has no state; the upper bound keeps the index inside the arrays.
        if (k <= 0 || k >= KEY_COUNT) break;
        if (!keyHeld_[k]) {
          // A repeat whose first press went by unseen (the window got the focus while held) is
          // a first press.
          keyHeld_[k] = true;
          keyDown_[k] = true;
          ++keyPresses_[k];
        } else if (e.Repeat) {
          // A repeat adds to the count but not to keyDown_: a first press and two repeats in one
          // frame give KeyPresses 3.
          ++keyPresses_[k];
        }
        break;
      }
      case T::KeyUp: {
        const int k = static_cast<int>(e.KeyCode);
        // A release whose press was not seen is dropped.
        if (k > 0 && k < KEY_COUNT && keyHeld_[k]) {
          keyHeld_[k] = false;
          keyUp_[k] = true;
        }
        break;
      }
      case T::Wheel:
        wheel_ += e.WheelDelta;
        wheelPosition_ = e.Position;
        break;
      default:
        break;
    }
  }
}

// Named keys all lie below KEY_COUNT, so the remainder leaves them unchanged. Unknown reads slot
// 0, which is never set.
bool Input::GetKey(Key k) const { return keyHeld_[static_cast<int>(k) % KEY_COUNT]; }
bool Input::GetKeyDown(Key k) const { return keyDown_[static_cast<int>(k) % KEY_COUNT]; }
bool Input::GetKeyUp(Key k) const { return keyUp_[static_cast<int>(k) % KEY_COUNT]; }
int Input::KeyPresses(Key k) const { return keyPresses_[static_cast<int>(k) % KEY_COUNT]; }

}  // namespace engine
