// Covers a window with a white one of its size, as another program's window does, until it is
// ended (SIGTERM): then the covered window must draw its pixels again. Prints "covered" once the
// white is on the screen.
// Usage: cover_window WINDOW_ID
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s WINDOW_ID\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  auto covered = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
  XWindowAttributes attributes{};
  Window child = 0;
  int x = 0;
  int y = 0;
  if (XGetWindowAttributes(display, covered, &attributes) == 0 ||
      !XTranslateCoordinates(display, covered, attributes.root, 0, 0, &x, &y, &child))
    return 1;
  XSetWindowAttributes settings{};
  settings.override_redirect = True;  // no window manager moves it
  settings.background_pixel = WhitePixel(display, DefaultScreen(display));
  Window cover =
      XCreateWindow(display, attributes.root, x, y, static_cast<unsigned>(attributes.width),
                    static_cast<unsigned>(attributes.height), 0, CopyFromParent, InputOutput,
                    CopyFromParent, CWOverrideRedirect | CWBackPixel, &settings);
  XSelectInput(display, cover, ExposureMask);
  XMapRaised(display, cover);
  for (XEvent event; XNextEvent(display, &event) == 0;) {
    if (event.type != Expose || event.xexpose.count != 0) continue;
    XClearWindow(display, cover);
    XSync(display, False);
    std::printf("covered\n");
    std::fflush(stdout);
  }
  return 0;
}
