// The window's keys go to the screen reader first, where one listens for keys (X11): each key
// waits in the input context's key queue with the window's events for it until the screen
// reader has answered or its limit has passed. A key it consumed does nothing in the program;
// one it left goes on to the input context, or to the program.
#pragma once

#include <SDL.h>

#include "platform/core/input_dispatch.h"

namespace platform::backend {

void StartScreenReaderKeys();
void StopScreenReaderKeys();
// SDL_SYSWMEVENT: true when the X key went to the screen reader (the input context hears of
// it once the screen reader has left it).
bool OfferKeyToScreenReader(const SDL_Event& event);
// The window's key event, its typed text, or another window event: true when it waits with or
// behind the keys that the screen reader has not answered yet.
bool HoldForScreenReader(const InputEvent& event);
bool HoldTextForScreenReader(const InputEvent& event);
bool HoldBehindScreenReaderKeys(const InputEvent& event);
// Keys past the limit go on; what is ready is dispatched.
void PumpScreenReaderKeys();
// How long a wait for the window's events may last before a key waiting for the screen reader
// is due to go on, in milliseconds; -1 while no key waits.
int ScreenReaderKeysDueInMs();

}  // namespace platform::backend
