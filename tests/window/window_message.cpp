// Sends a window the messages a desktop sends it, as the window tests need them:
// - window_message WINDOW_ID: asks the window to close the way a window manager's close button
//   does (WM_DELETE_WINDOW);
// - window_message WINDOW_ID add|remove STATE: asks the window manager to change the window's
//   state the way a desktop's menu or shortcut does, a _NET_WM_STATE message to the root window
//   (e.g. STATE _NET_WM_STATE_FULLSCREEN).
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  bool close = argc == 2;
  if (!close &&
      (argc != 4 || (std::strcmp(argv[2], "add") != 0 && std::strcmp(argv[2], "remove") != 0))) {
    std::fprintf(stderr, "usage: %s WINDOW_ID [add|remove STATE]\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
  event.xclient.format = 32;
  if (close) {
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
  } else {
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.data.l[0] = std::strcmp(argv[2], "add") == 0 ? 1 : 0;
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, argv[3], False));
    event.xclient.data.l[3] = 2;  // asked by a pager, as desktop tools do
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
  }
  XFlush(display);
  XCloseDisplay(display);
  return 0;
}
