// What the X desktop tells a window before it is shown: the scale factor that the user chose for
// high-density screens, and the frame that the window manager will put around the window.
#pragma once

#include <X11/Xlib.h>

namespace platform::x11 {

// The desktop's whole scale factor: GDK_SCALE, else Xft.dpi / 96 from the X resources; 1 when
// neither says more.
int DesktopScale(Display* display);

struct FrameExtents {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
};

// Asks the window manager for the frame that it will give the unmapped window and waits briefly
// for the answer; false when no window manager that answers runs.
bool RequestFrameExtents(Display* display, Window window, FrameExtents* extents);

}  // namespace platform::x11
