// What the X desktop tells the window and asks of it (x11_desktop.h): the scale, the frame, the
// display's claim, the window's names and full-screen state.
// Uses: Xlib and its resource manager only, no SDL, so that it is tested on its own.
// Cannot: read a scale from anything but GDK_SCALE and Xft.dpi, or a frame from a window
// manager that does not answer _NET_REQUEST_FRAME_EXTENTS.
#include "platform/linux/window/x11_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/core/log.h"
#include "platform/linux/single_copy/claim_holder.h"
#include "platform/linux/window/x11_errors.h"

namespace platform::x11 {
namespace {

constexpr int kFrameWaitMs = 200;
constexpr int kClaimNames = 4;    // the display's claim and the names it may pass to
Display* claimDisplay = nullptr;  // the connection that holds the display's selection

// The atoms of a window's property of type ATOM; empty when it has none.
std::vector<Atom> AtomList(Display* display, Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<Atom> atoms;
  if (XGetWindowProperty(display, window, property, 0, 4096, False, XA_ATOM, &type, &format, &count,
                         &after, &data) != Success ||
      data == nullptr)
    return atoms;
  if (format == 32) {
    const Atom* list = reinterpret_cast<const Atom*>(data);
    atoms.assign(list, list + count);
  }
  XFree(data);
  return atoms;
}

// Whether the window manager lists an atom in _NET_SUPPORTED.
bool Supports(Display* display, Atom wanted) {
  std::vector<Atom> atoms =
      AtomList(display, DefaultRootWindow(display), XInternAtom(display, "_NET_SUPPORTED", False));
  return std::find(atoms.begin(), atoms.end(), wanted) != atoms.end();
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
  bool complete = format == 32 && count == 4;
  if (complete) {
    const long* values = reinterpret_cast<const long*>(data);
    *extents = {static_cast<int>(values[0]), static_cast<int>(values[1]),
                static_cast<int>(values[2]), static_cast<int>(values[3])};
  }
  XFree(data);
  return complete;
}

}  // namespace

int WholeScale(const char* text) {
  if (text == nullptr) return 1;
  errno = 0;
  char* end = nullptr;
  long long value = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0' || errno == ERANGE || value < 1 || value > INT_MAX) return 1;
  return static_cast<int>(value);
}

int DesktopScale(Display* display) {
  // Set at all, GDK_SCALE decides, as it does for GTK's windows.
  if (const char* gdk = std::getenv("GDK_SCALE")) return WholeScale(gdk);
  const char* resources = display ? XResourceManagerString(display) : nullptr;
  if (resources == nullptr) return 1;
  XrmInitialize();
  XrmDatabase database = XrmGetStringDatabase(resources);
  char* type = nullptr;
  XrmValue value{};
  int scale = 1;
  if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
    char* end = nullptr;
    double dpi = std::strtod(value.addr, &end);
    if (end != value.addr && dpi >= 96 && dpi / 96 < INT_MAX) scale = static_cast<int>(dpi / 96);
  }
  XrmDestroyDatabase(database);
  return scale;
}

int FittingScale(int desktopScale, int width, int height, const FrameExtents& frame, int areaWidth,
                 int areaHeight) {
  if (width <= 0 || height <= 0) return 1;
  long long across = (static_cast<long long>(areaWidth) - frame.left - frame.right) / width;
  long long down = (static_cast<long long>(areaHeight) - frame.top - frame.bottom) / height;
  return static_cast<int>(
      std::max(1LL, std::min({static_cast<long long>(desktopScale), across, down})));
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
    if (ReadFrameExtents(display, window, property, extents)) return true;
    poll(nullptr, 0, 5);
  }
  return false;
}

int ClaimDisplay(const std::string& selection, std::string* reason) {
  ReleaseDisplayClaim();
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    *reason = "single display claim: no X display to claim";
    return 0;
  }
  Window owner = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  // Looking and taking with the server grabbed: no other client runs in between. Any client
  // may take a name first; only one of this user's is a copy of the program. A name held by
  // another user's client (or one whose user is not to be told) is passed over for the next,
  // so that nobody else can keep the program from starting, nor the copies from meeting.
  XGrabServer(display);
  std::string copyHolds;
  std::string passedOver;
  Atom chosen = None;
  std::string chosenName;
  for (int i = 0; i < kClaimNames && copyHolds.empty(); ++i) {
    std::string name = i == 0 ? selection : selection + "#" + std::to_string(i + 1);
    Atom atom = XInternAtom(display, name.c_str(), False);
    Window holder = XGetSelectionOwner(display, atom);
    std::string who;
    if (holder == None) {
      if (chosen == None) {
        chosen = atom;
        chosenName = name;
      }
    } else if (ClaimHolderOf(display, holder, &who) == kHolderThisUser) {
      copyHolds = name;
    } else {
      passedOver += "; " + name + " is held by " + who;
    }
  }
  if (copyHolds.empty() && chosen != None) XSetSelectionOwner(display, chosen, owner, CurrentTime);
  XUngrabServer(display);
  if (copyHolds.empty() && chosen != None && XGetSelectionOwner(display, chosen) != owner)
    copyHolds = chosenName;
  if (!copyHolds.empty()) {
    XCloseDisplay(display);
    *reason = "another copy of the program is running on this display (it holds " + copyHolds + ")";
    return -1;
  }
  if (chosen == None) {
    XCloseDisplay(display);
    *reason = "single display claim: no name left to claim" + passedOver +
              "; a second copy will not be noticed";
    return 0;
  }
  // Any client may have the server close this connection; that ends the claim, not the program.
  KeepErrorsFor(display);
  claimDisplay = display;
  *reason = "single display claim: " + chosenName + passedOver;
  return 0;
}

void ReleaseDisplayClaim() {
  if (claimDisplay != nullptr) {
    XCloseDisplay(claimDisplay);
    ForgetErrorsOf(claimDisplay);
  }
  claimDisplay = nullptr;
}

void SetLegacyName(Display* display, Window window, const std::string& captionUtf8) {
  // Xlib takes the list as char** but only reads it.
  char* list[] = {
      const_cast<char*>(captionUtf8.c_str())};  // NOLINT(cppcoreguidelines-pro-type-const-cast)
  XTextProperty name{};
  if (Xutf8TextListToTextProperty(display, list, 1, XCompoundTextStyle, &name) != Success &&
      Xutf8TextListToTextProperty(display, list, 1, XUTF8StringStyle, &name) != Success)
    return;
  XSetWMName(display, window, &name);
  XFree(name.value);
  XFlush(display);
}

bool LeaveFullScreen(Display* display, Window window) {
  Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  std::vector<Atom> states = AtomList(display, window, state);
  if (std::find(states.begin(), states.end(), fullScreen) == states.end()) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = state;
  event.xclient.format = 32;
  event.xclient.data.l[0] = 0;  // remove
  event.xclient.data.l[1] = static_cast<long>(fullScreen);
  event.xclient.data.l[3] = 1;  // asked by the application
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
  return true;
}

}  // namespace platform::x11
