// Which session bus the program and its modules may use (session_bus.h).
// Uses: DBUS_SESSION_BUS_ADDRESS and the user's runtime folder.
// Cannot: start a session bus where there is none.
#include "platform/linux/modules/session_bus.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string_view>

namespace platform {
namespace {

// A D-Bus address value: bytes other than these are written %XX.
std::string Escaped(std::string_view value) {
  static const char kHex[] = "0123456789abcdef";
  std::string escaped;
  for (unsigned char c : value) {
    bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                 std::string_view("-_/.\\*").find(static_cast<char>(c)) != std::string_view::npos;
    if (plain) {
      escaped += static_cast<char>(c);
    } else {
      escaped += '%';
      escaped += kHex[c >> 4];
      escaped += kHex[c & 15];
    }
  }
  return escaped;
}

}  // namespace

std::string SessionBusAddress() {
  const char* given = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (given != nullptr && given[0] != 0) {
    // A list of addresses tried in turn; those that would launch a bus are left out.
    std::string kept;
    std::string_view rest = given;
    while (!rest.empty()) {
      size_t end = rest.find(';');
      std::string_view entry = rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      if (entry.empty() || entry.substr(0, 11) == "autolaunch:") continue;
      if (!kept.empty()) kept += ';';
      kept += entry;
    }
    return kept;
  }
  // Where a user's bus listens when the session names none.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || runtime[0] != '/') return "";
  std::string socket = std::string(runtime) + "/bus";
  struct stat status {};
  if (stat(socket.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode)) return "";
  return "unix:path=" + Escaped(socket);
}

const char* SessionBusAddressForModules() {
  // Read each time a module asks: the environment is written only before the window opens,
  // and a module asks only after that.
  static std::string kept;
  kept = SessionBusAddress();
  return kept.c_str();
}

}  // namespace platform
