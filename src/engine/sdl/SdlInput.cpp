/*
 * Drains SDL's event queue into the engine's own input events. PollEvents offers each event to the
 * window first and passes on to Translate only what the window did not claim, so the full-screen
 * keys stop there. Translate appends to the caller's list and does not clear it. Pointer positions
 * leave here in drawable pixels with y up, whether they come from a mouse in window points or from
 * a finger in fractions of the window.
 */
#include "engine/sdl/SdlInput.h"

#include <SDL2/SDL.h>

#include "engine/sdl/SdlWindow.h"

namespace engine {

namespace {

// Keys without an entry, letters among them, come out as Unknown, which Translate drops unless a
// shortcut gives them a meaning.
Key MapKey(SDL_Keycode k) {
  switch (k) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return Key::Escape;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Enter;
    case SDLK_SPACE: return Key::Space;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    default: return Key::Unknown;
  }
}

}  // namespace

glm::vec2 SdlInput::ToScreen(float wx, float wy) const {
  // Window points to drawable pixels, then y up from the bottom.
  glm::ivec2 ws = window.WindowSize();
  glm::ivec2 ds = window.DrawableSize();
  // The two sizes differ on high-density screens: with an 800 × 600 window over 1600 × 1200
  // pixels, (50, 100) becomes (100, 1000). A window size of zero falls back to a scale of 1 to
  // avoid dividing by it.
  float sx = ws.x > 0 ? static_cast<float>(ds.x) / ws.x : 1.0f;
  float sy = ws.y > 0 ? static_cast<float>(ds.y) / ws.y : 1.0f;
  return {wx * sx, static_cast<float>(ds.y) - wy * sy};
}

void SdlInput::Translate(const SDL_Event& e, std::vector<InputEvent>& out) const {
  InputEvent ev;
  switch (e.type) {
    case SDL_QUIT:
      ev.EventType = InputEvent::Type::Quit;
      out.push_back(ev);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Touches also arrive as emulated mouse events; the finger events carry them already.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      ev.EventType = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::PointerDown : InputEvent::Type::PointerUp;
      ev.Position = ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      ev.FingerId = MOUSE_FINGER;
      out.push_back(ev);
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      ev.EventType = InputEvent::Type::PointerMove;
      ev.Position = ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      ev.FingerId = MOUSE_FINGER;
      out.push_back(ev);
      break;
    case SDL_MOUSEWHEEL: {
      // A purely sideways turn has y at 0 and is dropped.
      if (e.wheel.which == SDL_TOUCH_MOUSEID || e.wheel.y == 0) break;
      ev.EventType = InputEvent::Type::Wheel;
      // SDL marks the event as flipped when natural scrolling has reversed its sign; negating it
      // gives the same direction under either setting.
      ev.WheelDelta = static_cast<float>(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
      int mx = 0, my = 0;
      // The position comes from the current mouse state, in window points like that of the button
      // events.
      SDL_GetMouseState(&mx, &my);
      ev.Position = ToScreen(static_cast<float>(mx), static_cast<float>(my));
      ev.FingerId = MOUSE_FINGER;
      out.push_back(ev);
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      ev.EventType = e.type == SDL_FINGERDOWN   ? InputEvent::Type::PointerDown
                     : e.type == SDL_FINGERUP ? InputEvent::Type::PointerUp
                                              : InputEvent::Type::PointerMove;
      glm::ivec2 ds = window.DrawableSize();
      // Finger coordinates run from 0 to 1 with y down, so they scale straight to the drawable: y
      // 0.25 on 800 rows becomes 600.
      ev.Position = {e.tfinger.x * ds.x, (1.0f - e.tfinger.y) * ds.y};
      // Finger ids are 64-bit in SDL; the engine keeps them as non-negative ints.
      ev.FingerId = static_cast<int>(static_cast<uint64_t>(e.tfinger.fingerId) & 0x7fffffff);
      out.push_back(ev);
      break;
    }
    case SDL_TEXTINPUT:
      ev.EventType = InputEvent::Type::TextInput;
      ev.Text = e.text.text;
      out.push_back(ev);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      Key k = MapKey(e.key.keysym.sym);
      // The editing shortcuts: Ctrl (Cmd on a Mac) with A, C, X, V, and the older Insert ones.
      const Uint16 mod = e.key.keysym.mod;
      const bool ctrl = (mod & (KMOD_CTRL | KMOD_GUI)) != 0, shift = (mod & KMOD_SHIFT) != 0;
      // Runs after MapKey so that shortcuts replace its answer: Ctrl+A turns Unknown into
      // SelectAll, while a plain A stays Unknown and ends at the check below; its letter comes
      // through SDL_TEXTINPUT while text input is on. With Insert, Shift is tested before Ctrl, so
      // holding both pastes.
      switch (e.key.keysym.sym) {
        case SDLK_a: if (ctrl) k = Key::SelectAll; break;
        case SDLK_c: if (ctrl) k = Key::Copy; break;
        case SDLK_x: if (ctrl) k = Key::Cut; break;
        case SDLK_v: if (ctrl) k = Key::Paste; break;
        case SDLK_INSERT: k = shift ? Key::Paste : ctrl ? Key::Copy : Key::Unknown; break;
        case SDLK_DELETE: if (shift) k = Key::Cut; break;
        default: break;
      }
      if (k == Key::Unknown) break;
      ev.EventType = e.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
      ev.KeyCode = k;
      ev.Repeat = e.type == SDL_KEYDOWN && e.key.repeat != 0;
      out.push_back(ev);
      break;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        glm::ivec2 ds = window.DrawableSize();
        ev.EventType = InputEvent::Type::ScreenResize;
        ev.Width = ds.x;
        ev.Height = ds.y;
        out.push_back(ev);
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        ev.EventType = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ? InputEvent::Type::FocusGained
                                                                      : InputEvent::Type::FocusLost;
        out.push_back(ev);
      } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
                 e.window.event == SDL_WINDOWEVENT_RESTORED) {
        // The picture on screen may be stale or lost after these, even though nothing in the game
        // has changed.
        ev.EventType = InputEvent::Type::Redraw;
        out.push_back(ev);
      }
      break;
    // Pausing uses the notice sent before the switch, resuming the one sent after it.
    case SDL_APP_WILLENTERBACKGROUND:
      ev.EventType = InputEvent::Type::AppPause;
      out.push_back(ev);
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      ev.EventType = InputEvent::Type::AppResume;
      out.push_back(ev);
      break;
    default:
      break;
  }
}

void SdlInput::SetTextInput(bool active) {
  if (active) {
    SDL_StartTextInput();
  } else {
    SDL_StopTextInput();
  }
}

std::string SdlInput::GetClipboard() {
  if (!SDL_HasClipboardText()) return {};
  char* clip = SDL_GetClipboardText();
  // A null result must not reach std::string, so it becomes empty text. The buffer belongs to the
  // caller and goes back through SDL_free once it has been copied.
  std::string text = clip ? clip : "";
  SDL_free(clip);
  return text;
}

void SdlInput::SetClipboard(const std::string& text) { SDL_SetClipboardText(text.c_str()); }

void SdlInput::PollEvents(std::vector<InputEvent>& out) {
  SDL_Event e;
  while (SDL_PollEvent(&e))
    if (!window.HandleEvent(e)) Translate(e, out);
}

}  // namespace engine
