// The input context's keys made from SDL's key events, where the window system gives the program
// no X key events (Wayland): the evdev code as an X keycode (code + 8), the keysym that the
// keyboard layout gives the key with the modifiers held, and the X modifier state. The layout is
// the one xkbcommon compiles from the XKB_DEFAULT_* variables (the desktop's names), "us" where
// none is named.
#pragma once

#include <SDL.h>

#include "platform/linux/input_method/input_context.h"

namespace platform::backend {

int EvdevCodeFor(SDL_Scancode scancode);  // 0 for a key that has none
unsigned XModifierState(Uint16 mod);      // Shift, Lock, Control, Mod1 (Alt), Mod2 (Num), Mod4
// False when the key has no evdev code or the layout cannot be compiled.
bool KeyFromSdlEvent(const SDL_KeyboardEvent& event, input_context::Key* key);

}  // namespace platform::backend
