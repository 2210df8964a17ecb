// Xlib's handlers for the program's connections (x11_errors.h).
// Uses: Xlib's error database for the names of errors and requests.
// Cannot: keep more than a few errors of a connection at a time: the oldest go first.
#include "platform/linux/window/x11_errors.h"

#include <unistd.h>

#include <array>
#include <string>

#include "platform/core/log.h"
#include "platform/core/notice.h"

namespace platform::x11 {
namespace {

constexpr int kLoggedErrors = 20;  // any more from the same cause would only fill the log

struct KeptError {
  Display* display = nullptr;
  unsigned long serial = 0;
  std::string reason;
};

std::array<Display*, 4> keeping{};
std::array<KeptError, 16> kept{};
size_t nextKept = 0;
int logged = 0;

std::string Describe(Display* display, const XErrorEvent& error) {
  char name[128] = "";
  XGetErrorText(display, error.error_code, name, sizeof name);
  std::string reason = name;
  char request[128] = "";
  std::string number = std::to_string(error.request_code);
  XGetErrorDatabaseText(display, "XRequest", number.c_str(), "", request, sizeof request);
  reason += std::string(" in ") + (request[0] != '\0' ? request : "request " + number);
  if (error.request_code >= 128) reason += "." + std::to_string(error.minor_code);
  return reason;
}

bool Keeps(Display* display) {
  for (Display* d : keeping) {
    if (d == display) return true;
  }
  return false;
}

int RequestFailed(Display* display, XErrorEvent* error) {
  std::string reason = Describe(display, *error);
  if (Keeps(display)) {
    kept[nextKept] = {display, error->serial, reason};
    nextKept = (nextKept + 1) % kept.size();
  } else if (logged < kLoggedErrors) {
    ++logged;
    LogUtf8("an X request of the program failed, and the program goes on: " + reason);
  }
  return 0;
}

std::array<Display*, 4> lost{};

// After a kept connection's loss Xlib goes on, with the connection marked dead.
void GoOn(Display*, void*) {}

// Xlib ends the process when this returns, unless the connection has an exit handler of its
// own: the window's connection must end the program as the program's own end does.
int Lost(Display* display) {
  if (Keeps(display)) {
    for (Display*& d : lost) {
      if (d == nullptr || d == display) {
        d = display;
        break;
      }
    }
    LogUtf8("a connection of the program's own to the X display was lost; the program goes on");
    return 0;
  }
  constexpr char kReason[] = "the connection to the X display was lost";
  LogUtf8(kReason);
  Notice(kReason, "X ディスプレイとの接続が切れました");
  _exit(-1 & 0xFF);
}

}  // namespace

void InstallErrorHandlers() {
  XSetErrorHandler(RequestFailed);
  XSetIOErrorHandler(Lost);
}

void KeepErrorsFor(Display* display) {
  for (Display*& d : keeping) {
    if (d == nullptr || d == display) {
      d = display;
      XSetIOErrorExitHandler(display, GoOn, nullptr);
      return;
    }
  }
}

bool ConnectionLost(Display* display) {
  for (Display* d : lost) {
    if (d == display) return true;
  }
  return false;
}

void ForgetErrorsOf(Display* display) {
  for (Display*& d : keeping) {
    if (d == display) d = nullptr;
  }
  for (Display*& d : lost) {
    if (d == display) d = nullptr;
  }
  for (KeptError& error : kept) {
    if (error.display == display) error = KeptError{};
  }
}

std::string TakeRequestError(Display* display, unsigned long fromSerial) {
  std::string reason;
  for (size_t i = 0; i < kept.size(); ++i) {
    KeptError& error = kept[(nextKept + i) % kept.size()];  // the oldest first
    if (error.display != display) continue;
    if (error.serial >= fromSerial && reason.empty()) reason = error.reason;
    error = KeptError{};
  }
  return reason;
}

}  // namespace platform::x11
