#include "platform/linux/display_name.h"

#include <cstdlib>
#include <string_view>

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
  std::string x11 = NormalX11DisplayName(std::getenv("DISPLAY"));
  if (!x11.empty()) return x11;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland != nullptr && wayland[0] != '\0') return std::string("wayland:") + wayland;
  return "";
}

}  // namespace platform
