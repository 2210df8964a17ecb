// The display's name, however the environment writes it (display_name.h).
// Uses: DISPLAY and WAYLAND_DISPLAY from the environment.
// Cannot: learn the display from anywhere but the environment.
#include "platform/linux/single_copy/display_name.h"

#include <cstdlib>
#include <string_view>

#include "platform/linux/single_copy/display_identity.h"

namespace platform {

std::string NormalX11DisplayName(const char* display) {
  std::string_view name = display != nullptr ? display : "";
  size_t colon = name.rfind(':');
  if (colon == std::string_view::npos) return std::string(name);
  std::string_view host = name.substr(0, colon);
  std::string_view number = name.substr(colon + 1);
  // The screen after the dot is a part of the same display.
  if (size_t dot = number.find('.'); dot != std::string_view::npos) number = number.substr(0, dot);
  // "unix" and no host at all both mean the local server's socket.
  if (host == "unix" || host == "unix/") host = "";
  return std::string(host) + ":" + std::string(number);
}

std::string DisplayName() {
  const char* display = std::getenv("DISPLAY");
  if (WindowGoesToWayland(std::getenv("SDL_VIDEODRIVER"), display)) {
    std::string identity =
        WaylandDisplayIdentity(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_RUNTIME_DIR"));
    if (!identity.empty()) return "wayland:" + identity;
  }
  return NormalX11DisplayName(display);
}

}  // namespace platform
