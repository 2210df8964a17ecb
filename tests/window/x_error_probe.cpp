// Requests that fail on two connections of its own, with the program's X handlers: the process
// goes on. Prints the error kept for the connection whose errors its code takes, then "went on".
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <string>

#include "platform/linux/window/x11_errors.h"

int main() {
  platform::x11::InstallErrorHandlers();
  Display* logged = XOpenDisplay(nullptr);
  Display* kept = XOpenDisplay(nullptr);
  if (logged == nullptr || kept == nullptr) return 1;
  platform::x11::KeepErrorsFor(kept);
  // Windows that nobody made: each request fails with BadWindow.
  XDestroyWindow(logged, 0x3FFFFF);
  XSync(logged, False);
  unsigned long from = NextRequest(kept);
  XDeleteProperty(kept, 0x3FFFFF, XA_PRIMARY);
  XSync(kept, False);
  std::printf("kept: %s\n", platform::x11::TakeRequestError(kept, from).c_str());
  std::printf("went on\n");
  XCloseDisplay(logged);
  platform::x11::ForgetErrorsOf(kept);
  XCloseDisplay(kept);
  return 0;
}
