// Which display a copy of the program shows its window on, as a name that is the same however
// the environment writes it: one copy runs per user and display.
#pragma once

#include <string>

namespace platform {

// An X display name without its screen and with the local host written one way: "unix:0",
// ":0" and ":0.0" are all ":0"; "host:1.0" is "host:1". Empty for an empty or missing name.
std::string NormalX11DisplayName(const char* display);

// The display the window goes to: the Wayland display ("wayland:" and its socket's identity)
// where the window goes to Wayland, else the X display of DISPLAY; empty where neither is named.
std::string DisplayName();

}  // namespace platform
