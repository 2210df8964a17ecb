// Where the SDL window goes and at what scale, from what the X desktop says (x11_desktop.h):
// the desktop's scale, the work area and the window manager's frame; and the window kept framed
// at its one size when a window manager makes it full-screen.
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

namespace platform::backend {

// The X display and window behind SDL's window, where the driver is X11.
bool X11Window(Display** display, Window* xwindow);

// The desktop's scale for high-density screens, read from its own connection to the display
// before any window exists.
int DesktopScale();

// Sizes and places the hidden window; returns the scale it got.
int FitAndPlace(int width, int height, int desktopScale);

// After a move, a resize or a change of the window manager's state (a system event).
void KeepFramed();
void KeepFramedOnStateChange(const SDL_Event& e);

}  // namespace platform::backend
