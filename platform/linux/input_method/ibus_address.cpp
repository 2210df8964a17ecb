// Where the IBus daemon of this display listens, and whether it answers (ibus_address.h).
// Uses: IBUS_ADDRESS, else the daemon's address file (by machine id and display), a Unix
// socket (path or abstract) and poll.
// Cannot: reach a daemon over TCP, or tell a stalled daemon from a slow one within the wait.
#include "platform/linux/input_method/ibus_address.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace platform::ibus_address {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

constexpr size_t kAddressFileLimit = 65536;  // a few lines; a larger file is cut

// The first bytes of a small file, at most limit of them; empty where it cannot be read. Plain
// reads: a file stream would set up the C++ library's locales, a few hundred kilobytes, for
// two short files.
std::string ReadStart(const std::string& path, size_t limit) {
  std::string text;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  text.resize(limit);
  size_t got = 0;
  for (ssize_t n = 0; got < limit && (n = read(fd, text.data() + got, limit - got)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  text.resize(got);
  return text;
}

std::string MachineId() {
  for (const char* file : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
    std::string id = ReadStart(file, 256);
    id = id.substr(0, id.find('\n'));
    if (!id.empty()) return id;
  }
  return "machine-id";
}

// The file the daemon writes, named as its client library names it: machine, host and display.
std::string AddressFile() {
  std::string file = Environment("IBUS_ADDRESS_FILE");
  if (!file.empty()) return file;
  // A Wayland display's name stands whole for the display; an X display is [host]:number[.screen].
  // The pieces are cut from views: assigning a literal to a string here makes GCC 12 warn of
  // overlapping copies (-Wrestrict) that cannot happen.
  std::string host = "unix";
  std::string number = Environment("WAYLAND_DISPLAY");
  const std::string display = Environment("DISPLAY");
  if (number.empty() && !display.empty()) {
    std::string_view rest = display;
    size_t colon = rest.find(':');
    if (colon != 0) host.assign(rest.substr(0, colon));
    if (colon != std::string_view::npos) {
      rest.remove_prefix(colon + 1);
      number.assign(rest.substr(0, rest.find('.')));
    }
  }
  if (number.empty()) number.push_back('0');
  std::string config = Environment("XDG_CONFIG_HOME");
  if (config.empty()) config = Environment("HOME") + "/.config";
  return config + "/ibus/bus/" + MachineId() + "-" + host + "-" + number;
}

// A socket address from "unix:path=..." or "unix:abstract=..." (the first one given).
bool SocketAddress(std::string_view address, sockaddr_un* socketAddress, socklen_t* length) {
  address = address.substr(0, address.find(';'));
  if (address.substr(0, 5) != "unix:") return false;
  address.remove_prefix(5);
  std::memset(socketAddress, 0, sizeof *socketAddress);
  socketAddress->sun_family = AF_UNIX;
  while (!address.empty()) {
    std::string_view pair = address.substr(0, address.find(','));
    address.remove_prefix(std::min(address.size(), pair.size() + 1));
    bool abstract = pair.substr(0, 9) == "abstract=";
    if (pair.substr(0, 5) != "path=" && !abstract) continue;
    std::string_view path = pair.substr(pair.find('=') + 1);
    size_t offset = abstract ? 1 : 0;
    if (path.empty() || path.size() + offset >= sizeof socketAddress->sun_path) return false;
    std::memcpy(socketAddress->sun_path + offset, path.data(), path.size());
    *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() +
                                     (abstract ? 0 : 1));
    return true;
  }
  return false;
}

}  // namespace

std::string Find() {
  std::string address = Environment("IBUS_ADDRESS");
  if (!address.empty()) return address;
  const std::string file = ReadStart(AddressFile(), kAddressFileLimit);
  long pid = -1;
  for (size_t at = 0; at < file.size();) {
    size_t end = std::min(file.find('\n', at), file.size());
    const std::string line = file.substr(at, end - at);
    at = end + 1;
    if (line.rfind("IBUS_ADDRESS=", 0) == 0) address = line.substr(13);
    if (line.rfind("IBUS_DAEMON_PID=", 0) == 0) pid = std::strtol(line.c_str() + 16, nullptr, 10);
  }
  // A file left by a daemon that has ended names nothing.
  if (address.empty() || pid <= 0 || kill(static_cast<pid_t>(pid), 0) != 0) return "";
  return address;
}

bool Answers(const std::string& address, int timeoutMs) {
  sockaddr_un socketAddress{};
  socklen_t length = 0;
  if (!SocketAddress(address, &socketAddress, &length)) return true;  // not ours to judge
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool answered = false;
  // A stopped daemon still has its connection queued by the kernel; only a reply tells.
  static const char kAuth[] = "\0AUTH\r\n";
  if (connect(fd, reinterpret_cast<sockaddr*>(&socketAddress), length) == 0 &&
      send(fd, kAuth, sizeof kAuth - 1, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof kAuth - 1)) {
    pollfd waiting{.fd = fd, .events = POLLIN, .revents = 0};
    char reply[64];
    answered = poll(&waiting, 1, timeoutMs) == 1 && recv(fd, reply, sizeof reply, 0) > 0;
  }
  close(fd);
  return answered;
}

}  // namespace platform::ibus_address
