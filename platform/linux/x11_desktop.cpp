/*
 * Finds out two things about the desktop: its scale factor, from the environment or else the X
 * resource string, and the frame sizes, from the window manager. The frame request goes out only
 * if the root window's _NET_SUPPORTED lists it; the window is then polled for the property that
 * carries the answer.
 */
#include "platform/linux/x11_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xresource.h>
#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace platform::x11 {
namespace {

constexpr int kMaxScale = 8;
constexpr int kFrameWaitMs = 200;

// Whether the window manager lists an atom in _NET_SUPPORTED.
bool Supports(Display* display, Atom wanted) {
  Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length counts 32-bit units, so at most the first 4096 atoms are searched.
  if (XGetWindowProperty(display, DefaultRootWindow(display), supported, 0, 4096, False, XA_ATOM,
                         &type, &format, &count, &after, &data) != Success ||
      data == nullptr)
    return false;
  const Atom* atoms = reinterpret_cast<const Atom*>(data);
  bool found = format == 32 && std::find(atoms, atoms + count, wanted) != atoms + count;
  XFree(data);
  return found;
}

bool ReadFrameExtents(Display* display, Window window, Atom property, FrameExtents* extents) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, property, 0, 4, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) != Success ||
      data == nullptr)
    return false;
  // A property that is not four 32-bit values leaves *extents untouched.
  bool complete = format == 32 && count == 4;
  if (complete) {
    // Xlib hands over format 32 data as an array of long, 8 bytes each on 64-bit Linux, so a cast
    // to a 32-bit type would misread it.
    const long* values = reinterpret_cast<const long*>(data);
    *extents = {static_cast<int>(values[0]), static_cast<int>(values[1]),
                static_cast<int>(values[2]), static_cast<int>(values[3])};
  }
  XFree(data);
  return complete;
}

}  // namespace

int DesktopScale(Display* display) {
  if (const char* gdk = std::getenv("GDK_SCALE")) {
    int scale = std::atoi(gdk);
    // Text without a leading number gives 0 and falls through to Xft.dpi, as do 0 and negatives;
    // 20 is cut to 8.
    if (scale >= 1) return std::min(scale, kMaxScale);
  }
  const char* resources = display ? XResourceManagerString(display) : nullptr;
  if (resources == nullptr) return 1;
  XrmInitialize();
  XrmDatabase database = XrmGetStringDatabase(resources);
  char* type = nullptr;
  XrmValue value{};
  int scale = 1;
  if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
    double dpi = std::atof(value.addr);
    // The division is truncated to whole factors: 144 dpi gives 1, 192 gives 2.
    if (dpi >= 96) scale = std::min(static_cast<int>(dpi / 96), kMaxScale);
  }
  XrmDestroyDatabase(database);
  return scale;
}

bool RequestFrameExtents(Display* display, Window window, FrameExtents* extents) {
  Atom request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
  Atom property = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
  if (!Supports(display, request)) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = request;
  event.xclient.format = 32;
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
  // The answer is a property on the window; look for it while the window manager works.
  for (int waited = 0; waited <= kFrameWaitMs; waited += 5) {
    // Tried at 0, 5, and so on up to 200 ms of sleep, 41 times at most; server round trips add to
    // that.
    if (ReadFrameExtents(display, window, property, extents)) return true;
    // With no descriptors to watch, poll is just a 5 ms sleep.
    poll(nullptr, 0, 5);
  }
  return false;
}

}  // namespace platform::x11
