// Which display a window is on, as a name (display_identity.h).
// Uses: realpath for a Wayland socket's full path, and a hash where that path is too long.
// Cannot: tell two displays apart that are one socket under two names: they are one display.
#include "platform/linux/single_copy/display_identity.h"

#include <limits.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>

namespace platform {
namespace {

constexpr size_t kLongestIdentity = 120;  // leaves room for the caption in a file name

std::string Shortened(const std::string& path) {
  std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a
  for (unsigned char c : path) hash = (hash ^ c) * 1099511628211ULL;
  char hex[17];
  // Sixteen hex digits always fit the buffer: there is no shortening to check for.
  (void)std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  std::string name = path.substr(path.find_last_of('/') + 1).substr(0, 64);
  return name + "-" + hex;
}

}  // namespace

std::string WaylandDisplayIdentity(const char* waylandDisplay, const char* runtimeDir) {
  // The client library's own rule: the default name, a name in the runtime folder, or a path.
  std::string name =
      waylandDisplay != nullptr && waylandDisplay[0] != '\0' ? waylandDisplay : "wayland-0";
  std::string path;
  if (name[0] == '/')
    path = name;
  else if (runtimeDir != nullptr && runtimeDir[0] == '/')
    path = std::string(runtimeDir) + "/" + name;
  else
    return "";
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) != nullptr) path = resolved;
  return path.size() > kLongestIdentity ? Shortened(path) : path;
}

bool WindowGoesToWayland(const char* videoDriver, const char* display) {
  if (videoDriver != nullptr && videoDriver[0] != '\0') {
    std::string first = videoDriver;
    return first.substr(0, first.find(',')) == "wayland";
  }
  return display == nullptr || display[0] == '\0';
}

}  // namespace platform
