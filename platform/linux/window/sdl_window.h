// What the SDL window's files share: the window itself, whether SDL's video runs, the scale of
// the window's pixels, and the start of frame pacing once the display's rate is known.
#pragma once

#include <SDL.h>

namespace platform::backend {

SDL_Window* SdlWindow();  // nullptr while there is no window
bool VideoStarted();
int WindowScale();  // window pixels a screen pixel: 2 and more on high-density desktops

void StartPacing(int refreshRate);

// Takes what the clipboard's owner has sent for a paste, never waiting; with readShare also
// the frame's share of its text (x11::PumpClipboard).
void PumpClipboard(bool readShare = true);
int ClipboardWaitFd(int* timeoutMs, bool readsNow);  // x11::ClipboardWaitFd, on the window's clock
void CloseClipboard();  // at the end  // frames a second; the first frame counts from its own start

}  // namespace platform::backend
