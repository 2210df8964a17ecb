// The SDL window's size and place: the largest whole scale that fits the work area, centred with
// the window manager's frame, and kept framed when a window manager makes it full-screen.
// Uses: SDL2 (display bounds, the window's X11 handle) and x11_desktop.h.
// Cannot: place the window itself on Wayland or another driver (SDL centres it there); count a
// frame that the window manager does not announce.
#include "platform/linux/window/window_placement.h"

#include <algorithm>
#include <cstring>

#include "platform/core/log.h"
#include "platform/linux/window/sdl_window.h"
#include "platform/linux/window/x11_desktop.h"

namespace platform::backend {

bool X11Window(Display** display, Window* xwindow) {
  SDL_Window* window = SdlWindow();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return false;
  *display = info.info.x11.display;
  *xwindow = info.info.x11.window;
  return true;
}

int DesktopScale() {
  if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") != 0) return 1;
  Display* display = XOpenDisplay(nullptr);
  int desktopScale = x11::DesktopScale(display);
  if (display != nullptr) XCloseDisplay(display);
  return desktopScale;
}

// The scale and place of the whole window, frame included: the largest whole scale up to the
// desktop's at which it fits the work area of the primary display, and the centre of that area.
// On X11 the frame is asked for before the window is shown, and the unmapped window is moved to
// where the frame's corner goes: the window manager puts the frame there (north-west gravity).
int FitAndPlace(int width, int height, int desktopScale) {
  SDL_Rect area{};
  if (SDL_GetDisplayUsableBounds(0, &area) != 0 && SDL_GetDisplayBounds(0, &area) != 0) return 1;
  Display* display = nullptr;
  Window xwindow = 0;
  x11::FrameExtents frame;
  bool onX11 = X11Window(&display, &xwindow);
  if (onX11) x11::RequestFrameExtents(display, xwindow, &frame);
  int fitting = x11::FittingScale(desktopScale, width, height, frame, area.w, area.h);
  SDL_SetWindowSize(SdlWindow(), width * fitting, height * fitting);
  if (!onX11) {
    SDL_SetWindowPosition(SdlWindow(), SDL_WINDOWPOS_CENTERED_DISPLAY(0),
                          SDL_WINDOWPOS_CENTERED_DISPLAY(0));
    return fitting;
  }
  int outerWidth = width * fitting + frame.left + frame.right;
  int outerHeight = height * fitting + frame.top + frame.bottom;
  // A window larger than the area keeps its title bar on it.
  XMoveWindow(display, xwindow, std::max(area.x, area.x + (area.w - outerWidth) / 2),
              std::max(area.y, area.y + (area.h - outerHeight) / 2));
  XFlush(display);
  return fitting;
}

// The window is framed at its one size: a window manager's full-screen state is taken back.
void KeepFramed() {
  Display* display = nullptr;
  Window xwindow = 0;
  SDL_Window* window = SdlWindow();
  if (X11Window(&display, &xwindow)) {
    if (x11::LeaveFullScreen(display, xwindow))
      LogUtf8("the window manager made the window full-screen; asked it to take that back");
  } else if (window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0) {
    SDL_SetWindowFullscreen(window, 0);
    LogUtf8("the compositor made the window full-screen; asked it to take that back");
  }
}

// A window manager may set the full-screen state without moving or resizing the window (its size
// is fixed): the change of the state itself is looked at too.
void KeepFramedOnStateChange(const SDL_Event& e) {
  const SDL_SysWMmsg* message = e.syswm.msg;
  if (message == nullptr || message->subsystem != SDL_SYSWM_X11) return;
  const XEvent& xevent = message->msg.x11.event;
  if (xevent.type == PropertyNotify &&
      xevent.xproperty.atom == XInternAtom(xevent.xproperty.display, "_NET_WM_STATE", False))
    KeepFramed();
}

}  // namespace platform::backend
