// SDL's keys and modifiers in the program's terms: keys by their set 1 scan code (the extended
// ones from 0x80 on), modifiers as the platform's kMod bits.
#pragma once

#include <SDL.h>

namespace platform::backend {

int SetOneCodeFor(SDL_Scancode scancode);  // 0 for a key that has none
int ModsFrom(Uint16 mod);

}  // namespace platform::backend
