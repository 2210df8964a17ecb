// The program's one wait on Linux: the window system's connection (X11 or Wayland), the input
// method framework's and the accessibility module's buses, the accessibility status, the
// clipboard's own X connection, and the deadlines the program set itself, in one poll().
#pragma once

#include <SDL.h>

namespace platform::backend {

// Waits until deadlineNs on the monotonic clock (-1: none). What the buses send meanwhile is
// run as it arrives: a screen reader's calls are answered, the input method's replies are
// taken. With untilInput the window's events are dispatched as they come too, and the wait ends
// once anything reached the program (the session's input serial moved); without it the
// window's events wait for the next poll.
void WaitUntil(long long deadlineNs, bool untilInput);

// Every event of the window system that SDL hands on (SDL_SYSWMEVENT): SDL's X11 driver may
// hold a change of the focus back for a moment, and a wait must come back to take it.
void NoteSystemEvent(const SDL_Event& event);

long long MonotonicNs();

}  // namespace platform::backend
