// Which display a window is on, as a name: copies of the program on different displays are
// different copies. A Wayland display is its socket, named by the socket's full path (the
// same display reached through another name or a link has the same identity).
#pragma once

#include <string>

namespace platform {

// The identity of the Wayland display that a client with these variables connects to
// (WAYLAND_DISPLAY, XDG_RUNTIME_DIR; either may be null): the socket's real path, or the path
// as given where it does not exist. "" when no socket path can be formed. A path too long for
// a file name is shortened to the socket's name and a hash of the whole path.
std::string WaylandDisplayIdentity(const char* waylandDisplay, const char* runtimeDir);

// Whether the window goes to a Wayland display, told before SDL starts from SDL_VIDEODRIVER and
// DISPLAY (either may be null): the driver named first where one is named, else Wayland where
// no X display is named.
bool WindowGoesToWayland(const char* videoDriver, const char* display);

}  // namespace platform
