/*
 * Feeds SDL events to the input layer and checks the engine events that come out, then checks how
 * a window treats its size, position and full screen state. The first test hands hand-built events
 * straight to Translate, which appends to a list and appends nothing for input the game does not
 * use. The second goes through SDL's own queue and PollEvents, because full screen keys act on the
 * window instead of reaching the list. These two share one window with other tests, so full screen
 * must be switched back; the last test opens its own.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include <SDL2/SDL.h>

#include <tuple>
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
  // SDL counts y down from the top and the engine up from the bottom, so y = 0 becomes the full
  // drawable height.
  EXPECT_FLOAT_EQ(out[0].Position.y, static_cast<float>(size.y)) << "y counts up from the bottom";

  // A touch also arrives as an emulated mouse press; only the finger event counts.
  out.clear();
  // The rest of the event is still the left press that was accepted above, so the source alone
  // decides that it is dropped.
  e.button.which = SDL_TOUCH_MOUSEID;
  input.Translate(e, out);
  EXPECT_TRUE(out.empty());
  SDL_Event f{};
  f.type = SDL_FINGERMOTION;
  f.tfinger.fingerId = 7;
  f.tfinger.x = 0.25f;
  f.tfinger.y = 0.75f;
  input.Translate(f, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].EventType, InputEvent::Type::PointerMove);
  EXPECT_EQ(out[0].FingerId, 7);
  // SDL gives finger positions as fractions of the window, which are scaled to drawable pixels.
  // The y fraction is also turned over: 0.75 from the top is 0.25 from the bottom.
  EXPECT_FLOAT_EQ(out[0].Position.x, 0.25f * size.x);
  EXPECT_FLOAT_EQ(out[0].Position.y, 0.25f * size.y);

  out.clear();
  SDL_Event k{};
  k.type = SDL_KEYDOWN;
  for (SDL_Keycode code : {SDLK_ESCAPE, SDLK_AC_BACK, SDLK_LEFT, SDLK_UP}) {
    k.key.keysym.sym = code;
    input.Translate(k, out);
  }
  // The key code is still SDLK_UP from the end of the loop, so this is a repeat of Up.
  k.key.repeat = 1;
  input.Translate(k, out);  // a held key's repeat
  k.key.repeat = 0;
  k.key.keysym.sym = SDLK_F13;
  input.Translate(k, out);  // keys the game does not use are dropped
  // Four presses and one repeat; F13 adds nothing.
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[0].KeyCode, Key::Escape);
  EXPECT_EQ(out[1].KeyCode, Key::Escape) << "the phone's back key is Escape";
  EXPECT_EQ(out[2].KeyCode, Key::Left);
  EXPECT_EQ(out[3].KeyCode, Key::Up);
  EXPECT_FALSE(out[3].Repeat);
  EXPECT_EQ(out[4].KeyCode, Key::Up);
  EXPECT_TRUE(out[4].Repeat);

  // The editing shortcuts; a plain letter is typed text, not a key.
  out.clear();
  // The same key gives different results depending on its modifier: Delete alone deletes, while
  // with Shift it cuts. Left and right Ctrl and the GUI key are all covered.
  const std::tuple<SDL_Keycode, Uint16, Key> shortcuts[] = {
      {SDLK_a, KMOD_LCTRL, Key::SelectAll}, {SDLK_c, KMOD_RCTRL, Key::Copy},   {SDLK_x, KMOD_LCTRL, Key::Cut},
      {SDLK_v, KMOD_LCTRL, Key::Paste},     {SDLK_v, KMOD_LGUI, Key::Paste},    {SDLK_INSERT, KMOD_LSHIFT, Key::Paste},
      {SDLK_INSERT, KMOD_LCTRL, Key::Copy}, {SDLK_DELETE, KMOD_LSHIFT, Key::Cut}, {SDLK_DELETE, KMOD_NONE, Key::Delete},
      {SDLK_a, KMOD_NONE, Key::Unknown},
  };
  for (const auto& [code, mod, want] : shortcuts) {
    out.clear();
    SDL_Event s{};
    s.type = SDL_KEYDOWN;
    s.key.keysym.sym = code;
    s.key.keysym.mod = mod;
    input.Translate(s, out);
    // In this table Unknown stands for no event at all, not for an event carrying that key.
    if (want == Key::Unknown) {
      EXPECT_TRUE(out.empty()) << SDL_GetKeyName(code);
    } else {
      ASSERT_EQ(out.size(), 1u) << SDL_GetKeyName(code);
      EXPECT_EQ(out[0].KeyCode, want) << SDL_GetKeyName(code) << " " << mod;
    }
  }

  // The wheel: notches away from the player are positive, flipped wheels are turned back.
  out.clear();
  SDL_Event m{};
  m.type = SDL_MOUSEWHEEL;
  m.wheel.y = -2;
  input.Translate(m, out);
  m.wheel.y = 1;
  m.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  // A flipped wheel reports the opposite sign, so 1 has to come out as -1.
  input.Translate(m, out);
  m.wheel.y = 0;
  m.wheel.x = 3;  // sideways only: nothing the lists use
  input.Translate(m, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].EventType, InputEvent::Type::Wheel);
  EXPECT_FLOAT_EQ(out[0].WheelDelta, -2.0f);
  EXPECT_FLOAT_EQ(out[1].WheelDelta, -1.0f);

  // Typed text as it is; the clipboard is the desktop's.
  out.clear();
  SDL_Event t{};
  t.type = SDL_TEXTINPUT;
  // The text field of an SDL event is a fixed array, so the string is copied in with a bound. The
  // two bytes after the letter are one UTF-8 character and must come through unchanged.
  std::snprintf(t.text.text, sizeof t.text.text, "%s", "a\xC3\xA9");
  input.Translate(t, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].EventType, InputEvent::Type::TextInput);
  EXPECT_EQ(out[0].Text, "a\xC3\xA9");
  SdlInput::SetClipboard("ABCD-2345");
  EXPECT_EQ(SdlInput::GetClipboard(), "ABCD-2345");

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
  input.PollEvents(out);  // whatever the window had queued
  // Queues a key's press and release, as a real keyboard would. Nothing is handled until
  // PollEvents runs.
  auto press = [](SDL_Keycode key, Uint16 mod) {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
      SDL_Event e{};
      e.type = type;
      e.key.keysym.sym = key;
      e.key.keysym.mod = mod;
      SDL_PushEvent(&e);
    }
  };
  const bool before = window.IsFullscreen();
  press(SDLK_F11, KMOD_NONE);
  out.clear();
  input.PollEvents(out);
  // Compared with the state at the start, so the test works whether or not the shared window was
  // full screen.
  EXPECT_EQ(window.IsFullscreen(), !before);
  press(SDLK_RETURN, KMOD_LALT);
  press(SDLK_RETURN, KMOD_NONE);  // a plain Enter is the game's
  out.clear();
  input.PollEvents(out);
  EXPECT_EQ(window.IsFullscreen(), before) << "Alt+Enter turned it back";
  int enters = 0;
  // Of the two Return presses only the plain one may arrive. Key releases are left out by the
  // KeyDown test.
  for (const InputEvent& e : out) enters += e.EventType == InputEvent::Type::KeyDown && e.KeyCode == Key::Enter;
  EXPECT_EQ(enters, 1);
}

TEST(SdlWindowTest, AWindowKeepsTheSmallestSizeAndFollowsItsMoves) {
  REQUIRE_GL();  // a display to open windows on
  engine::WindowOptions o;
  o.Width = 100;
  o.Height = 100;
  o.MinWidth = 360;
  o.MinHeight = 640;
  o.HasPosition = true;
  o.X = 40;
  o.Y = 30;
  o.VSync = false;
  std::string error;
  auto window = engine::SdlWindow::Create(o, &error);
  ASSERT_TRUE(window) << error;
  EXPECT_EQ(window->WindowSize(), glm::ivec2(360, 640)) << "asked smaller, opened at the smallest";
  SDL_SetWindowSize(window->Handle(), 120, 90);
  EXPECT_EQ(window->WindowSize(), glm::ivec2(360, 640)) << "and cannot be shrunk below it";
  SDL_SetWindowSize(window->Handle(), 400, 700);
  SdlInput input(*window);
  std::vector<InputEvent> out;
  // A move (by the player or another program) reaches the window's remembered placement.
  SDL_SetWindowPosition(window->Handle(), 70, 60);
  // The window system may report a move late, so events are polled until it arrives, for at most
  // 50 waits of 10 ms, about half a second.
  for (int i = 0; i < 50 && window->Placement().Normal.X != 70; ++i) {
    input.PollEvents(out);
    SDL_Delay(10);
  }
  const WindowPlacement p = window->Placement();
  // Holds the new size as well as the new position, although the loop waited for the position
  // alone.
  EXPECT_EQ(p.Normal, (WindowRect{70, 60, 400, 700}));
  EXPECT_FALSE(p.Fullscreen);
}
