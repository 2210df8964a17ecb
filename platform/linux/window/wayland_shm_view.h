// The window drawn on Wayland through shared-memory buffers (wl_shm) attached to the window's
// own surface: no OpenGL, so no GPU driver library and none of its threads are loaded. The
// picture is shown at the largest whole scale that the window's pixels allow, each pixel a
// sharp block, with the surface's buffer scale at the whole scale SDL gives the window.
#pragma once

#include <SDL.h>

#include <string>

#include "platform/core/canvas.h"

namespace platform::shm_view {

// 0 when the window can be drawn this way, else -1 with the reason in *reason. Nothing is
// attached to the surface before the first Show, which comes after SDL has shown the window
// (its toplevel configured).
int Open(SDL_Window* window, int width, int height, std::string* reason);
void Close();
bool IsOpen();
// Rows [firstRow, endRow) of the picture changed; the rest of it is as shown before.
void Show(const Surface& picture, int firstRow, int endRow);
// Whether row of the picture is what the window last showed, and the picture it showed: read
// from the last buffer handed to the compositor, which holds the whole picture.
bool RowShown(const Surface& picture, int row);
void ReadShown(Surface* picture);
// Window pixels a picture pixel along each side, at least 1.
int DrawScale();

}  // namespace platform::shm_view
