#pragma once
// Input seam. A backend (SDL window, headless script) implements InputSource and hands the engine
// the events of one frame; the engine folds them into the per-frame state game code reads.
//
// Plugging in: derive from InputSource, fill `out` in PollEvents with this frame's events in the
// order they happened, and pass the source to Engine::SetInputSource. Positions are screen pixels
// with x to the right and y UP from the bottom-left corner (flip the window's y). Mouse events use
// finger id MOUSE_FINGER; touches use the platform's finger ids (any value >= 0).
#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

enum class Key {
  Unknown,
  Escape,  // also the phone's back key
  Left,
  Right,
  Up,
  Down,
  Enter,
  Space,
  Backspace,
  Tab,
  Delete,
  Home,
  End,
  // Editing commands, from the platform's own shortcuts (Ctrl+A/C/X/V, Shift+Insert, ...), so a
  // text field need not know which modifier a desktop uses.
  SelectAll,
  Copy,
  Cut,
  Paste,
};

struct InputEvent {
  enum class Type {
    PointerDown,
    PointerMove,
    PointerUp,
    KeyDown,
    KeyUp,
    Quit,
    AppPause,   // app sent to the background
    AppResume,  // back in the foreground
    FocusGained,  // the window has the focus again (the player came back to it)
    FocusLost,
    ScreenResize,
    Wheel,      // mouse wheel turned; Position is where the pointer is
    Redraw,     // the window's picture was lost or uncovered: the next frame must draw
    TextInput,  // text typed (through the platform's input method) or pasted; Text holds it
  };
  Type EventType = Type::PointerMove;
  glm::vec2 Position{0.0f};  // PointerDown/Move/Up
  int FingerId = -1;         // PointerDown/Move/Up
  Key KeyCode = Key::Unknown;
  bool Repeat = false;        // KeyDown: the platform's auto-repeat of a key still held
  int Width = 0, Height = 0;  // ScreenResize
  float WheelDelta = 0;       // Wheel: notches, positive away from the player (scroll up)
  std::string Text{};         // TextInput: UTF-8
};

constexpr int MOUSE_FINGER = -1;

class InputSource {
 public:
  virtual ~InputSource() = default;
  virtual void PollEvents(std::vector<InputEvent>& out) = 0;
};

enum class TouchPhase { Began, Moved, Stationary, Ended };

struct Touch {
  int FingerId = 0;
  glm::vec2 Position{0.0f};
  glm::vec2 DeltaPosition{0.0f};
  TouchPhase Phase = TouchPhase::Began;
};

// What game code reads: the state after this frame's events.
class Input {
 public:
  // Folds one frame's events in; called by the engine at the start of each frame.
  void BeginFrame(const std::vector<InputEvent>& events);

  bool GetMouseButton() const { return mouseHeld_; }
  bool GetMouseButtonDown() const { return mouseDown_; }
  bool GetMouseButtonUp() const { return mouseUp_; }
  glm::vec2 MousePosition() const { return mousePosition_; }

  // Fingers on the screen this frame; a finger lifted this frame is still listed (phase Ended).
  int TouchCount() const { return static_cast<int>(touches_.size()); }
  const Touch& GetTouch(int index) const { return touches_.at(static_cast<size_t>(index)); }

  bool GetKey(Key k) const;
  // The first press only: screens that walk back or open something must not act on every repeat.
  bool GetKeyDown(Key k) const;
  bool GetKeyUp(Key k) const;
  // The first press and the auto-repeats of a held key this frame: for caret moves, deleting and
  // stepping through lists, where holding a key should keep going.
  int KeyPresses(Key k) const;
  bool GetKeyPressed(Key k) const { return KeyPresses(k) > 0; }

  // The clipboard's text; without a backend hook a clipboard of the process's own (tests).
  std::string GetClipboardText() const { return ClipboardGetHook ? ClipboardGetHook() : clipboard_; }
  void SetClipboardText(const std::string& text) {
    if (ClipboardSetHook) ClipboardSetHook(text);
    else clipboard_ = text;
  }
  std::function<std::string()> ClipboardGetHook;
  std::function<void(const std::string&)> ClipboardSetHook;

  // Pointer of the most recent pointer event, mouse or touch; for the interface event system.
  glm::vec2 LastPointerPosition() const { return lastPointer_; }

  // Wheel notches turned this frame (positive away from the player) and where the pointer was.
  float MouseScrollDelta() const { return wheel_; }
  glm::vec2 MouseScrollPosition() const { return wheelPosition_; }

  // Text typed or pasted this frame (UTF-8), in the order it came.
  const std::string& TextTyped() const { return text_; }
  // A text field gained or lost the focus: the backend shows or hides its input method (the
  // on-screen keyboard on a phone). Without a backend hook nothing happens.
  void SetTextInputActive(bool active) {
    if (TextInputHook) TextInputHook(active);
  }
  std::function<void(bool)> TextInputHook;

 private:
  static constexpr int KEY_COUNT = 32;
  static_assert(static_cast<int>(Key::Paste) < KEY_COUNT);
  bool mouseHeld_ = false, mouseDown_ = false, mouseUp_ = false;
  glm::vec2 mousePosition_{0.0f};
  glm::vec2 lastPointer_{0.0f};
  float wheel_ = 0;
  glm::vec2 wheelPosition_{0.0f};
  std::string text_;
  std::vector<Touch> touches_;
  // Fingers that went down and up within one frame: they show as Began this frame and Ended the
  // next, so a quick tap is never lost.
  std::vector<int> endNextFrame_;
  bool keyHeld_[KEY_COUNT] = {};
  bool keyDown_[KEY_COUNT] = {};
  bool keyUp_[KEY_COUNT] = {};
  int keyPresses_[KEY_COUNT] = {};
  std::string clipboard_;
};

}  // namespace engine
