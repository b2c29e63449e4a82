#pragma once
// Feeds the engine's input seam from SDL events: mouse, touch fingers, keys (Escape and the phone's
// back key as Escape, arrows, held keys' repeats, the editing shortcuts), typed text, window resizes, app pause/resume and quit. The window's own keys
// (F11, Alt+Enter: full screen) are the window's and never reach the game.
#include <string>
#include <vector>

#include "engine/core/Input.h"

union SDL_Event;

namespace engine {

class SdlWindow;

class SdlInput : public InputSource {
 public:
  explicit SdlInput(SdlWindow& window) : window(window) {}
  void PollEvents(std::vector<InputEvent>& out) override;
  // One SDL event to zero or more engine events (exposed for tests).
  void Translate(const SDL_Event& e, std::vector<InputEvent>& out) const;
  // For Input::TextInputHook: SDL's text input (and a phone's on-screen keyboard) on or off.
  static void SetTextInput(bool active);
  // For Input::ClipboardGetHook and ClipboardSetHook: the desktop's clipboard.
  static std::string GetClipboard();
  static void SetClipboard(const std::string& text);

 private:
  glm::vec2 ToScreen(float windowX, float windowY) const;
  SdlWindow& window;
};

}  // namespace engine
