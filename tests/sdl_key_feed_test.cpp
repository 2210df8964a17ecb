// The keys that the input context gets from SDL's key events where there are no X key events:
// X keycodes (evdev + 8), the keysym the layout gives with the event's own modifiers, and the
// X modifier state.
#include "platform/linux/keys/sdl_key_feed.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace {

// Zero-initialised, so keysym.sym and the other fields stay 0: the conversion can pass only by
// working from the scancode, the modifiers and the event type.
SDL_KeyboardEvent KeyEvent(SDL_Scancode scancode, Uint16 mod, bool release = false) {
  SDL_KeyboardEvent event{};
  event.type = release ? SDL_KEYUP : SDL_KEYDOWN;
  event.keysym.scancode = scancode;
  event.keysym.mod = mod;
  return event;
}

class SdlKeyFeedTest : public ::testing::Test {
 protected:
  // Runs once, before the suite's first test, so the names are in the environment before any call
  // that could compile the layout. Setting them in a single test would come too late for a layout
  // already compiled.
  static void SetUpTestSuite() {
    // The layout is compiled once, from these names.
    setenv("XKB_DEFAULT_RULES", "evdev", 1);
    setenv("XKB_DEFAULT_MODEL", "pc105", 1);
    setenv("XKB_DEFAULT_LAYOUT", "us", 1);
    // A variant or option from the tester's own session, such as one that swaps Ctrl and Caps
    // Lock, would change the expected keysyms.
    unsetenv("XKB_DEFAULT_VARIANT");
    unsetenv("XKB_DEFAULT_OPTIONS");
  }
};

TEST_F(SdlKeyFeedTest, KeysAsTheInputMethodKnowsThem) {
  struct Case {
    SDL_Scancode scancode;
    Uint16 mod;
    // keycode is the evdev code plus 8: A is 30, so 38. state adds up X modifier bits: Shift 1,
    // Lock 2, Control 4, Mod1 (Alt) 8, Mod2 (Num Lock) 16, Mod4 (the GUI key) 64. Left and right
    // Shift give the same bit.
    unsigned keycode, keysym, state;
  } cases[] = {
      {SDL_SCANCODE_A, KMOD_NONE, 38, XKB_KEY_a, 0},
      {SDL_SCANCODE_A, KMOD_LSHIFT, 38, XKB_KEY_A, 1},
      {SDL_SCANCODE_A, KMOD_CAPS, 38, XKB_KEY_A, 2},
      {SDL_SCANCODE_J, KMOD_LCTRL, 44, XKB_KEY_j, 4},
      {SDL_SCANCODE_1, KMOD_NONE, 10, XKB_KEY_1, 0},
      {SDL_SCANCODE_1, KMOD_RSHIFT, 10, XKB_KEY_exclam, 1},
      {SDL_SCANCODE_SPACE, KMOD_NONE, 65, XKB_KEY_space, 0},
      {SDL_SCANCODE_RETURN, KMOD_NONE, 36, XKB_KEY_Return, 0},
      {SDL_SCANCODE_ESCAPE, KMOD_NONE, 9, XKB_KEY_Escape, 0},
      {SDL_SCANCODE_BACKSPACE, KMOD_NONE, 22, XKB_KEY_BackSpace, 0},
      {SDL_SCANCODE_LEFT, KMOD_LSHIFT, 113, XKB_KEY_Left, 1},
      {SDL_SCANCODE_RIGHT, KMOD_NONE, 114, XKB_KEY_Right, 0},
      {SDL_SCANCODE_DOWN, KMOD_NONE, 116, XKB_KEY_Down, 0},
      {SDL_SCANCODE_PAGEDOWN, KMOD_NONE, 117, XKB_KEY_Next, 0},
      {SDL_SCANCODE_F10, KMOD_NONE, 76, XKB_KEY_F10, 0},
      {SDL_SCANCODE_KP_1, KMOD_NUM, 87, XKB_KEY_KP_1, 16},
      {SDL_SCANCODE_KP_ENTER, KMOD_NONE, 104, XKB_KEY_KP_Enter, 0},
      {SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, 50, XKB_KEY_Shift_L, 1},
      {SDL_SCANCODE_A, KMOD_LALT, 38, XKB_KEY_a, 8},
      {SDL_SCANCODE_A, KMOD_LGUI, 38, XKB_KEY_a, 64},
  };
  for (const Case& c : cases) {
    platform::input_context::Key key;
    // An assertion, since key is declared without values and the checks below read it.
    ASSERT_TRUE(platform::backend::KeyFromSdlEvent(KeyEvent(c.scancode, c.mod), &key))
        << SDL_GetScancodeName(c.scancode);
    EXPECT_EQ(key.keycode, c.keycode) << SDL_GetScancodeName(c.scancode);
    // Shift and Caps Lock change the keysym, while Ctrl, Alt and the GUI key show up only in
    // state: Ctrl+J stays XKB_KEY_j with state 4.
    EXPECT_EQ(key.keysym, c.keysym) << SDL_GetScancodeName(c.scancode) << " mod " << c.mod;
    EXPECT_EQ(key.state, c.state) << SDL_GetScancodeName(c.scancode) << " mod " << c.mod;
    EXPECT_FALSE(key.release);
  }
}

TEST_F(SdlKeyFeedTest, ReleasesAndKeysWithoutCode) {
  platform::input_context::Key key;
  ASSERT_TRUE(platform::backend::KeyFromSdlEvent(KeyEvent(SDL_SCANCODE_B, 0, true), &key));
  EXPECT_TRUE(key.release);
  // The braces make the macro's int constant unsigned, the type of keysym, so the comparison
  // doesn't mix signs.
  EXPECT_EQ(key.keysym, unsigned{XKB_KEY_b});
  // A shifted release after an unshifted press: each event goes by its own modifiers.
  ASSERT_TRUE(platform::backend::KeyFromSdlEvent(KeyEvent(SDL_SCANCODE_B, KMOD_LSHIFT), &key));
  EXPECT_EQ(key.keysym, unsigned{XKB_KEY_B});
  ASSERT_TRUE(platform::backend::KeyFromSdlEvent(KeyEvent(SDL_SCANCODE_B, KMOD_NONE), &key));
  EXPECT_EQ(key.keysym, unsigned{XKB_KEY_b});
  // With no evdev code there is no keycode to give, so the call reports false and key isn't looked
  // at.
  EXPECT_FALSE(platform::backend::KeyFromSdlEvent(KeyEvent(SDL_SCANCODE_UNKNOWN, 0), &key));
}

// These are the codes before 8 is added: Home's 102 would be X keycode 110. The layout plays no
// part here.
TEST_F(SdlKeyFeedTest, JapaneseKeysKeepTheirEvdevCodes) {
  struct Case {
    SDL_Scancode scancode;
    int evdev;
  } cases[] = {
      {SDL_SCANCODE_INTERNATIONAL1, 89},  {SDL_SCANCODE_INTERNATIONAL2, 93},
      {SDL_SCANCODE_INTERNATIONAL3, 124}, {SDL_SCANCODE_INTERNATIONAL4, 92},
      {SDL_SCANCODE_INTERNATIONAL5, 94},  {SDL_SCANCODE_GRAVE, 41},
      {SDL_SCANCODE_HOME, 102},           {SDL_SCANCODE_DELETE, 111},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::backend::EvdevCodeFor(c.scancode), c.evdev)
        << SDL_GetScancodeName(c.scancode);
}

}  // namespace
