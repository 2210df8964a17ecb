// Takes the X clipboard (or the selection named by its argument) and never answers a request
// for its contents, as a hung program that owns the clipboard does; prints "ready" once it owns
// it, and runs until it is killed.
#include <X11/Xlib.h>

#include <cstdio>

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  Atom clipboard = XInternAtom(display, argc > 1 ? argv[1] : "CLIPBOARD", False);
  XSetSelectionOwner(display, clipboard, window, CurrentTime);
  if (XGetSelectionOwner(display, clipboard) != window) return 1;
  std::puts("ready");
  std::fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);  // requests are read and left unanswered
  }
}
