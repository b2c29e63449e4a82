/*
 * Feeds hand-made SDL events to SdlInput and checks the engine events that come out. The first
 * test calls Translate directly, which appends to the list it is given, so the list is cleared
 * between the groups. The second pushes events into SDL's own queue and lets PollEvents collect
 * them, because there the effect on the window counts as well. Both use the shared window, whose
 * drawable size scales the positions.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include <SDL2/SDL.h>

#include <vector>

#include "GlContext.h"
#include "engine/sdl/SdlInput.h"

using namespace engine;

TEST(SdlInputTest, MouseTouchKeysAndWindowEventsBecomeEngineEvents) {
  REQUIRE_GL();
  SdlWindow& window = *jamgrid_test::GlContext::Shared().Window;
  SdlInput input(window);
  const glm::ivec2 size = window.DrawableSize();
  std::vector<InputEvent> out;

  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.which = 0;
  e.button.x = 10;
  e.button.y = 0;
  input.Translate(e, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].EventType, InputEvent::Type::PointerDown);
  EXPECT_EQ(out[0].FingerId, MOUSE_FINGER);
  EXPECT_FLOAT_EQ(out[0].Position.y, static_cast<float>(size.y)) << "y counts up from the bottom";

  // A touch also arrives as an emulated mouse press; only the finger event counts.
  out.clear();
  e.button.which = SDL_TOUCH_MOUSEID;
  input.Translate(e, out);
  EXPECT_TRUE(out.empty());
  SDL_Event f{};
  f.type = SDL_FINGERMOTION;
  f.tfinger.fingerId = 7;
  f.tfinger.x = 0.25f;
  // Finger positions are fractions of the window measured from its top, so 0.75 down becomes 1 -
  // 0.75 = 0.25 of the height up from the bottom.
  f.tfinger.y = 0.75f;
  input.Translate(f, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].EventType, InputEvent::Type::PointerMove);
  EXPECT_EQ(out[0].FingerId, 7);
  EXPECT_FLOAT_EQ(out[0].Position.x, 0.25f * size.x);
  EXPECT_FLOAT_EQ(out[0].Position.y, 0.25f * size.y);

  out.clear();
  SDL_Event k{};
  k.type = SDL_KEYDOWN;
  for (SDL_Keycode code : {SDLK_ESCAPE, SDLK_AC_BACK, SDLK_LEFT, SDLK_UP}) {
    k.key.keysym.sym = code;
    input.Translate(k, out);
  }
  k.key.repeat = 1;
  input.Translate(k, out);  // held keys repeat nothing
  k.key.repeat = 0;
  k.key.keysym.sym = SDLK_F13;
  input.Translate(k, out);  // keys the game does not use are dropped
  // Six key events went in; the repeat and the unused key left nothing behind.
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].KeyCode, Key::Escape);
  EXPECT_EQ(out[1].KeyCode, Key::Escape) << "the phone's back key is Escape";
  EXPECT_EQ(out[2].KeyCode, Key::Left);
  EXPECT_EQ(out[3].KeyCode, Key::Up);

  // The wheel: notches away from the player are positive, flipped wheels are turned back.
  out.clear();
  SDL_Event m{};
  m.type = SDL_MOUSEWHEEL;
  m.wheel.y = -2;
  input.Translate(m, out);
  m.wheel.y = 1;
  // A flipped wheel reports the opposite sign, so its 1 must come out as -1.
  m.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  input.Translate(m, out);
  m.wheel.y = 0;
  m.wheel.x = 3;  // sideways only: nothing the lists use
  input.Translate(m, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].EventType, InputEvent::Type::Wheel);
  EXPECT_FLOAT_EQ(out[0].WheelDelta, -2.0f);
  EXPECT_FLOAT_EQ(out[1].WheelDelta, -1.0f);

  // Typed text as it is; Ctrl+V pastes the clipboard's text the same way.
  out.clear();
  SDL_Event t{};
  t.type = SDL_TEXTINPUT;
  std::snprintf(t.text.text, sizeof t.text.text, "%s", "a\xC3\xA9");
  input.Translate(t, out);
  ASSERT_EQ(SDL_SetClipboardText("ABCD-2345"), 0) << SDL_GetError();
  SDL_Event v{};
  v.type = SDL_KEYDOWN;
  v.key.keysym.sym = SDLK_v;
  v.key.keysym.mod = KMOD_LCTRL;
  input.Translate(v, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].EventType, InputEvent::Type::TextInput);
  EXPECT_EQ(out[0].Text, "a\xC3\xA9");
  EXPECT_EQ(out[1].EventType, InputEvent::Type::TextInput);
  EXPECT_EQ(out[1].Text, "ABCD-2345");

  out.clear();
  SDL_Event w{};
  w.type = SDL_APP_WILLENTERBACKGROUND;
  input.Translate(w, out);
  w.type = SDL_QUIT;
  input.Translate(w, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].EventType, InputEvent::Type::AppPause);
  EXPECT_EQ(out[1].EventType, InputEvent::Type::Quit);
}

TEST(SdlInputTest, F11AndAltEnterToggleFullScreenAndNeverReachTheGame) {
  REQUIRE_GL();
  SdlWindow& window = *jamgrid_test::GlContext::Shared().Window;
  SdlInput input(window);
  std::vector<InputEvent> out;
  // The window is shared with other tests, and events left in the queue would be mixed with the
  // presses below.
  input.PollEvents(out);  // whatever the window had queued
  // Queues a press and its release, as a real key would give; nothing is handled until PollEvents
  // runs.
  auto press = [](SDL_Keycode key, Uint16 mod) {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
      SDL_Event e{};
      e.type = type;
      e.key.keysym.sym = key;
      e.key.keysym.mod = mod;
      SDL_PushEvent(&e);
    }
  };
  // The checks are relative to this state, and the two toggles together leave the shared window as
  // it was found.
  const bool before = window.IsFullscreen();
  press(SDLK_F11, KMOD_NONE);
  out.clear();
  input.PollEvents(out);
  EXPECT_EQ(window.IsFullscreen(), !before);
  press(SDLK_RETURN, KMOD_LALT);
  press(SDLK_RETURN, KMOD_NONE);  // a plain Enter is the game's
  out.clear();
  input.PollEvents(out);
  EXPECT_EQ(window.IsFullscreen(), before) << "Alt+Enter turned it back";
  int enters = 0;
  // Counts presses only, not releases. Two Enters were queued, so a count of 1 shows that the one
  // held with Alt was kept from the game.
  for (const InputEvent& e : out) enters += e.EventType == InputEvent::Type::KeyDown && e.KeyCode == Key::Enter;
  EXPECT_EQ(enters, 1);
}
