// What the X desktop tells a window and asks of it: the scale factor that the user chose for
// high-density screens, the frame that the window manager will put around the window, the one
// copy of the program a display holds, and the window's state and name as window managers and
// tools read them.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace platform::x11 {

// A GDK_SCALE value as a whole scale: a whole number of at least 1 that an int holds; anything
// else (empty, 0, negative, not a number, too large) counts as 1.
int WholeScale(const char* text);

// The desktop's whole scale factor: GDK_SCALE where it is set (see WholeScale), else
// Xft.dpi / 96 from the X resources; 1 when neither says more.
int DesktopScale(Display* display);

struct FrameExtents {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
};

// The largest whole scale, at most desktopScale, at which a window of width by height pixels
// with its frame fits an area of areaWidth by areaHeight; 1 where none does.
int FittingScale(int desktopScale, int width, int height, const FrameExtents& frame, int areaWidth,
                 int areaHeight);

// Asks the window manager for the frame that it will give the unmapped window and waits briefly
// for the answer; false when no window manager that answers runs.
bool RequestFrameExtents(Display* display, Window window, FrameExtents* extents);

// Claims the display for this copy of the program: the selection of that name, taken with the
// server grabbed so that of two copies starting at once only one gets it. The claim lasts as
// long as the connection that holds it, which goes with the process. A name held by a client
// of another user is no copy of the program: the next of a few names is taken instead. -1 when
// a client of this user holds one; 0 when claimed, when every name is held by others, or when
// there is no X display to claim (*reason says which).
int ClaimDisplay(const std::string& selection, std::string* reason);
void ReleaseDisplayClaim();

// Puts the caption in WM_NAME as compound text, which every tool reads (Xlib's default writes
// UTF-8 bytes there as Latin-1), beside the UTF-8 of _NET_WM_NAME.
void SetLegacyName(Display* display, Window window, const std::string& captionUtf8);

// Where the window manager has made the window full-screen, asks it to take that back; true
// when it did.
bool LeaveFullScreen(Display* display, Window window);

}  // namespace platform::x11
