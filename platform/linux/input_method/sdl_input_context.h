// The SDL window's side of the program's own input context (input_context.h): on X11 and
// Wayland, with an input method framework answering, the window's keys go to the context first
// and SDL's own text input stays off; otherwise SDL's text input serves as before.
#pragma once

#include <SDL.h>
#include <poll.h>

#include "platform/core/input_dispatch.h"

namespace platform::backend {

// Before SDL starts its video, while the program runs no other thread: sets the environment
// that SDL's start reads. StartInputContext puts it back, or StopInputContext where the start
// failed, each once the font loader has ended.
void PrepareInputContext();
void StartInputContext(SDL_Window* window);  // after the window exists
void StopInputContext();
// SDL_SYSWMEVENT: a key of the window goes to the context (X11).
void RouteSystemEvent(const SDL_Event& event);
// SDL_KEYDOWN and SDL_KEYUP: the key goes to the context where there are no X key events
// (Wayland); before the program's own event of the key is held for the context's answer.
void RouteSdlKey(const SDL_KeyboardEvent& event);
// A key event SDL made: false when the program is to have it now.
bool HoldForInputContext(const InputEvent& event);
// Another window event: false when the program is to have it now, true when it waits behind
// keys that the context has not answered yet.
bool HoldBehindInputContextKeys(const InputEvent& event);
// Runs the context's traffic; where its framework went away, SDL's text input takes over.
void PumpInputContext();
// What a wait watches for the context (input_context::WaitFds).
int InputContextWaitFds(pollfd* fds, int capacity, int* timeoutMs);
// SDL's own input method client is in use for text input: it talks to its framework on a
// connection of SDL's that no wait of the program's can watch.
bool SdlInputMethodInUse();
void InputContextWindowFocus(bool focused);
// False when no context is in use and SDL's text input is to be steered instead.
bool SetInputContextTextInput(bool on);
bool ResetInputContext();
void SetInputContextRect(int x, int y, int width, int height);  // in window coordinates

}  // namespace platform::backend
